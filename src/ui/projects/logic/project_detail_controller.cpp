/*
 * Runs the coroutine flows behind a project's page and its data tab, each wrapped in an
 * AsyncAction that hands the result to a callback. DataTabController opens a load on its mark set,
 * lets a shared loader read, and closes the load with the marks read or with none; saving a mark
 * and reading a point hand their results back through shared holders. ProjectDetailController
 * refreshes its project, then starts the alarm count, whose end is told by signals. After each
 * wait it checks a QPointer to itself before it touches its members again.
 */
#include "ui/projects/logic/project_detail_controller.h"

#include "core/log.h"
#include "platform/entity_query.h"
#include "platform/entity_query_service.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

using namespace brenmor_client;

namespace {

// Turns a null login into an exception. The callers reach it from inside the operation given to an
// AsyncAction, not from the body of the flow that starts it.
ThingsboardClient& clientOf(TbClientService* login)
{
    if (!login) {
        throw std::runtime_error("not signed in");
    }
    return login->client();
}

// Takes the loader by value, so the coroutine frame owns a share and the loader stays alive while
// the read is suspended, even if the controller has gone.
QCoro::Task<std::vector<PlanMark>> readMarks(std::shared_ptr<MarkLoader> loader, AssetId project)
{
    QCoro::Task<std::vector<PlanMark>> loading = loader->load(project);
    std::vector<PlanMark> marks = co_await std::move(loading);
    co_return marks;
}

QCoro::Task<std::int64_t> countAlarms(TbClientService* login, AssetId project)
{
    AlarmDataQuery query;
    // Follows the relations leading away from the project, one level deep, so alarms of entities
    // further down are not counted.
    query.entityFilter = std::make_shared<RelationsQueryFilter>(project, EntitySearchDirection::FROM, 1, false);
    // One row is enough because only the total is used: with 37 matching alarms the page carries a
    // single row and totalElements is 37.
    query.pageLink.pageSize = 1;
    query.pageLink.page = 0;
    query.pageLink.statusList = {AlarmSearchStatus::ACTIVE, AlarmSearchStatus::UNACK};
    query.alarmFields = {EntityKey {EntityKeyType::ALARM_FIELD, QStringLiteral("status")}};
    QCoro::Task<PageData<AlarmData>> asking = clientOf(login).getEntityQueryService().findAlarmDataByQuery(query);
    const PageData<AlarmData> page = co_await std::move(asking);
    co_return page.totalElements;
}

} // namespace

// ---------------------------------------------------------------------------
// The data tab

DataTabController::DataTabController(TbClientService& login, int markLoadLimit, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_loader(std::make_shared<MarkLoader>(login.client(), markLoadLimit))
    , m_marks(AsyncAction::platformText())
    , m_save(AsyncAction::platformText())
    , m_point(AsyncAction::platformText())
{
    // The mark set keeps to one load at a time; every drag stores its own mark.
    m_marks.allowOverlap();
    m_save.allowOverlap();
    m_point.allowOverlap();
}

DataTabController::~DataTabController()
{
    // A suspended readMarks() holds its own share of the loader, so releasing m_loader alone would
    // not end that read.
    m_loader->cancel();
}

QCoro::Task<> DataTabController::loadMarks(AssetId project)
{
    if (!m_set.beginLoad()) {
        co_return; // one load at a time; this one is dropped
    }
    // The operation captures this share instead of reaching for the member through `this`.
    std::shared_ptr<MarkLoader> loader = m_loader;
    QCoro::Task<bool> loading
        = m_marks.run<std::vector<PlanMark>>([loader, project] { return readMarks(loader, project); },
            [this](std::vector<PlanMark> marks) {
                debugLog(QStringLiteral("加载点位信息成功"));
                m_set.finishLoad(std::move(marks));
                emit marksLoaded();
            },
            [this](const QString& error) {
                debugLog(QStringLiteral("加载点位失败: ") + error);
                emit markLoadFailed();
                // An empty result closes the load that beginLoad() opened. It comes before
                // marksLoaded(), so listeners find the set already finished, just as after a
                // successful read.
                m_set.finishLoad({});
                emit marksLoaded();
            });
    co_await std::move(loading);
}

QCoro::Task<bool> DataTabController::saveMark(PlanMark mark)
{
    ThingsboardClient* client = &m_login.client();
    // Starts as false and is set only by the result callback. No error callback is passed, so a
    // save that yields no result is reported as false.
    auto saved = std::make_shared<bool>(false);
    QCoro::Task<bool> saving = m_save.run<bool>(
        [client, mark] { return saveMarkPosition(client, mark); }, [saved](bool stored) { *saved = stored; });
    co_await std::move(saving);
    co_return *saved;
}

QCoro::Task<std::optional<MonitoringPoint>> DataTabController::loadPoint(EntityId point)
{
    TbClientService* login = &m_login;
    // Stays empty unless the result callback fills it, so a failed read and a read that found
    // nothing look the same to the caller.
    auto loaded = std::make_shared<std::optional<MonitoringPoint>>();
    QCoro::Task<bool> reading = m_point.run<std::optional<MonitoringPoint>>(
        [login, point] { return MonitoringPoint::loadPoint(point, *login); },
        [loaded](std::optional<MonitoringPoint> read) { *loaded = std::move(read); });
    co_await std::move(reading);
    co_return *loaded;
}

// ---------------------------------------------------------------------------
// The page

ProjectDetailController::ProjectDetailController(TbClientService* login, ProjectInfo project, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_project(std::move(project))
    , m_load(AsyncAction::platformText())
    , m_alarms(AsyncAction::platformText())
{
}

QCoro::Task<> ProjectDetailController::loadProject()
{
    QPointer<ProjectDetailController> self(this);
    TbClientService* login = m_login;
    const AssetId id = m_project.id;
    QCoro::Task<bool> reading
        = m_load.run<ProjectInfo>([login, id] { return ProjectInfo::queryById(clientOf(login), id); },
            [this](ProjectInfo fresh) { m_project = std::move(fresh); },
            [this](const QString& error) {
                debugLog(QStringLiteral("加载项目信息失败: ") + error);
                emit projectLoadFailed();
            });
    co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // Raised before changed(), so a listener that reads reloadCounter() in its slot sees the new
    // value. After a failed read m_project still holds the earlier data.
    ++m_reloadCounter;
    emit changed();
    // A QCoro task starts running when it is called and goes on after its Task object is dropped,
    // so loadProject() ends without waiting for the count.
    QCoro::Task<> counting = loadAlarmCount();
    Q_UNUSED(counting);
}

QCoro::Task<> ProjectDetailController::loadAlarmCount()
{
    QPointer<ProjectDetailController> self(this);
    TbClientService* login = m_login;
    const AssetId id = m_project.id;
    QCoro::Task<bool> counting = m_alarms.run<std::int64_t>([login, id] { return countAlarms(login, id); },
        [this](std::int64_t total) {
            // The clamp makes the narrowing to int lossless: a total of 2,500,000 is kept as
            // 1,000,000 and a negative one as 0. A failed count leaves the earlier number in
            // place.
            m_alarmCount = static_cast<int>(std::clamp<std::int64_t>(total, 0, 1'000'000));
            emit changed();
        },
        [this](const QString& error) {
            debugLog(QStringLiteral("加载告警失败: ") + error);
            emit alarmCountFailed();
        });
    co_await std::move(counting);
    if (self) {
        emit alarmCountLoaded();
    }
}
