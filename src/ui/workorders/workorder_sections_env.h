#pragma once

// What the reference, events and actions sections of the work-order detail page are
// built with: the page context, and the area's own sheets and attachment picker. The
// product's is productWorkorderSectionsEnv(); a test passes its own (device, file and
// sheet handling recorded or scripted).

#include "app/pages/page_context.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct WorkorderSectionsEnv {
    // The platform client the work-order, asset, device, attribute and relation services
    // come from, pushing a page, opening a platform device's page, the other areas'
    // pages by route (a project's page, its point data page, an alarm's card without
    // actions), the files and the clock.
    PageContextPtr context;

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
};
using WorkorderSectionsEnvPtr = std::shared_ptr<const WorkorderSectionsEnv>;

// The product's: the page context, the work-order sheets over its platform client and
// the attachment picker.
WorkorderSectionsEnvPtr productWorkorderSectionsEnv(const PageContextPtr& context);
