#pragma once

#include "app/async/async_action.h"
#include "core/json.h"
#include "ui/account/logic/preference_rules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace brenmor_client {
class UserPreferenceService;
} // namespace brenmor_client

// The preference page's flows without widgets: the read of the signed-in user's entries,
// the save of one entry and the delete of one, each change followed by a read. A newer
// read replaces an older one still running; a save or delete is refused while one runs.
// A call runs in the call scope current when it starts (the page's); once the controller
// is gone, a reply changes nothing.
class UserPreferenceController : public QObject {
    Q_OBJECT
public:
    explicit UserPreferenceController(
        std::shared_ptr<brenmor_client::UserPreferenceService> service, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    // A save or delete (with its read after it) runs.
    bool busy() const { return m_busy; }
    bool loadFailed() const { return m_loadFailed; }
    // The entries of the last successful read, by key (kept, not shown, after a failed one).
    const QList<QPair<QString, Json>>& entries() const { return m_entries; }
    // The stored value of `key`; an empty object for a key not read.
    Json valueOf(const QString& key) const;

    QCoro::Task<> load();
    QCoro::Task<> save(PreferenceEdit edit);
    QCoro::Task<> remove(QString key);

signals:
    // loading(), busy() or the entries changed.
    void changed();
    // A read ended (either way).
    void loaded();
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);

private:
    // Runs a save or a delete while none runs, then reads the entries again when it went.
    QCoro::Task<> changeThenReload(std::function<QCoro::Task<bool>()> change);
    QCoro::Task<bool> put(PreferenceEdit edit);
    QCoro::Task<bool> deleteKey(QString key);

    std::shared_ptr<brenmor_client::UserPreferenceService> m_service;
    QList<QPair<QString, Json>> m_entries;
    bool m_loading = true;
    bool m_busy = false;
    bool m_loadFailed = false;
    quint64 m_loadGeneration = 0;
    AsyncAction m_load;
    AsyncAction m_change;
};
