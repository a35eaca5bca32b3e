/*
 * Checks, loads and saves the editor's form for one project and turns an uploaded picture into a
 * floor plan. ProjectEditor keeps the asset, its id and the department last loaded or assigned
 * between calls; load() fills them, and save() compares the form with them to decide which
 * requests are needed. save() goes from asset to attributes to department, because the later steps
 * need the asset's id. An upload builds a multipart body, posts it and reads the reply into a
 * FloorPlan, which is returned to the caller and not stored in the editor.
 */
#include "ui/projects/logic/project_editor_model.h"

#include "app/l10n/platform_error_text.h"
#include "core/short_id.h"
#include "model/platform_labels.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/http_types.h"
#include "platform/request_options.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"

#include <QFileInfo>
#include <QUuid>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

std::optional<ProjectFormProblem> checkProjectForm(const ProjectForm& form)
{
    if (form.name.trimmed().isEmpty()) {
        return ProjectFormProblem::noName;
    }
    if (form.code.trimmed().isEmpty()) {
        return ProjectFormProblem::noCode;
    }
    // A type that was never chosen and one made of blanks count as the same problem.
    if (!form.monitoringType || form.monitoringType->trimmed().isEmpty()) {
        return ProjectFormProblem::noType;
    }
    return std::nullopt;
}

// Lays out one part: delimiter, two header lines, an empty line, the raw bytes and the closing
// delimiter. The boundary must not occur in `bytes`, or the receiver would end the file there;
// `field` and `contentType` are written as given, so they must already be fit for a header.
QByteArray multipartFileBody(const QByteArray& boundary, const QByteArray& field, const QString& fileName,
    const QByteArray& contentType, const QByteArray& bytes)
{
    QString safeName = fileName;
    for (QChar& c : safeName) {
        // Other_Control includes carriage return, line feed and tab. A name such as a"b.png
        // becomes a_b.png; other characters stay and are sent as UTF-8.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            c = QLatin1Char('_');
        }
    }
    QByteArray body;
    body.reserve(bytes.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + safeName.toUtf8() + "\"\r\n";
    body += "Content-Type: " + contentType + "\r\n\r\n";
    body += bytes;
    // The line break before the delimiter belongs to the delimiter, not to the file, so the bytes
    // arrive unchanged. The two dashes after the boundary mark the end of the form.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

namespace {

// Absent and null both give no value, while any other non-integer throws with the full path, such
// as image.descriptor.width. A number written as 3.0 is a float to the JSON library and throws
// too.
std::optional<std::int64_t> integerAt(const Json& object, const char* key, const std::string& path)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw JsonReadError(path + "." + key, "not an integer");
    }
    return it->get<std::int64_t>();
}

// More lenient than integerAt(): a value of the wrong type is treated as absent instead of
// raising.
std::optional<QString> textAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// Judges by the last suffix, not by the bytes, and ignores case: Plan.JPG gives image/jpeg, while
// plan.png.bak falls through to the general binary type.
QByteArray contentTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "image/png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "image/jpeg";
    }
    return "application/octet-stream";
}

const char* const kPlanText = "平面图";

} // namespace

FloorPlan floorPlanFromUpload(const Json& reply, const QString& nameField)
{
    if (!reply.is_object()) {
        throw JsonReadError("image", "not an object");
    }
    // integerAt() raises for a wrong type itself, so what is left to catch here is a missing or
    // null value.
    const std::optional<std::int64_t> created = integerAt(reply, "createdTime", "image");
    if (!created) {
        throw JsonReadError("image.createdTime", "missing");
    }
    const auto id = reply.find("id");
    if (id == reply.end() || !id->is_object()) {
        throw JsonReadError("image.id", "missing");
    }
    const auto descriptor = reply.find("descriptor");
    if (descriptor == reply.end() || !descriptor->is_object()) {
        throw JsonReadError("image.descriptor", "missing");
    }
    FloorPlan plan;
    plan.id = QStringLiteral("floor-plan-") + QString::number(*created);
    plan.name = nameField + QString::fromUtf8(kPlanText);
    plan.floorLevel = QString::fromUtf8(kPlanText);
    // Only the enclosing objects are required. Without a text id, link or size the plan is still
    // made, with those fields empty.
    plan.imageResourceId = textAt(*id, "id");
    plan.publicLink = textAt(reply, "publicLink");
    plan.imageWidth = integerAt(*descriptor, "width", "image.descriptor");
    plan.imageHeight = integerAt(*descriptor, "height", "image.descriptor");
    plan.scale = 100;
    plan.unit = QStringLiteral("米");
    plan.displayOrder = 1;
    return plan;
}

ProjectEditor::ProjectEditor(TbClientService& login, std::optional<AssetId> id)
    : m_login(login)
    , m_id(std::move(id))
{
    // Matters for a new project, whose asset is created with this type; load() replaces the whole
    // asset when one is stored.
    m_asset.type = QStringLiteral("MonitoringProject");
}

bool ProjectEditor::canAssignCustomer() const
{
    return m_login.isPlatformAdmin();
}

