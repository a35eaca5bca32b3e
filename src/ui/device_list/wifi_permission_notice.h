#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>

class WifiScanner;

// The notice shown while the Wi-Fi scanner asks for its permissions: a panel that
// slides in from the top of the window, with a location icon, a title and the reason.
// Tapping outside it closes it.
class WifiPermissionNotice : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinimumShowMs = 1200;
    static constexpr int kSlideMs = 220;

    explicit WifiPermissionNotice(QWidget* window);

    // Shows the notice, asks the scanner with permission requests once it has slid in,
    // and gives whether a scan may start. A failure, or closing the notice before the
    // answer, is a refusal. The notice stays at least `minimumShowMs` after it was shown
    // and is then closed.
    static QCoro::Task<bool> request(
        QPointer<QWidget> anchor, std::shared_ptr<WifiScanner> scanner, int minimumShowMs = kMinimumShowMs);

protected:
    void showEvent(QShowEvent* event) override;

signals:
    void slidIn();

private:
    QWidget* m_panel;
};
