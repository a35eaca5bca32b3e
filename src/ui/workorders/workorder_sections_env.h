#pragma once

// What the reference, events and actions sections of the work-order detail page need
// from the rest of the client. The product's is productWorkorderSectionsEnv(); a test
// passes its own (device, file and sheet handling recorded or scripted).

#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace brenmor_client {
class ThingsboardClient;
struct AlarmInfo;
struct ProjectInfo;
} // namespace brenmor_client

struct WorkorderSectionsEnv {
    // The platform client the work-order, asset, device, attribute and relation services
    // come from.
    brenmor_client::ThingsboardClient* client = nullptr;

    // A page over the current one.
    std::function<void(QWidget*)> push;

    // Opening a platform device's page: saving the local row (its own id, the platform
    // id, a name; a name already stored is kept), pointing the device client at the
    // platform device, pushing the device page.
    std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)> saveDevice;
    std::function<void(QString entityId)> setPlatformEntityId;
    std::function<void(QString deviceId)> openDevicePage;

    // Pages and widgets of other areas: a project's page, a project's point data page
    // with points selected, and an alarm's card without actions (inline, no margin).
    // An empty entry, or one that gives no page, opens nothing (the card: none).
    std::function<QWidget*(const brenmor_client::ProjectInfo& project)> projectPage;
    std::function<QWidget*(const brenmor_client::ProjectInfo& project, QStringList pointIds)> pointPage;
    std::function<QWidget*(const brenmor_client::AlarmInfo& alarm, QWidget* parent)> alarmCard;

    // The reference selector sheets: the entity type of a relation ("PROJECT", "POINT",
    // "ALARM", "DEVICE"), and one entity of a type (within a project for points and
    // alarms), leaving out the excluded ids. None when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseEntityType;
    std::function<QCoro::Task<std::optional<WorkorderRefSelection>>(
        QWidget* parent, QString entityType, std::optional<QString> projectId, QStringList excludedIds)>
        chooseRef;

    // The attachment picker (shows its own warnings; none when cancelled or refused).
    std::function<QCoro::Task<std::optional<brenmor_client::WorkorderAttachmentRequest>>(QWidget* parent)>
        pickAttachment;

    // Downloaded attachments: the save folder, opening a file with the default
    // application, and showing a file selected in its folder.
    std::function<QString()> saveDirectory;
    std::function<bool(QString path)> openFile;
    std::function<void(QString path)> revealFile;

    // The time downloaded files without a name are named by (milliseconds).
    std::function<qint64()> nowMs;
};
using WorkorderSectionsEnvPtr = std::shared_ptr<const WorkorderSectionsEnv>;

// The product's (made at each call, so it holds the current platform client): the
// platform client, the router, the local device table and
// device client, the documents folder, the system's file handling, the other areas'
// pages by their routes and the work-order sheets and attachment picker.
WorkorderSectionsEnvPtr productWorkorderSectionsEnv();
