#include "ui/workorders/workorder_references_section.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "core/async/detached.h"
#include "core/log.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_toast.h"
#include "platform/project_info.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_detail_rules.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/logic/workorder_references.h"
#include "ui/workorders/workorder_section_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace brenmor_client;
using workordersections::ClickFrame;
using workordersections::ElidedLabel;

namespace {

const QString kAssignee = QStringLiteral("ASSIGNEE");
const QString kCollaborator = QStringLiteral("COLLABORATOR");
const QString kRelated = QStringLiteral("RELATED");
const QString kUser = QStringLiteral("USER");

// Opening a point whose project cannot be found.
struct NoRelatedProject : std::runtime_error {
    NoRelatedProject()
        : std::runtime_error("no related project")
    {
    }
};

QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kitColor(KitColor::hintText));
    label->setPalette(p);
    return label;
}

} // namespace

WorkorderReferencesSection::WorkorderReferencesSection(
    WorkorderSectionsEnvPtr env, WorkorderView detail, WorkorderRights rights, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("workorderReferences"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setDetail(std::move(detail), rights);
    AppLocalizer::bind(this, [this] {
        // An alarm's line (its severity) was worded in the language of its loading.
        for (WorkorderRefSelection& display : m_displays) {
            if (display.entityType == QLatin1String("ALARM")) {
                if (const auto alarm = workorderRelatedAlarmById(display.id, m_detail)) {
                    display.subtitle = workorderAlarmSubtitle(AppL10n::current(), *alarm);
                }
            }
        }
        rebuild();
    });
}

WorkorderReferencesSection::~WorkorderReferencesSection() = default;

void WorkorderReferencesSection::setDetail(WorkorderView detail, WorkorderRights rights)
{
    // The same detail again (new rights only): its titles are loaded or on their way.
    const bool sameDetail = m_generation > 0 && detail == m_detail;
    m_detail = std::move(detail);
    m_rights = rights;
    if (m_expandedAlarmId && !workorderRelatedAlarmById(*m_expandedAlarmId, m_detail)) {
        m_expandedAlarmId.reset();
    }
    if (!sameDetail) {
        const int generation = ++m_generation;
        m_displaysLoaded = false;
        m_calls.run([&] {
            runInBackground(loadDisplays(generation, m_detail), QStringLiteral("Work-order reference titles"));
        });
    }
    rebuild();
}

QCoro::Task<> WorkorderReferencesSection::loadDisplays(int generation, WorkorderView detail)
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    WorkorderDisplayMap displays;
    if (env->context->platformClient()) {
        QCoro::Task<WorkorderDisplayMap> loading
            = loadRelatedRefDisplays(*env->context->platformClient(), AppL10n::current(), detail);
        displays = co_await std::move(loading);
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    m_displays = std::move(displays);
    m_displaysLoaded = true;
    rebuild();
    emit displaysChanged();
}

std::optional<WorkorderRefSelection> WorkorderReferencesSection::relatedRefToSelection(
    const WorkorderEntityRef& ref) const
{
    return workorderRefSelectionFrom(ref.entityId.trimmed(), ref.entityType,
        entityDisplayTitle(ref.entityType, ref.entityId), entityDisplaySubtitle(ref.entityType, ref.entityId));
}

QString WorkorderReferencesSection::entityDisplayTitle(const QString& entityType, const QString& entityId) const
{
    return workorderEntityDisplayTitle(workorderUsersById(m_detail), m_displays, entityType, entityId);
}

QString WorkorderReferencesSection::entityDisplaySubtitle(const QString& entityType, const QString& entityId) const
{
    return workorderEntityDisplaySubtitle(workorderUsersById(m_detail), m_displays, entityType, entityId);
}

QStringList WorkorderReferencesSection::relatedEntityIds(const QString& entityType) const
{
    return workorderRefIds(m_detail, kRelated, entityType);
}

QString WorkorderReferencesSection::creatorId() const
{
    return workorderCreatorId(m_detail);
}

// ---------------------------------------------------------------------------------------
// Building

void WorkorderReferencesSection::rebuild()
{
    if (m_body) {
        // Deleted later: the tap that asked for the rebuild may come from inside it.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildSection(kAssignee));
    column->addWidget(new KitDivider(Qt::Horizontal, m_body));
    column->addWidget(buildSection(kRelated));
    column->addWidget(new KitDivider(Qt::Horizontal, m_body));
    column->addWidget(buildSection(kCollaborator));
    m_layout->addWidget(m_body);
}

QWidget* WorkorderReferencesSection::buildSection(const QString& role)
{
    const AppL10n& t = AppL10n::current();
    std::vector<WorkorderEntityRef> refs;
    for (const WorkorderEntityRef& ref : m_detail.refs) {
        if (ref.refRole == role) {
            refs.push_back(ref);
        }
    }
    const bool collaborators = role == kCollaborator;
    const bool mayChange = role == kAssignee ? m_rights.assigneeRight()
        : collaborators                      ? m_rights.collaboratorRight()
                                             : m_rights.act();

    auto* section = new QWidget(m_body);
    section->setObjectName(QStringLiteral("refSection_") + role);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    QString title = role == kAssignee ? t.woSectionAssignees()
        : collaborators               ? t.woSectionCollaborators(int(refs.size()))
                                      : t.woSectionRelatedEntities();
    auto* titleLabel = new QLabel(title, section);
    titleLabel->setObjectName(QStringLiteral("refSectionTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    if (collaborators) {
        auto* toggle = new ClickFrame(section);
        toggle->setObjectName(QStringLiteral("collaboratorsToggle"));
        toggle->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(toggle);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        titleLabel->setParent(toggle);
        row->addWidget(titleLabel);
        auto* chevron = new QLabel(toggle);
        chevron->setText(m_collaboratorsExpanded ? QStringLiteral("▴") : QStringLiteral("▾"));
        row->addWidget(chevron);
        toggle->onClick = [this] { setCollaboratorsExpanded(!m_collaboratorsExpanded); };
        header->addWidget(toggle);
    } else {
        header->addWidget(titleLabel);
    }
    header->addStretch(1);
    if (mayChange) {
        const QString addText = role == kAssignee ? t.woSectionAddAssignee()
            : collaborators                       ? t.woSectionAddCollaborator()
                                                  : t.woSectionAddRelation();
        auto* add = new KitButton(KitButton::Kind::text, addText, section);
        add->setIcon(kitSvgIcon(workordersections::icons::add, kitColor(KitColor::linkText), 14));
        add->setObjectName(QStringLiteral("addRef_") + role);
        connect(add, &QAbstractButton::clicked, this, [this, role] {
            if (role == kAssignee) {
                addAssignee();
            } else if (role == kCollaborator) {
                addCollaborator();
            } else {
                addRelation();
            }
        });
        header->addWidget(add);
    }
    column->addLayout(header);

    if (collaborators && !m_collaboratorsExpanded) {
        return section;
    }
    if (refs.empty()) {
        auto* none = mutedLabel(t.woSectionNoRelations(), section, 13);
        none->setObjectName(QStringLiteral("noRelations"));
        column->addWidget(none);
        return section;
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        column->addWidget(buildCell(refs[i], i + 1 < refs.size(), mayChange));
    }
    return section;
}

QWidget* WorkorderReferencesSection::buildCell(const WorkorderEntityRef& ref, bool border, bool mayRemove)
{
    const AppL10n& t = AppL10n::current();
    const auto users = workorderUsersById(m_detail);
    const bool openable = isOpenableWorkorderRef(ref, m_detail.relatedAlarms);
    const bool isAlarm = ref.entityType == QLatin1String("ALARM");
    const bool alarmOpen = isAlarm && m_expandedAlarmId && *m_expandedAlarmId == ref.entityId.trimmed();

    auto* cell = new ClickFrame(m_body);
    cell->setObjectName(QStringLiteral("refCell"));
    cell->setProperty("refRole", ref.refRole);
    cell->setProperty("entityType", ref.entityType);
    cell->setProperty("entityId", ref.entityId);
    cell->setProperty("openable", openable);
    if (border) {
        cell->setStyleSheet(
            QStringLiteral("#refCell { border-bottom: 1px solid %1; }").arg(kitColor(KitColor::tableRowLine).name()));
    }
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);

    auto* icon = new QLabel(cell);
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(workordersections::entityIcon(ref.entityType, kitColor(KitColor::linkText), 18).pixmap(18, 18));
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(kitColor(KitColor::menuHover).name()));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(workorderEntityDisplayTitle(users, m_displays, ref.entityType, ref.entityId), cell);
    title->setObjectName(QStringLiteral("refTitle"));
    auto* subtitle = new ElidedLabel(workorderRefCellSubtitle(t, users, m_displays, ref), cell);
    subtitle->setObjectName(QStringLiteral("refSubtitle"));
    QFont small = subtitle->font();
    small.setPixelSize(12);
    subtitle->setFont(small);
    QPalette muted = subtitle->palette();
    muted.setColor(QPalette::WindowText, kitColor(KitColor::hintText));
    subtitle->setPalette(muted);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    if (openable) {
        auto* chevron = new QLabel(cell);
        chevron->setObjectName(QStringLiteral("refChevron"));
        if (isAlarm) {
            chevron->setText(alarmOpen ? QStringLiteral("▴") : QStringLiteral("▾"));
        } else {
            chevron->setPixmap(kitIconPixmap(KitIcon::chevronRight, kitColor(KitColor::hintText), 16));
        }
        row->addWidget(chevron);
        cell->setCursor(Qt::PointingHandCursor);
        cell->onClick = [this, ref] { openRef(ref); };
    }
    if (mayRemove) {
        auto* remove = new QToolButton(cell);
        remove->setObjectName(QStringLiteral("removeRef"));
        remove->setAutoRaise(true);
        remove->setIcon(kitSvgIcon(workordersections::icons::remove, kitColor(KitColor::errorText), 16));
        remove->setToolTip(t.woSectionRemove());
        connect(remove, &QToolButton::clicked, this, [this, ref] { removeRef(ref); });
        row->addWidget(remove);
    }
    column->addLayout(row);

    if (alarmOpen) {
        if (const auto alarm = workorderRelatedAlarmById(ref.entityId, m_detail)) {
            if (QWidget* card = m_env->context->open(pageroutes::alarmCard, *alarm)) {
                card->setParent(cell);
                card->setObjectName(QStringLiteral("inlineAlarmCard"));
                column->addWidget(card);
            }
        }
    }
    return cell;
}

// ---------------------------------------------------------------------------------------
// Actions

void WorkorderReferencesSection::setCollaboratorsExpanded(bool expanded)
{
    m_collaboratorsExpanded = expanded;
    rebuild();
}

void WorkorderReferencesSection::addAssignee()
{
    m_calls.run([&] {
        runInBackground(addRefFlow(kUser, workorderRefIds(m_detail, kAssignee, kUser), kAssignee),
            QStringLiteral("Add an assignee"));
    });
}

void WorkorderReferencesSection::addCollaborator()
{
    m_calls.run([&] {
        runInBackground(addRefFlow(kUser, workorderExcludedCollaboratorIds(m_detail), kCollaborator),
            QStringLiteral("Add a collaborator"));
    });
}

void WorkorderReferencesSection::addRelation()
{
    m_calls.run([&] { runInBackground(addRelationFlow(), QStringLiteral("Add a relation")); });
}

void WorkorderReferencesSection::removeRef(const WorkorderEntityRef& ref)
{
    m_calls.run([&] { runInBackground(removeFlow(ref), QStringLiteral("Remove a relation")); });
}

void WorkorderReferencesSection::openRef(const WorkorderEntityRef& ref)
{
    m_calls.run([&] { runInBackground(openFlow(ref), QStringLiteral("Open a relation")); });
}

QCoro::Task<> WorkorderReferencesSection::addRefFlow(QString entityType, QStringList excluded, QString role)
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    if (!env->chooseRef) {
        co_return;
    }
    QCoro::Task<std::optional<WorkorderRefSelection>> choosing
        = env->chooseRef(this, entityType, std::nullopt, excluded);
    const std::optional<WorkorderRefSelection> selection = co_await std::move(choosing);
    if (!self || !selection) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    const QString title = role == kAssignee ? t.woSectionAddAssignee()
        : role == kCollaborator             ? t.woSectionAddCollaborator()
                                            : t.woSectionAddRelation();
    QCoro::Task<bool> confirming = confirmAdd(*selection, title);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) {
        co_return;
    }
    QCoro::Task<bool> running = runRefAction({QStringLiteral("ADD"), role, entityType, selection->id});
    co_await std::move(running);
}

