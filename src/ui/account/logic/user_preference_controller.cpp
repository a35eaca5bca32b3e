/*
 * Runs the reads and changes of the user's preferences and reports them by signals. A change goes
 * through changeThenReload(), which holds the busy flag, awaits put() or deleteKey() and, when
 * that went, awaits load() before it lets the flag go. load() numbers its runs, so that only the
 * latest may write the entries and the flags. Changes report their outcome through notice(); a
 * failed read only sets a flag and writes to the log.
 */
#include "ui/account/logic/user_preference_controller.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/user_preference_service.h"

#include <QPointer>

#include <optional>

namespace {

// A change's failure shows the platform error's whole text after its prefix.
QString formText(std::exception_ptr failure)
{
    return platformErrorTextForm(std::move(failure));
}

} // namespace

UserPreferenceController::UserPreferenceController(
    std::shared_ptr<brenmor_client::UserPreferenceService> service, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_load(AsyncAction::platformText())
    , m_change(formText)
{
    // Reads may run side by side; the generation number in load() decides whose answer counts.
    m_load.allowOverlap();
}

Json UserPreferenceController::valueOf(const QString& key) const
{
    // The loop runs on after a match, so with a repeated key the last entry wins.
    Json value = Json::object();
    for (const auto& e : m_entries) {
        if (e.first == key) {
            value = e.second;
        }
    }
    return value;
}

QCoro::Task<> UserPreferenceController::load()
{
    QPointer<UserPreferenceController> self(this);
    // With reads 1 and 2 running the member holds 2: the answer of read 1 fails the comparison,
    // and read 1 ends without loaded(), leaving m_loading for read 2 to clear.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    std::shared_ptr<brenmor_client::UserPreferenceService> service = m_service;
    QCoro::Task<bool> asking = m_load.run<Json>([service] { return service->getMyPreferences(); },
        [this, generation](Json preferences) {
            if (generation == m_loadGeneration) {
                m_entries = sortedPreferences(preferences);
            }
        },
        [](const QString& text) { debugLog(QStringLiteral("加载用户偏好失败: ") + text); });
    const bool read = co_await std::move(asking);
    // The pointer is tested first, since the generation is a member and must not be read once the
    // controller is gone.
    if (!self || generation != m_loadGeneration) {
        co_return;
    }
    m_loading = false;
    // The entries held before stay in memory, not shown.
    m_loadFailed = !read;
    emit changed();
    emit loaded();
}

QCoro::Task<> UserPreferenceController::save(PreferenceEdit edit)
{
    // The lambda holds its own copy of the edit, and the coroutine it is passed to keeps the
    // lambda in its frame until the change has ended.
    return changeThenReload([this, edit] { return put(edit); });
}

QCoro::Task<> UserPreferenceController::remove(QString key)
{
    return changeThenReload([this, key] { return deleteKey(key); });
}

QCoro::Task<> UserPreferenceController::changeThenReload(std::function<QCoro::Task<bool>()> change)
{
    if (m_busy) {
        co_return;
    }
    QPointer<UserPreferenceController> self(this);
    m_busy = true;
    emit changed();
    QCoro::Task<bool> changing = change();
    const bool went = co_await std::move(changing);
    if (!self) {
        co_return;
    }
    // The busy flag stays set during this read, so no further change starts on entries that are
    // out of date. After a failed change the entries are left as they are.
    if (went) {
        QCoro::Task<> reloading = load();
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<bool> UserPreferenceController::put(PreferenceEdit edit)
{
    std::shared_ptr<brenmor_client::UserPreferenceService> service = m_service;
    QCoro::Task<bool> putting = m_change.run([service, edit] { return service->putMyPreference(edit.key, edit.value); },
        [this] { emit notice(AppL10n::current().savedSuccessfully(), false); },
        [this](const QString& text) {
            debugLog(QStringLiteral("保存用户偏好失败: ") + text);
            emit notice(AppL10n::current().saveFailed(text), true);
        });
    co_return co_await std::move(putting);
}

QCoro::Task<bool> UserPreferenceController::deleteKey(QString key)
{
    std::shared_ptr<brenmor_client::UserPreferenceService> service = m_service;
    // Stays empty when the call fails. A failed call and the answer false thus both return false,
    // and no read follows.
    std::optional<bool> deleted;
    QCoro::Task<bool> deleting = m_change.run<bool>([service, key] { return service->deleteMyPreference(key); },
        [this, &deleted](bool answer) {
            deleted = answer;
            const AppL10n& t = AppL10n::current();
            emit notice(answer ? t.deletedSuccessfully() : t.failedLower(), !answer);
        },
        [this](const QString& text) {
            debugLog(QStringLiteral("删除用户偏好失败: ") + text);
            emit notice(AppL10n::current().deleteFailed(text), true);
        });
    co_await std::move(deleting);
    co_return deleted.value_or(false);
}
