#pragma once

#include "core/connectivity_watcher.h"

// A connectivity watcher for tests: reports what the test sets, and tells of a
// change like the system watcher does (only when the kinds differ).
class FakeConnectivityWatcher : public ConnectivityWatcher {
public:
    explicit FakeConnectivityWatcher(QList<ConnectivityKind> kinds = {ConnectivityKind::wifi})
        : m_kinds(std::move(kinds))
    {
    }

    int checks = 0;

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override
    {
        ++checks;
        co_return m_kinds;
    }

    void set(QList<ConnectivityKind> kinds)
    {
        if (kinds != m_kinds) {
            m_kinds = std::move(kinds);
            emit connectivityChanged(m_kinds);
        }
    }

private:
    QList<ConnectivityKind> m_kinds;
};

// A watcher whose kinds a test sets by hand; every setKinds notifies, equal or not.
class ManualConnectivityWatcher : public ConnectivityWatcher {
public:
    using ConnectivityWatcher::ConnectivityWatcher;

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override { co_return kinds; }

    void setKinds(const QList<ConnectivityKind>& k)
    {
        kinds = k;
        emit connectivityChanged(kinds);
    }

    QList<ConnectivityKind> kinds;
};
