/*
 * Holds the chart state and decides when listeners hear of a change. Live pushes are checked,
 * written straight into the shared series or the environment list, and announced by a single-shot
 * frame timer that gathers many pushes into one signal. Queries build a changed copy of the state
 * and go through publish, which drops equal states; the clear commands change the state in place
 * and signal at once. A history load suspends on a repository, and on resuming checks that the
 * holder still exists, is open and has no newer query before it touches the state.
 */
#include "state/measurement_chart_bloc.h"

#include "core/async/detached.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "storage/device_call_error_text.h"
#include "storage/envstatus_repository.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace {

// The range of times a date-time can hold (100,000,000 days either side of the epoch).
constexpr std::int64_t kMaxDateTimeMs = 8'640'000'000'000'000;

// An integer "ts" within the date-time range into `ts`; otherwise why it is not.
const char* readTimestamp(const Json& record, std::int64_t& ts)
{
    auto it = record.find("ts");
    if (it == record.end() || !it->is_number_integer()) {
        return "\"ts\" is not an integer";
    }
    // Unsigned numbers are compared as unsigned: read as signed, a value above INT64_MAX could
    // come out negative and slip past the upper limit. `ts` is written only on success.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(kMaxDateTimeMs)) {
            return "\"ts\" is out of the date-time range";
        }
        ts = static_cast<std::int64_t>(value);
        return nullptr;
    }
    const auto value = it->get<std::int64_t>();
    if (value > kMaxDateTimeMs || value < -kMaxDateTimeMs) {
        return "\"ts\" is out of the date-time range";
    }
    ts = value;
    return nullptr;
}

const Json& memberOrNull(const Json& item, const char* key)
{
    // A static null gives the returned reference something lasting to point to. A missing member
    // is thereby stored just like an explicit null.
    static const Json none;
    auto it = item.find(key);
    return it == item.end() ? none : *it;
}

// Appends one displacement item to its target's series; otherwise says why it cannot.
const char* appendItem(LiveDisplacement& live, const Json& item)
{
    if (!item.is_object()) {
        return "the item is not a map";
    }
    auto target = item.find("targetId");
    if (target == item.end() || !target->is_string()) {
        return "\"targetId\" is not a text";
    }
    std::int64_t ts = 0;
    if (const char* reason = readTimestamp(item, ts)) {
        return reason;
    }
    const QString id = toQString(target->get_ref<const std::string&>());
    // Tested before seriesFor, which would create the series. A target already held is still
    // accepted at the limit, and since all checks come first, a refused item leaves no empty
    // series behind.
    if (live.targetCount() >= static_cast<std::size_t>(inputlimits::kDeviceTargets) && !live.series(id)) {
        return "the chart holds the series of as many targets as a device has";
    }
    live.seriesFor(id).append(ts, memberOrNull(item, "sigmaX"), memberOrNull(item, "sigmaY"));
    return nullptr;
}

ChartRecord recordOf(const DisplacementRow& row)
{
    Json values = Json::object();
    values["targetId"] = toStdString(row.targetId);
    values["ts"] = row.ts;
    values["sigmaX"] = row.sigmaX;
    values["sigmaY"] = row.sigmaY;
    values["x"] = row.x;
    values["y"] = row.y;
    values["r"] = row.r;
    return ChartRecord {row.ts, JsonValue(values)};
}

ChartRecord recordOf(const EnvstatusRow& row)
{
    Json values = Json::object();
    values["ts"] = row.ts;
    for (int i = 0; i < EnvstatusRow::kMetricCount; ++i) {
        const auto& metric = row.metrics[static_cast<std::size_t>(i)];
        // A metric without a value is written as null, so each row carries every metric key.
        values[EnvstatusRow::kMetricNames[static_cast<std::size_t>(i)]] = metric ? Json(*metric) : Json();
    }
    return ChartRecord {row.ts, JsonValue(values)};
}

} // namespace

MeasurementChartBloc::MeasurementChartBloc(DatabaseWorker& worker, QObject* parent)
    : MeasurementChartBloc(
        worker, [] { return QDateTime::currentMSecsSinceEpoch(); }, parent)
{
}

