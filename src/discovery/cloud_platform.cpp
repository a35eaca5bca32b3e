/*
 * Lists the platform's devices at intervals and publishes those with a device id as one list.
 * Timer ticks lead to runDiscovery, which skips the tick while a run is busy, the source is
 * stopped or nobody is signed in. loadCloudDevices then pages through an entity query, asks active
 * devices that lack a stored id for it over two-way RPC, and hands the result to publish. The
 * source can be stopped, restarted or destroyed during any network wait, so m_started, m_starts
 * and m_runs tell a resumed run whether it is still current.
 */
#include "discovery/cloud_platform.h"

#include "core/json_read.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "model/device_spec.h"
#include "platform/entity_query_service.h"
#include "platform/http_pipeline.h"
#include "platform/request_options.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "platform/value_helpers.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

using brenmor_client::EntityData;
using brenmor_client::EntityKey;
using brenmor_client::EntityKeyType;

// One run: the source it belongs to and the start it began in.
struct CloudPlatform::Run {
    // Turns null when the source is destroyed, so a run that resumes after a wait must test it
    // before each use.
    QPointer<CloudPlatform> self;
    // Copy of m_starts taken when the run begins. m_started alone would not do: after start, stop,
    // start it is true again, but m_starts is 2 while the old run still holds 1, so that run ends.
    quint64 start = 0;

    // False once the source was stopped (or started anew) or is gone.
    bool stillStarted() const { return self && self->m_started && self->m_starts == start; }
    // Null when either the source or the login service is gone; fetch it anew after each wait
    // instead of keeping the pointer.
    brenmor_client::TbClientService* login() const { return self ? self->m_login.data() : nullptr; }
};

namespace {

brenmor_client::EntityDataQuery deviceQuery()
{
    brenmor_client::EntityDataQuery query;
    query.entityFilter = std::make_shared<brenmor_client::EntityTypeFilter>(brenmor_client::EntityType::DEVICE);
    query.pageLink.pageSize = CloudPlatform::kPageSize;
    query.pageLink.page = 0;
    // The type is a field of the entity itself, the four keys below are attributes.
    // loadCloudDevices reads each value under the same kind and name, so the two places must
    // change together.
    query.entityFields = std::vector<EntityKey> {{EntityKeyType::ENTITY_FIELD, QStringLiteral("type")}};
    query.latestValues = std::vector<EntityKey> {
        {EntityKeyType::ATTRIBUTE, QStringLiteral("deviceId")},
        {EntityKeyType::ATTRIBUTE, QStringLiteral("model")},
        {EntityKeyType::ATTRIBUTE, QStringLiteral("deviceName")},
        {EntityKeyType::ATTRIBUTE, QStringLiteral("active")},
    };
    return query;
}

void logPageFailure(std::exception_ptr failure)
{
    const QString line = QStringLiteral("请求设备列表失败:") + brenmor_client::failureText(failure);
    try {
        // Rethrowing is the way to learn the type held by the exception_ptr. Platform errors with
        // the code general go to the trace log; every other failure falls through to the debug
        // log.
        std::rethrow_exception(failure);
    } catch (const brenmor_client::ThingsboardError& e) {
        if (e.errorCode == brenmor_client::ThingsBoardErrorCode::general) {
            traceLog(line);
            return;
        }
    } catch (...) {
    }
    debugLog(line);
}

bool isBlank(const std::optional<QString>& text)
{
    // Missing and empty count alike, because the platform may report an unset attribute as an
    // empty text.
    return !text || text->isEmpty();
}

QByteArray attributeRequest()
{
    // Builds {"method":"getAttribute","params":{"keys":["deviceId","model","deviceName"]}};
    // readDeviceAnswer looks for the same three keys in the reply.
    Json keys = Json::array({"deviceId", "model", "deviceName"});
    Json params = Json::object();
    params["keys"] = std::move(keys);
    Json body = Json::object();
    body["method"] = "getAttribute";
    body["params"] = std::move(params);
    return dumpJsonBytes(body);
}

// What a device told through the platform about itself.
struct DeviceAnswer {
    std::optional<QString> deviceId;
    std::optional<QString> model;
    std::optional<QString> name;
};

DeviceAnswer readDeviceAnswer(const Json& reply)
{
    // The values are expected under data.client of the reply. An exception raised here ends in the
    // caller's catch, which leaves out that one device.
    const JsonObjectReader client = JsonObjectReader(reply, "reply").requireChild("data").requireChild("client");
    return DeviceAnswer {client.string("deviceId"), client.string("model"), client.string("deviceName")};
}

} // namespace

CloudPlatform::CloudPlatform(brenmor_client::TbClientService& login, Options options, QObject* parent)
    : DiscoveryService(parent)
    , m_login(&login)
    , m_options(options)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CloudPlatform::onTick);
}

QCoro::Task<> CloudPlatform::start()
{
    m_started = true;
    ++m_starts;
    // This shot is not cancelled by stop; if it fires afterwards, the m_started test in
    // runDiscovery makes it do nothing.
    QTimer::singleShot(m_options.firstRunDelay, this, &CloudPlatform::onTick);
    m_timer.start(m_options.period);
    co_return;
}

QCoro::Task<> CloudPlatform::stop()
{
    m_timer.stop();
    // Frees the flag although a run may still be waiting for the network, so that a new start need
    // not wait for the old run to end.
    m_busy = false;
    m_started = false;
    co_return;
}

