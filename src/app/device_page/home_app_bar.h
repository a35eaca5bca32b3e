#pragma once

#include "app/device_page/device_home_config.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class CloudStatusRefresher;
class QLabel;
class QPushButton;
class QToolButton;
class WebSocketBloc;

// The app bar of the device page and of its sub-pages: an optional back arrow and
// title on the left; on the right the device's 4G signal level (only when it reports
// one), its run state, the push connection's phase with the link in use, and the state
// of its cloud uplinks. The signal tells its level, the run state opens the measurement
// start panel, the connection opens the connection status dialog and the cloud opens the
// cloud connection settings. Each bar reads the cloud uplinks when it opens and every
// 10 s.
class HomeAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    // `back`: shows a back arrow that closes the top page.
    HomeAppBar(DeviceScope scope, QString title = {}, bool back = false, QWidget* parent = nullptr);
    ~HomeAppBar() override;

    void setTitle(const QString& title);
    // The whole title (the label may show it cut).
    QString title() const;

    // For tests and automation.
    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }
    QToolButton* signalButton() const { return m_signal; }
    QPushButton* statusChip() const { return m_chip; }
    QToolButton* connectionButton() const { return m_connection; }
    QToolButton* cloudButton() const { return m_cloud; }
    CloudStatusRefresher* cloudRefresher() const { return m_refresher; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTitle();
    void renderDevice();
    void renderConnection();
    void renderCloud();

    DeviceScope m_scope;
    QString m_titleText;
    QToolButton* m_back;
    QLabel* m_title;
    QToolButton* m_signal;
    QPushButton* m_chip;
    QToolButton* m_connection;
    QToolButton* m_cloud;
    CloudStatusRefresher* m_refresher;
};

// The connection status dialog: the connection manager's phase with the link in use,
// following the manager's states while it is open, and "Cancel".
class ConnectionStatusDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionStatusDialog(WebSocketBloc* connection, QWidget* parent = nullptr);

    QString text() const;

private:
    void render();

    QPointer<WebSocketBloc> m_connection;
    QLabel* m_icon;
    QLabel* m_text;
};
