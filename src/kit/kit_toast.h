#pragma once

#include <QLabel>
#include <QPointer>

// The width of a toast's text area: the text's one-line width when the host has room
// for it, else the widest the host allows (the text then wraps between words, and inside
// a word only when that word alone is wider).
int kitToastTextWidth(int oneLineWidth, int hostWidth);

// A short message in the middle of the window that goes away by itself after 2 s, in the
// colour of its kind (a warning: what the user asked for cannot be done as given). The
// success and failure forms show the kit's "Successful" and "Failed" unless a text is
// given (a failure shows the error text when there is one). While a dialog is open the
// toast shows over that dialog, so that it is seen (and moves to the window of its
// anchor when the dialog closes first, or goes with the dialog when that window is
// being destroyed); one toast shows at a time. A secret the user typed is shown as "***"
// wherever the text repeats it (core/secret_mask.h).
class KitToast : public QLabel {
    Q_OBJECT
public:
    enum class Kind { info, success, warning, failure };

    static constexpr int kShowMs = 2000;

    // Shows the toast over the window of `anchor`; returns it (it deletes itself).
    static KitToast* show(QWidget* anchor, const QString& text, Kind kind = Kind::info);
    // The same, shown for `showMs` instead of the usual 2 s.
    static KitToast* show(QWidget* anchor, const QString& text, Kind kind, int showMs);
    static KitToast* showSuccess(QWidget* anchor, const QString& text = {});
    static KitToast* showFailure(QWidget* anchor, const QString& error = {});

    Kind kind() const { return m_kind; }

    // Where a toast raised from `anchor` shows: the open modal dialog if there is one,
    // else the window of `anchor`.
    static QWidget* hostFor(QWidget* anchor);

    static constexpr int kPaddingX = 18;
    static constexpr int kPaddingY = 10;
    static constexpr int kMaxTextWidth = 480;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KitToast(QWidget* window, const QString& text, Kind kind);
    void place();

    Kind m_kind;
    // Where the toast moves when the dialog it shows over closes before it goes.
    QPointer<QWidget> m_fallback;
};