QCoro::Task<> WorkorderReferencesSection::addRelationFlow()
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    if (!env->chooseEntityType) {
        co_return;
    }
    QCoro::Task<std::optional<QString>> choosing = env->chooseEntityType(this);
    const std::optional<QString> type = co_await std::move(choosing);
    if (!self || !type) {
        co_return;
    }
    if (*type == QLatin1String("POINT") || *type == QLatin1String("ALARM")) {
        QCoro::Task<> adding = addProjectScopedFlow(*type);
        co_await std::move(adding);
    } else {
        QCoro::Task<> adding = addRefFlow(*type, relatedEntityIds(*type), kRelated);
        co_await std::move(adding);
    }
}

QCoro::Task<> WorkorderReferencesSection::addProjectScopedFlow(QString entityType)
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    if (!env->chooseRef) {
        co_return;
    }
    QCoro::Task<std::optional<WorkorderRefSelection>> choosingProject
        = env->chooseRef(this, QStringLiteral("PROJECT"), std::nullopt, {});
    const std::optional<WorkorderRefSelection> project = co_await std::move(choosingProject);
    if (!project || !self || m_detail.workorder.id.isEmpty()) {
        co_return;
    }
    QCoro::Task<std::optional<WorkorderRefSelection>> choosing
        = env->chooseRef(this, entityType, project->id, relatedEntityIds(entityType));
    const std::optional<WorkorderRefSelection> selection = co_await std::move(choosing);
    if (!selection || !self) {
        co_return;
    }
    QCoro::Task<bool> confirming = confirmAdd(*selection, AppL10n::current().woSectionAddRelation());
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) {
        co_return;
    }
    QCoro::Task<bool> running = runRefAction({QStringLiteral("ADD"), kRelated, entityType, selection->id});
    co_await std::move(running);
}

