#pragma once

// Pieces the projects area's pages share: its line icons, cards, labels, the picture
// loader of floor plans and the view that shows one.

#include "core/async/call_scope.h"
#include "kit/kit_card.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_text.h"

#include <QCache>
#include <QCoroTask>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QPainter;
class QToolButton;
class QVBoxLayout;

namespace projects {

// The area's line icons (24 by 24 drawings; "C" is the colour).
namespace icons {
extern const char* const add;
extern const char* const bell;
extern const char* const edit;
extern const char* const remove;
extern const char* const picture;
extern const char* const lineChart;
extern const char* const table;
extern const char* const storage;
extern const char* const radioWaves;
extern const char* const target;
extern const char* const share;
extern const char* const openFile;
extern const char* const folder;
extern const char* const document;
extern const char* const info;
extern const char* const refresh;
extern const char* const close;
extern const char* const back;
} // namespace icons

// A rounded card on the surface colour with a thin border; its column is `body()`.
using Card = ::KitCard;

// A label of the given pixel size, weight and colour; a widget's text colour.
using kit::setTextColor;
using kit::textLabel;
// A flat icon button with a tooltip.
QToolButton* iconButton(const char* icon, const QColor& color, int size, QWidget* parent = nullptr);
// A form label of fixed width; a required one is followed by `mark` in the error colour.
QLabel* formLabel(int width, QWidget* parent = nullptr);
void setFormLabel(QLabel* label, const QString& text, const QString& requiredMark = {});

// A form row that opens a picker: the label, the chosen value (grey when it is a
// placeholder) and a chevron.
class SelectorRow : public QWidget {
    Q_OBJECT
public:
    explicit SelectorRow(int labelWidth, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    void setValue(const QString& text, bool placeholder);
    QString value() const;
    bool showsPlaceholder() const { return m_placeholder; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_value;
    bool m_placeholder = true;
};

// Two widgets on one line, the first at the left and the second at the right; when the
// line is too narrow for both, the second goes under the first (still at the right).
class SplitRow : public QWidget {
public:
    SplitRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Both on one line at this width.
    bool fitsOneLine(int width) const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_leading;
    QWidget* m_trailing;
    bool m_oneLine = true;
};

// Opens the option picker over `page`; the chosen row goes to `choose` while the page is
// still there.
template <typename Page>
void pickRow(Page* page, const QString& title, const QStringList& rows, int current, void (Page::*choose)(int))
{
    QPointer<Page> self(page);
    KitOptionPicker::pick(page, title, rows, current, [self, choose](int index) {
        if (self) {
            (self.data()->*choose)(index);
        }
    });
}

} // namespace projects

// The pictures of floor plans, fetched from their public links without platform
// credentials (at most 32 MB each), decoded off the UI thread by the picture decoder
// (kit/picture_decoder.h) to at most 2048 pixels on their longer side, and kept in a
// small cache by address.
class PlanImages : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 2048;

    explicit PlanImages(QObject* parent = nullptr);
    ~PlanImages() override;

    // The cached picture, or a null image.
    QImage cached(const QString& url) const;
    // Keeps a picture for an address as a fetch would (reduced to kMaxSide).
    void remember(const QString& url, const QImage& image);

    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Fails with the download's error, or when the bytes are no picture.
    static QCoro::Task<QImage> fetch(std::shared_ptr<PlanImages> images, QString url, Progress progress = {});

private:
    QNetworkAccessManager* m_network;
    QCache<QString, QImage> m_cache;
};

// A picture loaded from the platform: a turning ring while it loads (showing the share
// loaded when the size is known), the picture scaled to fit or to cover once there, and
// an icon with "Failed to load image" when it cannot be loaded.
class RemoteImageView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { contain, cover };
    enum class State { empty, loading, ready, failed };

    explicit RemoteImageView(Fit fit, QWidget* parent = nullptr);

    void setSource(std::shared_ptr<PlanImages> images, const QString& url);
    // Rounded corners of the picture area.
    void setCornerRadius(int radius) { m_radius = radius; }
    // Without an address: a grey box with a picture icon and "No image".
    void setShowsNoImage(bool shows) { m_showsNoImage = shows; }
    State state() const { return m_state; }
    const QImage& image() const { return m_image; }

signals:
    void stateChanged(RemoteImageView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QCoro::Task<> load(std::shared_ptr<PlanImages> images, QString url, quint64 generation);
    void setState(State state);
    void drawNote(QPainter& p, const QString& text);

    Fit m_fit;
    State m_state = State::empty;
    QImage m_image;
    QPixmap m_scaled;
    double m_progress = -1; // 0..1, or -1 while the size is unknown
    int m_spin = 0;
    quint64 m_generation = 0;
    int m_timer = 0;
    int m_radius = 0;
    bool m_showsNoImage = false;
    CallScope m_calls;
};
