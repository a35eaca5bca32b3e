/*
 * Wires the work-order sections to the application's own sheets and attachment picker, so that the
 * sections reach them only through the functions of the environment.
 */
#include "ui/workorders/workorder_sections_env.h"

#include <QWidget>

// The sheets and the attachment picker of the work-order area.
#include "ui/workorders/workorder_attachment_picker.h"
#include "ui/workorders/workorder_pickers.h"

namespace {

QCoro::Task<std::optional<brenmor_client::WorkorderAttachmentRequest>> pickAttachmentRequest(QWidget* parent)
{
    QCoro::Task<std::optional<WorkorderAttachmentDraft>> picking = pickWorkorderAttachment(parent);
    const std::optional<WorkorderAttachmentDraft> draft = co_await std::move(picking);
    // No draft means no request, so the caller sees the same empty result as from the picker.
    if (!draft) {
        co_return std::nullopt;
    }
    co_return draft->toRequest();
}

} // namespace

WorkorderSectionsEnvPtr productWorkorderSectionsEnv(const PageContextPtr& context)
{
    auto e = std::make_shared<WorkorderSectionsEnv>();
    e->context = context;
    e->chooseEntityType = [](QWidget* parent) { return chooseWorkorderEntityType(parent); };
    // The context is captured by value for use after this function returns, and its platform
    // client is fetched at each opening of the sheet.
    e->chooseRef = [context](QWidget* parent, QString type, std::optional<QString> projectId, QStringList excluded) {
        return selectWorkorderRef(parent, workorderRefLoaderFor(context->platform()), std::move(type),
            std::move(projectId), std::move(excluded));
    };
    e->pickAttachment = pickAttachmentRequest;
    return e;
}
