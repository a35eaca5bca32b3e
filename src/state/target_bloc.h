#pragma once

#include "core/async/call_scope.h"
#include "state/target_state.h"
#include "storage/target_repository.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The state holder of the open device's targets (one per opened device page), over the
// page's TargetRepository.
//
// Every change of a target is shown at once, sent to the device, taken back when the
// device call fails, and (except a ROI move) followed by a fresh list from the device
// ("reload": a failing reload is only logged, "加载标靶失败: "). Events are handled as
// they arrive, not queued: while one handler waits for the device others run, and each
// publication starts from the state current at that moment. A state equal to the
// current one is not published. No failure of a device call escapes a handler; the
// callbacks get the error text. After close() events do nothing, and handlers still
// waiting stop without publishing or calling back: the holder's calls run in its own
// call scope (whoever sends the event), which close() ends.
class TargetBloc : public QObject {
    Q_OBJECT
public:
    using TextCallback = std::function<void(std::optional<QString>)>;

    explicit TargetBloc(TargetRepository repository, QObject* parent = nullptr);
    ~TargetBloc() override;

    const TargetState& state() const { return m_state; }
    const TargetRepository& repository() const { return m_repository; }

    void close();
    bool isClosed() const { return m_closed; }
    // The scope of the holder's calls: it ends with close(), as the device page does, so
    // the delayed actions of the page's views run in it too.
    const CallScope& calls() const { return m_calls; }

    // ---- events ----
    // isLoading while the device's list is fetched and shown.
    QCoro::Task<> requestTargets();
    // The cached list (an empty one too); an unreadable cache changes nothing.
    QCoro::Task<> loadTargetsFromCache();
    void targetSelected(std::optional<QString> id);
    // Appends and selects the target, then saves it. onSuccess gets none, or the message
    // of a cruise-path placement that failed after the target was added; onError the
    // failure's text, and every target with that id leaves the list again. Then reload.
    QCoro::Task<> targetCreated(Target target, TextCallback onSuccess, TextCallback onError);
    // Replaces every target with that id, then updates it on the device; on failure
    // the previous target comes back. Then reload.
    QCoro::Task<> targetUpdated(Target target, std::function<void()> onSuccess = {}, TextCallback onError = {});
    // The target takes the view rectangle (its ROI recomputed) and is sent to the device
    // directly: no cache write, no reload, no success callback. A failure restores it
    // and calls onError with the device's error text. An unknown id reloads the list
    // and calls onError with none.
    QCoro::Task<> targetROIMoved(QString targetId, QRectF rect, TextCallback onError);
    // Deletes the target and every target linked to it (linkId), on the device and then
    // in the list; on failure nothing changes (logged "删除Target失败: ").
    QCoro::Task<> targetDeleted(QString targetId);
    // Sends "initRefTargets" for the ids (marked as initialising). Success arrives later
    // as targetInitializeSucceeded; a failed call marks every id failed with its text.
    QCoro::Task<> targetsBatchInitializeRequest(QStringList targetIds);
    // Sends "wyTest" with the targets grouped by camera; the reply is ignored.
    QCoro::Task<> targetsBatchDebugRequest(QStringList targetIds);
    // TargetInitializeSucceededEvent: then requests the targets again.
    void targetInitializeSucceeded(QStringList targetIds);
    // TargetInitializeFailedEvent.
    void targetInitializeFailed(QString targetId, QString error);

signals:
    void stateChanged(const TargetState& state);

private:
    // The bodies of the events above, run in the holder's call scope.
    QCoro::Task<> requestTargetsInScope();
    QCoro::Task<> loadTargetsFromCacheInScope();
    QCoro::Task<> targetCreatedInScope(Target target, TextCallback onSuccess, TextCallback onError);
    QCoro::Task<> targetUpdatedInScope(Target target, std::function<void()> onSuccess, TextCallback onError);
    QCoro::Task<> targetROIMovedInScope(QString targetId, QRectF rect, TextCallback onError);
    QCoro::Task<> targetDeletedInScope(QString targetId);
    QCoro::Task<> targetsBatchInitializeRequestInScope(QStringList targetIds);
    QCoro::Task<> targetsBatchDebugRequestInScope(QStringList targetIds);
    void publish(TargetState state);
    void publishTargets(QList<Target> targets);
    // Fetches the device's list and shows it; false (logged) when the fetch failed.
    static QCoro::Task<bool> reload(QPointer<TargetBloc> self, TargetRepository repository);
    // Static: it must not be called through a holder that may already be gone.
    static bool stopped(const QPointer<TargetBloc>& self);

    TargetRepository m_repository;
    TargetState m_state;
    bool m_closed = false;
    CallScope m_calls;
};
