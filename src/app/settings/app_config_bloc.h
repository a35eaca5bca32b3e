#pragma once

#include "app/settings/app_config.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>

class ConnectivityWatcher;

// The one application-wide holder of the settings. Every switch stores the whole
// settings at once (without waiting for the write) and publishes the new state; a state
// equal to the current one notifies nobody, though it is still written.
class AppConfigBloc : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<bool(const AppConfigPo&)>;

    // `writer` stores the settings (AppConfigCao::write in the product); `watcher` may be
    // null. The connectivity subscription starts here.
    AppConfigBloc(Writer writer, ConnectivityWatcher* watcher, QObject* parent = nullptr);
    ~AppConfigBloc() override;

    // The single instance of the application (set by the composition root).
    static AppConfigBloc* instance();
    static void setInstance(AppConfigBloc* bloc);

    const AppConfig& state() const { return m_state; }

    void switchFontFamily(const QString& name);
    void switchLanguage(Language language);
    void switchThemeColor(ThemeColor color);
    void changeThemeMode(AppThemeMode mode);
    void switchDebugMode(bool flag);
    void switchAdvancedMode(bool flag);

    // Replaces the whole state with the loaded settings, without storing them (start-up).
    void replaceState(const AppConfig& config);

    // Ends the connectivity subscription.
    void close();
    // Subscribes to a watcher given after construction (the composition root starts the
    // system's watcher after the first frame).
    void setConnectivityWatcher(ConnectivityWatcher* watcher);

    // Runs `apply(state)` now and after every change whose `field` differs, while `owner` lives.
    template <typename Field> void watch(QObject* owner, Field field, std::function<void(const AppConfig&)> apply)
    {
        apply(m_state);
        connect(
            this, &AppConfigBloc::stateChanged, owner, [field, apply](const AppConfig& now, const AppConfig& before) {
                if (!(field(now) == field(before))) {
                    apply(now);
                }
            });
    }

signals:
    void stateChanged(const AppConfig& state, const AppConfig& previous);

private:
    void switchTo(const AppConfig& next);
    void publish(const AppConfig& next);
    void onConnectivity(const QList<ConnectionKind>& kinds);

    Writer m_writer;
    AppConfig m_state;
    QMetaObject::Connection m_connectivity;
    std::optional<QList<ConnectionKind>> m_lastConnectivity;
};
