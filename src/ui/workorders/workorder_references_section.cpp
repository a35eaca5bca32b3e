/*
 * Shows a work order's references in three lists and turns taps into controller calls. The widgets
 * are disposable: rebuild() drops them all and makes them again from the controller's detail,
 * fetched titles and expanded alarm, plus the section's rights and collaborator flag. An action
 * starts a controller task inside m_calls; the controller asks back through the functions of
 * makeAsk() and reports through signals, which end in a rebuild, a toast or reloadRequested().
 */
#include "ui/workorders/workorder_references_section.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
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

// The role codes are matched exactly against refRole and also end object names, as in
// refSection_ASSIGNEE and addRef_ASSIGNEE, so changing one renames widgets too.
const QString kAssignee = QStringLiteral("ASSIGNEE");
const QString kCollaborator = QStringLiteral("COLLABORATOR");
const QString kRelated = QStringLiteral("RELATED");
const QString kUser = QStringLiteral("USER");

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

// The initialisers run in the header's order, where m_env stands before m_controller; swapped,
// makeAsk() would read an empty m_env. The env and its context must not be null, as both are
// dereferenced here. Signals and layout are set up before the first setDetail(), whose rebuild
// adds to m_layout.
WorkorderReferencesSection::WorkorderReferencesSection(
    WorkorderSectionsEnvPtr env, WorkorderView detail, WorkorderRights rights, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(m_env->context->platformClient(), makeAsk())
{
    setObjectName(QStringLiteral("workorderReferences"));
    connect(&m_controller, &WorkorderReferencesController::changed, this, [this] { rebuild(); });
    connect(&m_controller, &WorkorderReferencesController::displaysChanged, this,
        &WorkorderReferencesSection::displaysChanged);
    // Adding and removing both end here. The cells are not touched on success; they change when
    // the page hands over the reloaded detail. A failure asks for no reload.
    connect(&m_controller, &WorkorderReferencesController::refActionDone, this, [this](bool ok) {
        if (!ok) {
            KitToast::show(this, AppL10n::current().woSectionFailed(), KitToast::Kind::failure);
            return;
        }
        KitToast::show(this, AppL10n::current().woSectionSuccessful(), KitToast::Kind::success);
        emit reloadRequested();
    });
    connect(&m_controller, &WorkorderReferencesController::openFailed, this,
        [this](const QString& text) { KitToast::show(this, AppL10n::current().navigationFailed(text)); });
    connect(&m_controller, &WorkorderReferencesController::unknownDevice, this,
        [this] { KitToast::show(this, AppL10n::current().unknownDeviceUuid()); });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setDetail(std::move(detail), rights);
    AppLocalizer::bind(this, [this] {
        // An alarm's line (its severity) was worded in the language of its loading.
        m_controller.relabelAlarms(AppL10n::current());
        rebuild();
    });
}

WorkorderReferencesSection::~WorkorderReferencesSection() = default;

// Gives the controller its way back to the user interface: sheets, confirmations and page
// openings. It runs before m_controller exists, so it may use m_env but not the controller; the
// lambdas that hold `this` use the section only when called later.
WorkorderReferencesAsk WorkorderReferencesSection::makeAsk()
{
    WorkorderReferencesAsk ask;
    // Each capture of `env` below copies the shared pointer and not this reference, so the
    // functions keep the environment alive by themselves.
    const WorkorderSectionsEnvPtr& env = m_env;
    if (env->chooseEntityType) {
        ask.entityType = [this, env] { return env->chooseEntityType(this); };
    }
    if (env->chooseRef) {
        ask.ref = [this, env](QString entityType, std::optional<QString> projectId, QStringList excluded) {
            return env->chooseRef(this, std::move(entityType), std::move(projectId), std::move(excluded));
        };
    }
    ask.confirmAdd = [this](WorkorderRefSelection selection, QString role) {
        return confirmAdd(std::move(selection), std::move(role));
    };
    ask.confirmRemove = [this] {
        const AppL10n& t = AppL10n::current();
        return kitConfirm(
            this, t.woSectionRemoveRelationTitle(), t.woSectionRemoveRelationText(), t.woSectionRemove(), true);
    };
    ask.openProject
        = [env](const ProjectInfo& project) { env->context->pushRoute(pageroutes::projectDetail, project); };
    ask.openPoint = [env](const ProjectInfo& project, QStringList pointIds) {
        env->context->pushRoute(pageroutes::pointDetail, ProjectPoints {project, std::move(pointIds)});
    };
    // Copied once, so a later change of the context's saveDevice does not reach the controller;
    // the two device hooks below are looked up at each opening instead.
    ask.saveDevice = env->context->saveDevice;
    ask.openDevice = [env](const WorkorderDeviceTarget& device) {
        // The entity id is set first, so it is in place when the page opens. Either hook may be
        // empty and is then skipped alone.
        if (env->context->setPlatformEntityId) {
            env->context->setPlatformEntityId(device.entityId);
        }
        if (env->context->openDevicePage) {
            env->context->openDevicePage(device.deviceUuid);
        }
    };
    return ask;
}

void WorkorderReferencesSection::setDetail(WorkorderView detail, WorkorderRights rights)
{
    // The rights come first: should the controller send changed() from within its setDetail(), the
    // rebuild it triggers must already use them.
    m_rights = rights;
    m_calls.run([&] { m_controller.setDetail(std::move(detail)); });
    // Needed even when the controller has nothing new to report: changed rights alone add or take
    // away buttons.
    rebuild();
}

std::optional<WorkorderRefSelection> WorkorderReferencesSection::relatedRefToSelection(
    const WorkorderEntityRef& ref) const
{
    return workorderRefSelectionFrom(ref.entityId.trimmed(), ref.entityType,
        entityDisplayTitle(ref.entityType, ref.entityId), entityDisplaySubtitle(ref.entityType, ref.entityId));
}

// Reads the controller's current detail and displays at each call and keeps nothing, so a caller
// that shows the text has to ask again after displaysChanged().
QString WorkorderReferencesSection::entityDisplayTitle(const QString& entityType, const QString& entityId) const
{
    return workorderEntityDisplayTitle(
        workorderUsersById(m_controller.detail()), m_controller.displays(), entityType, entityId);
}

QString WorkorderReferencesSection::entityDisplaySubtitle(const QString& entityType, const QString& entityId) const
{
    return workorderEntityDisplaySubtitle(
        workorderUsersById(m_controller.detail()), m_controller.displays(), entityType, entityId);
}

// ---------------------------------------------------------------------------------------
// Building

void WorkorderReferencesSection::rebuild()
{
    if (m_body) {
        // Deleted later: the tap that asked for the rebuild may come from inside it.
        m_body->hide();
        // Leaving the parent also takes the old body out of m_layout, so the new one does not
        // share the space with it until the deferred deletion runs.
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
    for (const WorkorderEntityRef& ref : detail().refs) {
        if (ref.refRole == role) {
            refs.push_back(ref);
        }
    }
    const bool collaborators = role == kCollaborator;
    // Each list has its own right, and this one answer decides both the add button here and the
    // remove button in its cells.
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
        // Moved into the toggle so that title and chevron are one tap target: a plain label
        // ignores the mouse release and Qt passes it on to the parent, the ClickFrame.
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

    // A collapsed section ends after its header: the add button stays usable, and neither cells
    // nor the text for an empty list are made.
    if (collaborators && !m_collaboratorsExpanded) {
        return section;
    }
    if (refs.empty()) {
        auto* none = mutedLabel(t.woSectionNoRelations(), section, 13);
        none->setObjectName(QStringLiteral("noRelations"));
        column->addWidget(none);
        return section;
    }
    // Every cell but the last gets a line beneath it: with three references, i + 1 < 3 holds for 0
    // and 1 and fails for 2.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        column->addWidget(buildCell(refs[i], i + 1 < refs.size(), mayChange));
    }
    return section;
}

QWidget* WorkorderReferencesSection::buildCell(const WorkorderEntityRef& ref, bool border, bool mayRemove)
{
    const AppL10n& t = AppL10n::current();
    const auto users = workorderUsersById(detail());
    const bool openable = isOpenableWorkorderRef(ref, detail().relatedAlarms);
    const bool isAlarm = ref.entityType == QLatin1String("ALARM");
    const std::optional<QString> expandedAlarm = m_controller.expandedAlarmId();
    // The id is trimmed for this comparison, so " a1 " matches the expanded alarm "a1". The type
    // is checked too, so a device with the same id stays closed.
    const bool alarmOpen = isAlarm && expandedAlarm && *expandedAlarm == ref.entityId.trimmed();

    auto* cell = new ClickFrame(m_body);
    // The style sheet below selects by this name, which keeps the line off the child widgets;
    // renaming one without the other loses the line.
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
    auto* title = new ElidedLabel(
        workorderEntityDisplayTitle(users, m_controller.displays(), ref.entityType, ref.entityId), cell);
    title->setObjectName(QStringLiteral("refTitle"));
    auto* subtitle = new ElidedLabel(workorderRefCellSubtitle(t, users, m_controller.displays(), ref), cell);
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
        // The reference is copied, since `refs` in buildSection() is gone by the time of a tap. A
        // cell that is not openable gets no onClick and does nothing when tapped.
        cell->onClick = [this, ref] { openRef(ref); };
    }
    if (mayRemove) {
        auto* remove = new QToolButton(cell);
        remove->setObjectName(QStringLiteral("removeRef"));
        remove->setAutoRaise(true);
        remove->setIcon(kitSvgIcon(workordersections::icons::remove, kitColor(KitColor::errorText), 16));
        remove->setToolTip(t.woSectionRemove());
        // The button accepts its own click, so the tap does not also reach the cell's onClick and
        // open the reference.
        connect(remove, &QToolButton::clicked, this, [this, ref] { removeRef(ref); });
        row->addWidget(remove);
    }
    column->addLayout(row);

    if (alarmOpen) {
        // The card is asked for anew at every rebuild, since the previous one goes with its old
        // cell. If the alarm is not found in the detail or the route gives no widget, the cell
        // stays without a card.
        if (const auto alarm = workorderRelatedAlarmById(ref.entityId, detail())) {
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
    // The flag belongs to the section and not to the toggle, which the rebuild replaces, so the
    // choice also survives a reload of the detail.
    m_collaboratorsExpanded = expanded;
    rebuild();
}

// The users already assigned are passed along as ids to leave out of the selector. The task may go
// on after this method returns; its outcome arrives through refActionDone.
void WorkorderReferencesSection::addAssignee()
{
    m_calls.run([&] {
        runInBackground(m_controller.addRef(kUser, workorderRefIds(detail(), kAssignee, kUser), kAssignee),
            QStringLiteral("Add an assignee"));
    });
}

void WorkorderReferencesSection::addCollaborator()
{
    m_calls.run([&] {
        runInBackground(m_controller.addRef(kUser, workorderExcludedCollaboratorIds(detail()), kCollaborator),
            QStringLiteral("Add a collaborator"));
    });
}

void WorkorderReferencesSection::addRelation()
{
    m_calls.run([&] { runInBackground(m_controller.addRelation(), QStringLiteral("Add a relation")); });
}

// The question before the removal is not asked here but by the controller through
// ask.confirmRemove, so the button and a direct call behave alike.
void WorkorderReferencesSection::removeRef(const WorkorderEntityRef& ref)
{
    m_calls.run([&] { runInBackground(m_controller.removeRef(ref), QStringLiteral("Remove a relation")); });
}

void WorkorderReferencesSection::openRef(const WorkorderEntityRef& ref)
{
    m_calls.run([&] { runInBackground(m_controller.openRef(ref), QStringLiteral("Open a relation")); });
}

QCoro::Task<bool> WorkorderReferencesSection::confirmAdd(WorkorderRefSelection selection, QString role)
{
    const AppL10n& t = AppL10n::current();
    const QString title = role == kAssignee ? t.woSectionAddAssignee()
        : role == kCollaborator             ? t.woSectionAddCollaborator()
                                            : t.woSectionAddRelation();
    // A blank title falls back to the id, so the question still names the entity: " Pump 7 " gives
    // "Pump 7", while "  " with the id "d42" gives "d42".
    const QString name = selection.title.trimmed().isEmpty() ? selection.id : selection.title.trimmed();
    const QString text = workorderEntityTypeLabel(t, selection.entityType) + QStringLiteral(": ") + name;
    return kitConfirm(this, title, text, t.confirm(), false);
}
