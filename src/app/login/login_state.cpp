/*
 * Keeps the application's current login state and supplies a signed-out and a hand-set one.
 * Callers go through instance(), which falls back to the signed-out state while none is set.
 */
#include "app/login/login_state.h"

#include <QPointer>

#include <stdexcept>

namespace {
// A QPointer turns null when the state is destroyed, so instance() then returns to the fallback
// instead of a dangling reference.
QPointer<LoginState> g_instance;
}

LoginState& LoginState::instance()
{
    if (!g_instance) {
        static SignedOutLoginState* fallback = new SignedOutLoginState();
        return *fallback;
    }
    return *g_instance;
}

void LoginState::setInstance(LoginState* state)
{
    g_instance = state;
}

void LoginState::announceSessionEnded()
{
    // Set before the signal, so a slot of sessionEnded can already take the flag.
    m_sessionEndedUntold = true;
    emit sessionEnded();
}

QCoro::Task<void> SignedOutLoginState::initialize()
{
    co_return;
}

QCoro::Task<void> ManualLoginState::initialize()
{
    ++initializeCalls;
    // An error wins over restoreAs if both are set; the count above includes failed attempts.
    if (restoreError) {
        throw std::runtime_error(restoreError->toStdString());
    }
    if (restoreAs) {
        setAuthenticated(true, *restoreAs);
    }
    co_return;
}

void ManualLoginState::setAuthenticated(bool value, const QString& name, const QStringList& roles)
{
    const bool changed = value != m_authenticated;
    m_authenticated = value;
    m_name = value ? name : QString();
    m_roles = value ? roles : QStringList();
    // The fields are updated before either signal, so slots read the new user. A second sign-in
    // under another name emits only this one.
    emit currentUserChanged();
    if (changed) {
        emit authenticatedChanged(value);
    }
}
