#pragma once

#include "core/json.h"
#include "platform/asset.h"
#include "platform/nop_service.h"
#include "platform/project_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace brenmor_client {
class TbClientService;
}

// What the project editor holds between loading and saving: the texts of the form, the
// monitoring type, the floor plans and the chosen department.
struct ProjectForm {
    QString name;
    QString code;
    QString location;
    QString description;
    QString manager;
    QString managerPhone;
    // One of the thirteen codes, or a stored text that is none of them (kept as it is).
    std::optional<QString> monitoringType;
    std::vector<brenmor_client::FloorPlan> floorPlans;
    std::optional<QString> departmentId;
    std::optional<QString> departmentName;
};

// The first check a form fails (after trimming): name, then code, then type.
enum class ProjectFormProblem { noName, noCode, noType };
std::optional<ProjectFormProblem> checkProjectForm(const ProjectForm& form);

// The largest floor-plan picture that is uploaded (1 MiB exactly is taken).
inline constexpr qint64 kMaxFloorPlanBytes = 1048576;

// The body of a multipart form with one file field; quotes and line breaks of the file
// name are replaced so that they cannot end the part's header.
QByteArray multipartFileBody(const QByteArray& boundary, const QByteArray& field, const QString& fileName,
    const QByteArray& contentType, const QByteArray& bytes);
// The floor plan made from an upload's reply: "floor-plan-" + "createdTime", the name
// field's text (untrimmed) + "平面图", "平面图", the picture's id, link and size, 100, "米",
// 1. A reply without "createdTime", the "id" object or the "descriptor" object, or whose
// width or height is there but not an integer, fails (JsonReadError).
brenmor_client::FloorPlan floorPlanFromUpload(const Json& reply, const QString& nameField);

// Loads and saves one project for the editor.
//  - load(): waits for the current user; a new project gets a generated "mp-" name; an
//    existing one reads its asset (none: `missing`) and the project; for platform
//    administrators then the owner department and the department list (a failure there
//    is `departmentsFailed` with the project data kept).
//  - save(): the checked form; the asset is saved when it is new or its label changed
//    (a created asset is kept, so that a retry writes to it), then the seven
//    server-scope attributes in one request (refused: `refused`), then, for platform
//    administrators, the department when the choice differs from the one loaded.
class ProjectEditor {
public:
    ProjectEditor(brenmor_client::TbClientService& login, std::optional<brenmor_client::AssetId> id);

    struct Loaded {
        enum class Outcome { loaded, missing, departmentsFailed };
        Outcome outcome = Outcome::loaded;
        ProjectForm form;
        std::vector<brenmor_client::NopDepartment> departments;
        QString departmentsError;
    };
    // Failures other than the department ones raise.
    QCoro::Task<Loaded> load();

    struct Saved {
        enum class Outcome { saved, refused };
        Outcome outcome = Outcome::saved;
    };
    // Failures of the asset save and the department raise.
    QCoro::Task<Saved> save(ProjectForm form);

    bool isNew() const { return !m_asset.id.has_value(); }
    const brenmor_client::Asset& asset() const { return m_asset; }
    bool canAssignCustomer() const;

    // Uploads a picture file's bytes as the project's floor plan (see floorPlanFromUpload).
    QCoro::Task<brenmor_client::FloorPlan> uploadFloorPlan(QString fileName, QByteArray bytes, QString nameField);

private:
    brenmor_client::TbClientService& m_login;
    std::optional<brenmor_client::AssetId> m_id;
    brenmor_client::Asset m_asset;
    std::optional<QString> m_loadedDepartmentId;
};