void CloudPlatform::onTick()
{
    runDiscovery(QPointer<CloudPlatform>(this));
}

QCoro::Task<> CloudPlatform::runDiscovery(QPointer<CloudPlatform> self)
{
    // The null test must come first, as the others read through self. A tick refused here is
    // dropped, not queued; the next period tries again.
    if (!self || self->m_busy || !self->m_started || !self->m_login || !self->m_login->authenticated()) {
        co_return;
    }
    self->m_busy = true;
    const quint64 runNumber = ++self->m_runs;
    auto run = std::make_shared<Run>(Run {self, self->m_starts});
    try {
        co_await loadCloudDevices(run);
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("CloudPlatform._runDiscovery: ") + QString::fromUtf8(e.what()));
    }
    // Only the latest run may clear the flag. If run 1 is still waiting when stop, start and a new
    // tick begin run 2, m_runs is 2 and run 1 leaves the flag to run 2.
    if (self && self->m_runs == runNumber) {
        self->m_busy = false;
    }
}

QCoro::Task<> CloudPlatform::loadCloudDevices(std::shared_ptr<Run> run)
{
    debugLog(QStringLiteral("loadCloudDevices-start"));

    std::vector<EntityData> entities;
    brenmor_client::EntityDataQuery query = deviceQuery();
    while (true) {
        // Tested before each request, since the previous page's wait may have outlasted the source
        // or the login.
        if (!run->stillStarted() || !run->login()) {
            co_return;
        }
        try {
            auto pageTask = run->login()->client().getEntityQueryService().findEntityDataByQuery(query);
            const brenmor_client::PageData<EntityData> page = co_await std::move(pageTask);
            entities.insert(entities.end(), page.data.begin(), page.data.end());
            if (!page.hasNext) {
                break;
            }
        } catch (...) {
            logPageFailure(std::current_exception());
            break; // the entities fetched so far are still used
        }
        query.pageLink = query.pageLink.nextPageLink();
    }

    QList<DiscoveredDevice> kept;
    for (const EntityData& entity : entities) {
        if (!run->stillStarted() || !run->login()) {
            co_return;
        }
        const QString entityId = entity.entityId.id();
        std::optional<QString> deviceId = entity.latestValue(QStringLiteral("deviceId"), EntityKeyType::ATTRIBUTE);
        const std::optional<QString> type = entity.field(QStringLiteral("type"));
        std::optional<QString> name = entity.latestValue(QStringLiteral("deviceName"), EntityKeyType::ATTRIBUTE);
        const std::optional<QString> active = entity.latestValue(QStringLiteral("active"), EntityKeyType::ATTRIBUTE);
        // A type that is a known model wins over the model attribute; any other type falls back to
        // the attribute, which may be missing or empty.
        std::optional<QString> model = type && DeviceSpec::isKnownModel(*type)
            ? type
            : entity.latestValue(QStringLiteral("model"), EntityKeyType::ATTRIBUTE);

        // Only a device reported as active is asked; a missing active value compares unequal to
        // "true". An inactive device without an id is left out of the list. The calls run one
        // after another, so each adds its wait to the run.
        if (isBlank(deviceId) && active == QStringLiteral("true")) {
            try {
                const QString path = QStringLiteral("/api/rpc/twoway/") + brenmor_client::encodePathSegment(entityId);
                auto call = run->login()->client().post(path, attributeRequest(), brenmor_client::defaultHttpOptions());
                const brenmor_client::HttpResponse response = co_await std::move(call);
                const Json* data = response.jsonBody();
                traceLog(QStringLiteral("loadCloudDevices-getAttribute:")
                    + (data ? toQString(dumpJson(maskSecrets(*data))) : maskSecretsInText(response.text)));
                // Caught by the handler below, so a reply that is not JSON costs only this device,
                // not the run.
                if (!data) {
                    throw std::runtime_error("the device's reply is not JSON");
                }
                const DeviceAnswer answer = readDeviceAnswer(*data);
                deviceId = answer.deviceId;
                // The platform reports a missing attribute as an empty value.
                if (isBlank(model)) {
                    model = answer.model;
                }
                if (isBlank(name)) {
                    name = answer.name;
                }
            } catch (...) {
                traceLog(QStringLiteral("loadCloudDevices-查询deviceId失败,device-uuid:") + entityId);
                traceLog(QStringLiteral("loadCloudDevices-查询deviceId失败,err:")
                    + brenmor_client::failureText(std::current_exception()));
                continue;
            }
        }
        // Tested again because the device itself may have answered without an id.
        if (!isBlank(deviceId)) {
            traceLog(QStringLiteral("loadCloudDevices-getAttribute-result:") + *deviceId + QLatin1Char(',')
                + model.value_or(QString()));
            DiscoveredDevice device;
            device.id = *deviceId;
            device.name = name;
            device.model = model;
            device.entityUuid = entityId;
            kept.append(device);
        }
    }

    // The last RPC may have outlasted the source; this test also guarantees that run->self is not
    // null for publish.
    if (!run->stillStarted()) {
        co_return;
    }
    run->self->publish(kept);
    debugLog(QStringLiteral("loadCloudDevices-done-count:") + QString::number(kept.size()));
}
