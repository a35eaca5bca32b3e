#pragma once

#include "app/startup/app_assets.h"
#include "kit/markdown_view.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;

// The manual, the terms of service and the privacy policy: a Markdown asset shown
// formatted and selectable. The manual is the traditional-Chinese one for a Chinese
// locale of Hong Kong, Taiwan or the traditional script.
class DocumentPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { manual, termsOfService, privacyPolicy };

    DocumentPage(Kind kind, AssetReader reader = readAssetText, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The asset read last ("manual/manual-tr.md").
    const QString& assetPath() const { return m_asset; }
    MarkdownView* view() const { return m_view; }
    bool loaded() const { return m_loaded; }

private:
    void load();

    Kind m_kind;
    AssetReader m_reader;
    QString m_asset;
    bool m_loaded = false;
    QStackedLayout* m_stack;
    MarkdownView* m_view;
};

// The manual's text: its pictures come from the manual's asset folder at the width the
// view gives them; a tap on one opens it in a zoomable view.
class ManualView : public MarkdownView {
    Q_OBJECT
public:
    explicit ManualView(QWidget* parent = nullptr);

    // Shows the manual's Markdown (kept to lay it out again at a new width).
    void setManualText(const QString& markdown);

    // The picture under a point of the viewport, by its reference; empty when none.
    QString pictureAt(const QPoint& viewportPos) const;

signals:
    void pictureTapped(const QString& reference);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_markdown;
    int m_laidOutWidth = -1;
};

// A picture over a transparent background: zoom 0.5 to 4 times with the wheel, pan by
// dragging, a tap closes it.
class PictureZoomDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;

    PictureZoomDialog(const QPixmap& picture, QWidget* parent = nullptr);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_picture;
    QScrollArea* m_scroll;
    QLabel* m_label;
    double m_fit = 1.0;
    double m_zoom = 1.0;
    QPoint m_press;
    QPoint m_last;
    bool m_dragged = false;
};