QCoro::Task<bool> WorkorderReferencesSection::confirmAdd(WorkorderRefSelection selection, QString title)
{
    const AppL10n& t = AppL10n::current();
    const QString name = selection.title.trimmed().isEmpty() ? selection.id : selection.title.trimmed();
    const QString text = workorderEntityTypeLabel(t, selection.entityType) + QStringLiteral(": ") + name;
    QCoro::Task<bool> asking = kitConfirm(this, title, text, t.confirm(), false);
    co_return co_await std::move(asking);
}

QCoro::Task<> WorkorderReferencesSection::removeFlow(WorkorderEntityRef ref)
{
    QPointer<WorkorderReferencesSection> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = kitConfirm(
        this, t.woSectionRemoveRelationTitle(), t.woSectionRemoveRelationText(), t.woSectionRemove(), true);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // The stored values go back as they are, untrimmed.
    QCoro::Task<bool> running = runRefAction({QStringLiteral("REMOVE"), ref.refRole, ref.entityType, ref.entityId});
    co_await std::move(running);
}

QCoro::Task<bool> WorkorderReferencesSection::runRefAction(WorkorderRefActionRequest request)
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    const QString workorderId = m_detail.workorder.id;
    try {
        if (!env->context->platformClient()) {
            throw std::runtime_error("not signed in");
        }
        QCoro::Task<Workorder> applying
            = env->context->platformClient()->getWorkorderService().applyRefAction(workorderId, request);
        co_await std::move(applying);
    } catch (...) {
        debugLog(QStringLiteral("工单操作失败: ") + platformErrorText(std::current_exception()) + QLatin1Char('\n'));
        if (self) {
            KitToast::show(this, AppL10n::current().woSectionFailed(), KitToast::Kind::failure);
        }
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    KitToast::show(this, AppL10n::current().woSectionSuccessful(), KitToast::Kind::success);
    emit reloadRequested();
    co_return true;
}