QCoro::Task<ProjectEditor::Loaded> ProjectEditor::load()
{
    // Comes first so that the administrator check further down is answered for the synced user.
    co_await m_login.syncCurrentUser();
    Loaded loaded;
    ThingsboardClient& client = m_login.client();
    // An empty id counts as no id. m_asset.id stays unset here, which keeps isNew() true and makes
    // save() create the asset.
    if (!m_id || m_id->id().isEmpty()) {
        m_asset.name = generateShortId(ShortIdType::project);
    } else {
        const std::optional<Asset> asset = co_await client.getAssetService().getAsset(m_id->id());
        if (!asset) {
            loaded.outcome = Loaded::Outcome::missing;
            co_return loaded;
        }
        m_asset = *asset;
        const ProjectInfo project = co_await ProjectInfo::queryById(client, *m_id);
        ProjectForm& f = loaded.form;
        f.name = project.name;
        f.code = project.projectCode.value_or(QString());
        f.location = project.location.value_or(QString());
        f.description = project.description.value_or(QString());
        f.manager = project.manager.value_or(QString());
        f.managerPhone = project.managerPhone.value_or(QString());
        f.monitoringType = monitoringTypeCodeFromStoredValue(project.monitoringType);
        f.floorPlans = project.floorPlans.value_or(std::vector<FloorPlan> {});
    }
    if (!canAssignCustomer()) {
        co_return loaded;
    }
    try {
        std::optional<NopDepartment> owner;
        if (m_asset.id) {
            owner = co_await client.getNopService().getEntityOwnerDepartment(*m_asset.id);
        }
        loaded.departments = co_await client.getNopService().getDepartments();
        // The owner is taken over only after both requests succeeded. If the department list
        // fails, neither the form nor m_loadedDepartmentId names a department.
        if (owner) {
            loaded.form.departmentId = owner->id;
            loaded.form.departmentName = owner->name;
            m_loadedDepartmentId = owner->id;
        }
    } catch (...) {
        loaded.outcome = Loaded::Outcome::departmentsFailed;
        loaded.departmentsError = platformErrorText(std::current_exception());
    }
    co_return loaded;
}

QCoro::Task<ProjectEditor::Saved> ProjectEditor::save(ProjectForm form)
{
    ThingsboardClient& client = m_login.client();
    const QString name = form.name.trimmed();
    // The trimmed name is compared, so adding blanks around an unchanged label sends no asset
    // request.
    if (!m_asset.id || m_asset.label.value_or(QString()) != name) {
        // Works on a copy: if the request raises, m_asset still describes what was last loaded or
        // saved.
        Asset changed = m_asset;
        changed.label = name;
        if (m_id && !m_id->id().isEmpty()) {
            changed.id = m_id;
        }
        m_asset = co_await client.getAssetService().saveAsset(changed);
        m_id = m_asset.id;
    }
    Json plans = Json::array();
    for (const FloorPlan& plan : form.floorPlans) {
        plans.push_back(plan.toJson());
    }
    Json values = Json::object();
    // All fields are written each time, empty ones as empty text, so clearing a field in the form
    // also overwrites the stored value. An empty plan list is written as an empty array.
    values["monitoringType"] = toStdString(form.monitoringType.value_or(QString()).trimmed());
    values["projectCode"] = toStdString(form.code.trimmed());
    values["location"] = toStdString(form.location.trimmed());
    values["floorPlans"] = std::move(plans);
    values["manager"] = toStdString(form.manager.trimmed());
    values["managerPhone"] = toStdString(form.managerPhone.trimmed());
    values["description"] = toStdString(form.description.trimmed());
    const bool written = co_await client.getAttributeService().saveEntityAttributesV2(
        *m_asset.id, QStringLiteral("SERVER_SCOPE"), std::move(values));
    if (!written) {
        co_return Saved {Saved::Outcome::refused};
    }
    // Having no department in the form skips this step; it does not remove an owner. When none was
    // loaded, any chosen department counts as a change.
    if (canAssignCustomer() && form.departmentId && form.departmentId != m_loadedDepartmentId) {
        const QStringList ids {m_asset.id->id()};
        QCoro::Task<> assigning
            = client.getNopService().assignEntitiesToDepartment(ids, EntityType::ASSET, *form.departmentId);
        co_await std::move(assigning);
        // Remembered only after the assignment succeeded, so a failed one is tried again on the
        // next save and a finished one is not repeated.
        m_loadedDepartmentId = form.departmentId;
    }
    co_return Saved {};
}

QCoro::Task<FloorPlan> ProjectEditor::uploadFloorPlan(QString fileName, QByteArray bytes, QString nameField)
{
    // Six fixed characters and 32 hex digits, new for each upload, which makes a clash with the
    // picture's bytes very unlikely. The header and the body must carry the same value.
    const QByteArray boundary = "----wy" + QUuid::createUuid().toByteArray(QUuid::Id128);
    RequestOptions options;
    options.headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    const HttpResponse response = co_await m_login.client().post(QStringLiteral("/api/image"),
        multipartFileBody(boundary, "file", QFileInfo(fileName).fileName(), contentTypeFor(fileName), bytes), options);
    co_return floorPlanFromUpload(requireJsonBody(response, "image"), nameField);
}
