#pragma once

#include "platform/entity_id.h"
#include "platform/sys_dict_option.h"
#include "ui/projects/logic/floor_plan_geometry.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

namespace brenmor_client {
class EntityQueryService;
class ThingsboardClient;
} // namespace brenmor_client

// The device binding's rules: the device types offered, the devices of a type, the
// loads that overtake one another, and the bind itself.

// The device types of every option of the dictionary "monitoring-metric", enabled or
// not, each once, in text order.
QStringList bindDeviceTypes(const brenmor_client::SysDictionaries& dictionaries);

// One device that can be bound.
struct BindChoice {
    QString entityId;
    QString name;

    bool operator==(const BindChoice&) const = default;
};

// The devices of one type: pages of 50 sorted by name, while the platform says there
// are more; devices without a name are left out. `stillWanted` is asked before each
// further page (false: stop with what was read).
QCoro::Task<std::vector<BindChoice>> loadBindChoices(
    brenmor_client::EntityQueryService* service, QString type, std::function<bool()> stillWanted);

// The device loads of the page: each choice of a type starts one; only the latest applies
// its list and ends the loading state, so an older type's list never replaces a newer's.
class BindLoads {
public:
    quint64 begin(const QString& type)
    {
        m_type = type;
        return ++m_generation;
    }
    bool isLatest(quint64 generation) const { return generation == m_generation; }
    const QString& type() const { return m_type; }

private:
    QString m_type;
    quint64 m_generation = 0;
};

// Binds a device to a project: the relation "Contains" from the project to the device,
// then the device's server-scope "floorPlanMarker". False when the platform refused the
// attribute (the relation stays written); other failures raise.
QCoro::Task<bool> bindDeviceToProject(brenmor_client::ThingsboardClient* client, brenmor_client::AssetId project,
    brenmor_client::DeviceId device, MarkPosition at);