QCoro::Task<> WorkorderReferencesSection::openFlow(WorkorderEntityRef ref)
{
    QPointer<WorkorderReferencesSection> self(this);
    WorkorderSectionsEnvPtr env = m_env;
    if (!isOpenableWorkorderRef(ref, m_detail.relatedAlarms)) {
        co_return;
    }
    const QString id = ref.entityId.trimmed();
    const QString type = ref.entityType;
    if (type == QLatin1String("ALARM")) {
        if (m_expandedAlarmId == id) {
            m_expandedAlarmId.reset();
        } else {
            m_expandedAlarmId = id;
        }
        rebuild();
        co_return;
    }
    try {
        if (!env->context->platformClient()) {
            throw std::runtime_error("not signed in");
        }
        ThingsboardClient& client = *env->context->platformClient();
        if ((type == QLatin1String("PROJECT") || type == QLatin1String("POINT")) && !isPlatformEntityId(id)) {
            throw NoRelatedProject(); // the id names no entity on the platform
        }
        if (type == QLatin1String("PROJECT")) {
            QCoro::Task<ProjectInfo> loading = ProjectInfo::queryById(client, AssetId(id));
            const ProjectInfo project = co_await std::move(loading);
            if (self) {
                env->context->pushRoute(pageroutes::projectDetail, project);
            }
        } else if (type == QLatin1String("POINT")) {
            QCoro::Task<std::optional<QString>> finding
                = projectIdForPoint(client, workorderRelatedProjectId(m_detail.refs), id);
            const std::optional<QString> projectId = co_await std::move(finding);
            if (!projectId || projectId->trimmed().isEmpty()) {
                throw NoRelatedProject();
            }
            QCoro::Task<ProjectInfo> loading = ProjectInfo::queryById(client, AssetId(projectId->trimmed()));
            const ProjectInfo project = co_await std::move(loading);
            if (self) {
                env->context->pushRoute(pageroutes::pointDetail, ProjectPoints {project, {id}});
            }
        } else if (type == QLatin1String("DEVICE")) {
            QCoro::Task<std::optional<WorkorderDeviceTarget>> resolving = resolveWorkorderDevice(client, id);
            const std::optional<WorkorderDeviceTarget> device = co_await std::move(resolving);
            if (!device) {
                if (self) {
                    KitToast::show(this, AppL10n::current().unknownDeviceUuid());
                }
                co_return;
            }
            if (env->context->saveDevice) {
                QCoro::Task<> saving = env->context->saveDevice(device->deviceUuid, device->entityId, device->name);
                co_await std::move(saving);
            }
            if (self) {
                if (env->context->setPlatformEntityId) {
                    env->context->setPlatformEntityId(device->entityId);
                }
                if (env->context->openDevicePage) {
                    env->context->openDevicePage(device->deviceUuid);
                }
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const NoRelatedProject&) {
            text = QStringLiteral("Exception: ") + kWorkorderNoRelatedProject;
        } catch (...) {
            text = platformErrorText(error);
        }
        debugLog(QStringLiteral("跳转工单关联实体失败(") + type + QLatin1Char(':') + id + QStringLiteral("): ") + text
            + QLatin1Char('\n'));
        if (self) {
            KitToast::show(this, AppL10n::current().navigationFailed(text));
        }
    }
}
