#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What the shell needs of the platform login service: the observable sign-in flag, the
// signed-in user's name and roles, and the login restore that start-up starts without
// waiting for it. The platform's login service plugs in behind this; until then the
// product runs signed out.
class LoginState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool authenticated() const = 0;
    virtual QString currentUserName() const = 0;
    virtual QStringList currentUserRoles() const = 0;

    // Restores a stored login; may change `authenticated` later. Throws on failure.
    virtual QCoro::Task<void> initialize() = 0;

    // The sign-in ended without the user's doing: kept until a view that tells the
    // user takes it (it may end before any such view exists, at start-up), and
    // announced by sessionEnded().
    void announceSessionEnded();
    // Whether an ended sign-in waits to be told; clears it.
    bool takeSessionEnded() { return std::exchange(m_sessionEndedUntold, false); }

    // The one instance of the application (set by the composition root; a signed-out
    // state until then).
    static LoginState& instance();
    static void setInstance(LoginState* state);

signals:
    // Emitted only when the flag changes.
    void authenticatedChanged(bool authenticated);
    void currentUserChanged();
    // The sign-in ended without the user's doing (the platform no longer accepts it);
    // emitted after `authenticated` turned false (see announceSessionEnded).
    void sessionEnded();

private:
    bool m_sessionEndedUntold = false;
};

// No platform login: always signed out; the restore does nothing.
class SignedOutLoginState : public LoginState {
    Q_OBJECT
public:
    using LoginState::LoginState;

    bool authenticated() const override { return false; }
    QString currentUserName() const override { return {}; }
    QStringList currentUserRoles() const override { return {}; }
    QCoro::Task<void> initialize() override;
};

// A login state set by hand (tests and tools): setAuthenticated notifies on change.
class ManualLoginState : public LoginState {
    Q_OBJECT
public:
    using LoginState::LoginState;

    bool authenticated() const override { return m_authenticated; }
    QString currentUserName() const override { return m_name; }
    QStringList currentUserRoles() const override { return m_roles; }
    QCoro::Task<void> initialize() override;

    void setAuthenticated(bool value, const QString& name = {}, const QStringList& roles = {});
    // What initialize() does: sign in with the given name, or throw the given error text.
    std::optional<QString> restoreAs;
    std::optional<QString> restoreError;
    int initializeCalls = 0;

private:
    bool m_authenticated = false;
    QString m_name;
    QStringList m_roles;
};