MeasurementChartBloc::MeasurementChartBloc(DatabaseWorker& worker, std::function<std::int64_t()> clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_telemetry(worker)
    , m_environment(worker)
    , m_live(std::make_shared<LiveDisplacement>(MeasurementChartState::kMaxPointsPerTarget))
{
    qRegisterMetaType<MeasurementChartState>();
    // The state points to the same object the holder appends to, but as const, so listeners can
    // read the series and only the holder changes them.
    m_state.chartData = m_live;
    m_state.chartQuery = ChartQueryData1::initial(QDateTime::fromMSecsSinceEpoch(m_clock()));
    m_frame.setSingleShot(true);
    connect(&m_frame, &QTimer::timeout, this, &MeasurementChartBloc::publishCurrent);
}

MeasurementChartBloc::~MeasurementChartBloc() = default;

void MeasurementChartBloc::close()
{
    m_closed = true;
    m_frame.stop();
    m_calls.end();
}

void MeasurementChartBloc::publish(MeasurementChartState state)
{
    // chartData is compared by pointer, so points appended in place do not make two states differ;
    // liveRevision does that.
    if (m_closed || state == m_state) {
        return;
    }
    m_state = std::move(state);
    publishCurrent();
}

void MeasurementChartBloc::publishCurrent()
{
    // A live change waiting for the frame is already in m_state, so this signal carries it and the
    // timer would only repeat it.
    m_frame.stop();
    if (m_closed) {
        return;
    }
    m_sincePublish.restart();
    emit stateChanged(m_state);
}

void MeasurementChartBloc::liveChanged()
{
    // The publish already planned will show this change too. Restarting the timer instead would
    // let a steady stream of pushes put it off again and again.
    if (m_frame.isActive()) {
        return;
    }
    // Waits for the rest of the frame: 5 ms after the last publish the timer gets 11 ms, after 40
    // ms it gets 0. Before the first publish the elapsed time counts as a full frame, so the wait
    // is also 0.
    const qint64 since = m_sincePublish.isValid() ? m_sincePublish.elapsed() : kFrameMs;
    m_frame.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void MeasurementChartBloc::flush()
{
    if (m_frame.isActive()) {
        publishCurrent();
    }
}

void MeasurementChartBloc::displacementUpdateData(const Json& telemetry)
{
    if (m_closed || !telemetry.is_object()) {
        return;
    }
    auto list = telemetry.find("Displacements");
    if (list == telemetry.end() || !list->is_array()) {
        return;
    }
    bool changed = false;
    std::size_t refused = 0;
    const char* firstReason = nullptr;
    for (const Json& item : *list) {
        // Items are taken one by one, so good items before and after a refused one still reach
        // their series.
        if (const char* reason = appendItem(*m_live, item)) {
            firstReason = firstReason ? firstReason : reason;
            ++refused;
        } else {
            changed = true;
        }
    }
    if (refused > 0) {
        // One line for the frame, however many of its items were refused.
        debugLog(QStringLiteral("接收到的实时位移测量数据格式错误 : %1 of %2 items refused, the first: %3")
                     .arg(refused)
                     .arg(list->size())
                     .arg(QLatin1String(firstReason)));
    }
    if (changed) {
        // The series changed behind an unchanged pointer, so the revision is what makes this state
        // differ from a copy taken earlier.
        ++m_state.liveRevision;
        liveChanged();
    }
}

void MeasurementChartBloc::environmentalUpdateData(const Json& telemetry)
{
    if (m_closed || !telemetry.is_object()) {
        return;
    }
    auto record = telemetry.find("DeviceEnvStatus");
    if (record == telemetry.end() || !record->is_object()) {
        return;
    }
    std::int64_t ts = 0;
    if (readTimestamp(*record, ts)) {
        return;
    }
    // The window is measured from the clock, not from the newest record: 12 hours are 43,200,000
    // ms.
    const std::int64_t oldest
        = m_clock() - std::chrono::duration_cast<std::chrono::milliseconds>(kEnvironmentWindow).count();
    // Old records go even when the new one turns out too old to keep, in which case their removal
    // alone is still published. With nothing removed and nothing added, no frame is started.
    const qsizetype removed
        = m_state.envChartData.removeIf([oldest](const ChartRecord& r) { return r.timestamp < oldest; });
    if (ts >= oldest) {
        m_state.envChartData.append(ChartRecord {ts, JsonValue(*record)});
    } else if (removed == 0) {
        return;
    }
    liveChanged();
}

QCoro::Task<> MeasurementChartBloc::updateChartQuery(ChartQueryData1 query, QString deviceId)
{
    return endingQuietly(m_calls.run([&] { return updateChartQueryInScope(std::move(query), std::move(deviceId)); }));
}

QCoro::Task<> MeasurementChartBloc::updateChartQueryInScope(ChartQueryData1 query, QString deviceId)
{
    if (m_closed) {
        co_return;
    }
    // Counted for realtime queries too, so switching to realtime also invalidates a load still
    // running.
    const quint64 generation = ++m_queryGeneration;
    MeasurementChartState state = m_state;
    state.chartQuery = query;
    state.historyData.clear();
    // Published before the load starts, so rows of the previous query are not shown under the new
    // one. If the load fails, the history stays empty.
    publish(std::move(state));
    if (query.isRealtime) {
        co_return;
    }

    // The holder may be destroyed while the load is suspended; this pointer then turns null.
    QPointer<MeasurementChartBloc> self(this);
    const std::int64_t start = query.startTime.toMSecsSinceEpoch();
    const std::int64_t end = query.endTime.toMSecsSinceEpoch();
    QList<ChartRecord> rows;
    std::exception_ptr failure;
    try {
        if (query.chartType == MeasurementType::displacement) {
            // The call is made on a copy in the coroutine frame, which lasts across the wait,
            // rather than on a member of a holder that may be gone by then.
            TelemetryRepository telemetry = m_telemetry;
            QCoro::Task<QList<DisplacementRow>> load = telemetry.queryTargetDisplacement(
                deviceId, start, end, query.filterMethod, query.groupTime, query.maxDataCount, query.targetId);
            const QList<DisplacementRow> found = co_await std::move(load);
            rows.reserve(found.size());
            for (const DisplacementRow& row : found) {
                rows.append(recordOf(row));
            }
        } else {
            EnvstatusRepository environment = m_environment;
            QCoro::Task<QList<EnvstatusRow>> load
                = environment.query(deviceId, start, end, query.filterMethod, query.groupTime, query.maxDataCount);
            const QList<EnvstatusRow> found = co_await std::move(load);
            rows.reserve(found.size());
            for (const EnvstatusRow& row : found) {
                rows.append(recordOf(row));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("加载历史数据错误: ") + deviceCallErrorText(failure));
        co_return;
    }
    // `self` must be tested first, because the other two are members of the holder. If query 4
    // ends after query 5 was set, 4 differs from 5 and its rows are dropped.
    if (!self || m_closed || generation != m_queryGeneration) {
        co_return;
    }
    const qsizetype count = rows.size();
    // Copied afresh after the wait: the copy made before it would bring back old environment
    // records and an old revision.
    MeasurementChartState loaded = m_state;
    loaded.historyData = std::move(rows);
    publish(std::move(loaded));
    debugLog(QStringLiteral("加载历史数据完成，数据量: %1").arg(count));
}

void MeasurementChartBloc::clearChartData()
{
    if (m_closed || m_live->isEmpty()) {
        return;
    }
    m_live->clear();
    ++m_state.liveRevision;
    // Not publish(): m_state is already changed in place, so it would compare equal to itself and
    // no signal would go out.
    publishCurrent();
}

void MeasurementChartBloc::clearEnvChartData()
{
    if (m_closed || m_state.envChartData.isEmpty()) {
        return;
    }
    m_state.envChartData = {};
    publishCurrent();
}
