#pragma once

#include <QLabel>

// A short message in the middle of the window that goes away by itself after 2 s. The
// success and failure forms show the kit's "Successful" and "Failed" unless a text is
// given (a failure shows the error text when there is one).
class KitToast : public QLabel {
    Q_OBJECT
public:
    enum class Kind { info, success, failure };

    static constexpr int kShowMs = 2000;

    // Shows the toast over the window of `anchor`; returns it (it deletes itself).
    static KitToast* show(QWidget* anchor, const QString& text, Kind kind = Kind::info);
    // The same, shown for `showMs` instead of the usual 2 s.
    static KitToast* show(QWidget* anchor, const QString& text, Kind kind, int showMs);
    static KitToast* showSuccess(QWidget* anchor, const QString& text = {});
    static KitToast* showFailure(QWidget* anchor, const QString& error = {});

    Kind kind() const { return m_kind; }

private:
    KitToast(QWidget* window, const QString& text, Kind kind);
    void place();

    Kind m_kind;
};
