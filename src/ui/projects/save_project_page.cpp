/*
 * Builds the form that creates or edits a project, with its floor plan, text fields, type and
 * customer. A SaveProjectController holds the form data: typed text goes to it through
 * takeTexts(), choices through the choose methods, and its signals bring the page up to date.
 * render() refreshes the selector rows and the save button, while renderPlan() alone handles the
 * picture. The text fields are filled from the form only once, when loading ends. The constructor
 * connects everything first and starts the load as its last step.
 */
#include "ui/projects/save_project_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "model/platform_labels.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/projects_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace brenmor_client;

namespace {

constexpr int kLabelWidth = 110;
const QString kRequiredMark = QStringLiteral(" *");

// Asked for anew on each use rather than stored, so the type labels follow a change of language.
AppLanguage activeLanguage()
{
    return toAppLanguage(AppLocalizer::instance().language());
}

// The floor-plan area: a click anywhere (except on its delete button) starts the upload.
class PlanArea : public projects::Card {
public:
    // The fixed height keeps the form below from jumping when the prompt and the picture change
    // places.
    explicit PlanArea(QWidget* parent)
        : projects::Card(parent, 0, 10)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(320);
    }
    // Plain callbacks instead of signals, so the class needs no Q_OBJECT. Both are set after
    // construction and are checked before each call.
    std::function<void()> onClick;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        projects::Card::resizeEvent(event);
        if (onResize) {
            onResize();
        }
    }

    // Acts on release, and only inside the area, so a press can still be cancelled by dragging off
    // before letting go. The labels and the picture leave mouse events unhandled, so clicks on
    // them arrive here too, while the delete button keeps its own.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            onClick();
        }
    }
};

// Frameless and right-aligned, because the card and its dividers already give the field its
// outline.
QLineEdit* formField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setMinimumHeight(36);
    return field;
}

} // namespace

// The controller gets a new ProjectEditor for `id` and a function that asks for an image file.
// That function only captures the page here; it is called when an upload needs a file.
SaveProjectPage::SaveProjectPage(
    ProjectsEnvPtr env, std::optional<AssetId> id, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_onSaved(std::move(onSaved))
    , m_controller(
          std::make_shared<ProjectEditor>(*m_env->context->login, id), [this] { return m_env->chooseImageFile(this); })
    , m_save(new KitButton(KitButton::Kind::light))
    , m_planArea(nullptr)
    , m_prompt(nullptr)
    , m_picture(nullptr)
    , m_deletePlan(nullptr)
    , m_name(nullptr)
    , m_code(nullptr)
    , m_manager(nullptr)
    , m_phone(nullptr)
    , m_address(nullptr)
    , m_remarks(nullptr)
    , m_typeRow(nullptr)
    , m_customerRow(nullptr)
    , m_customerDivider(nullptr)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    const KitStyle& style = KitResources::style();
    m_save->setObjectName(QStringLiteral("saveProject"));
    s.bar->addAction(m_save);
    // `id` was copied into the editor, not moved, so it can still be read here. The localizer
    // callback captures this flag to choose the title.
    const bool editing = id.has_value();

    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(10);

    QLabel* planTitle = nullptr;
    column->addWidget(kit::sectionTitle(&planTitle, body));
    auto* area = new PlanArea(body);
    m_planArea = area;
    // The prompt and the picture share one layout with equal stretch. renderPlan() shows one of
    // them at a time, and that one fills the area.
    auto* stack = new QVBoxLayout();
    area->body()->addLayout(stack);
    m_prompt = new QWidget(area);
    auto* promptColumn = new QVBoxLayout(m_prompt);
    promptColumn->setAlignment(Qt::AlignCenter);
    auto* promptIcon = new QLabel(m_prompt);
    promptIcon->setAlignment(Qt::AlignCenter);
    promptIcon->setPixmap(
        kitSvgPixmap(projects::icons::picture, kitColor(KitColor::mutedText), 40, devicePixelRatioF()));
    auto* promptText = projects::textLabel(QString(), 15, false, style.text, m_prompt);
    auto* promptHint = projects::textLabel(QString(), 12, false, kitColor(KitColor::mutedText), m_prompt);
    promptText->setAlignment(Qt::AlignCenter);
    promptHint->setAlignment(Qt::AlignCenter);
    promptHint->setWordWrap(true);
    promptColumn->addWidget(promptIcon);
    promptColumn->addWidget(promptText);
    promptColumn->addWidget(promptHint);
    stack->addWidget(m_prompt, 1);
    m_picture = new RemoteImageView(RemoteImageView::Fit::contain, area);
    m_picture->setCornerRadius(10);
    stack->addWidget(m_picture, 1);
    // Belongs to the area but to no layout, so it can lie over the picture; `onResize` places it
    // by hand.
    m_deletePlan = projects::iconButton(projects::icons::remove, kitColor(KitColor::onAccent), 18, area);
    m_deletePlan->setObjectName(QStringLiteral("deletePlan"));
    m_deletePlan->setAutoRaise(false);
    // Half of 32 is the 16px radius in the style sheet, which makes the button a circle. Change
    // the two together.
    m_deletePlan->setFixedSize(32, 32);
    // The colour is looked up inside the callback, not captured, so each run uses the style of
    // that moment.
    KitResources::followStyle(m_deletePlan, [this] {
        m_deletePlan->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px; }")
                                        .arg(KitResources::style().danger.name()));
    });
    area->onClick = [this] { uploadFloorPlan(); };
    // Keeps the button 10 pixels from the top and right edges. In an area 400 wide, its left edge
    // is at 400 - 32 - 10 = 358.
    area->onResize = [this] { m_deletePlan->move(m_planArea->width() - m_deletePlan->width() - 10, 10); };
    connect(m_deletePlan, &QToolButton::clicked, this, &SaveProjectPage::deleteFloorPlan);
    column->addWidget(area);

    QLabel* formTitle = nullptr;
    column->addWidget(kit::sectionTitle(&formTitle, body));
    auto* formCard = new projects::Card(body, 12, 10);
    formCard->body()->setSpacing(0);
    // Builds one label-and-field row and hands both back through the pointers: the field goes to a
    // member, the label to a local variable for the localizer callback.
    const auto addRow = [&](QLineEdit** field, QLabel** label) {
        auto* row = new QWidget(formCard);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        *label = projects::formLabel(kLabelWidth, row);
        *field = formField(row);
        layout->addWidget(*label);
        layout->addWidget(*field, 1);
        formCard->body()->addWidget(row);
    };
    // Returns the line so that the one above the customer row can be hidden with it; the other
    // calls ignore the result.
    const auto divider = [&] {
        auto* line = new KitDivider(Qt::Horizontal, formCard);
        formCard->body()->addWidget(line);
        return line;
    };
    QLabel* nameLabel = nullptr;
    QLabel* codeLabel = nullptr;
    QLabel* managerLabel = nullptr;
    QLabel* phoneLabel = nullptr;
    QLabel* addressLabel = nullptr;
    QLabel* remarksLabel = nullptr;
    addRow(&m_name, &nameLabel);
    divider();
    m_typeRow = new projects::SelectorRow(kLabelWidth, formCard);
    m_typeRow->setObjectName(QStringLiteral("typeRow"));
    formCard->body()->addWidget(m_typeRow);
    divider();
    addRow(&m_code, &codeLabel);
    // Hidden and shown together with the customer row below it. If it stayed while the row was
    // hidden, two dividers would meet between the code and the manager.
    m_customerDivider = divider();
    m_customerRow = new projects::SelectorRow(kLabelWidth, formCard);
    m_customerRow->setObjectName(QStringLiteral("customerRow"));
    formCard->body()->addWidget(m_customerRow);
    divider();
    addRow(&m_manager, &managerLabel);
    divider();
    addRow(&m_phone, &phoneLabel);
    divider();
    addRow(&m_address, &addressLabel);
    divider();
    addRow(&m_remarks, &remarksLabel);
    column->addWidget(formCard);
    column->addStretch();
    scroll->setWidget(body);
    s.body->addWidget(scroll, 1);
    // Hidden at first, so the row does not appear for a user who may not assign customers;
    // render() decides later.
    m_customerRow->hide();
    m_customerDivider->hide();

    connect(m_typeRow, &projects::SelectorRow::clicked, this, &SaveProjectPage::openTypePicker);
    connect(m_customerRow, &projects::SelectorRow::clicked, this, &SaveProjectPage::openCustomerPicker);
    connect(m_save, &QPushButton::clicked, this, &SaveProjectPage::save);
    connect(&m_controller, &SaveProjectController::changed, this, [this] { render(); });
    // Has its own handler because render() never touches the picture; only renderPlan() calls
    // setSource().
    connect(&m_controller, &SaveProjectController::floorPlanChanged, this, [this] { renderPlan(); });
    // Four results end up here. `failed` and `missing` leave the fields as they are. The last
    // branch covers both a full success and `departmentsFailed`, where the project is filled in
    // and only the customer list is reported. `loaded` is emitted in every case.
    connect(&m_controller, &SaveProjectController::loadEnded, this,
        [this](SaveProjectController::LoadOutcome outcome, const QString& failure) {
            const AppL10n& t = AppL10n::current();
            if (outcome == SaveProjectController::LoadOutcome::failed) {
                KitToast::show(this, t.failedToLoadProjectInfoError(failure), KitToast::Kind::failure);
            } else if (outcome == SaveProjectController::LoadOutcome::missing) {
                KitToast::show(this, t.unableToLoadProjectInfo(), KitToast::Kind::failure);
            } else {
                const ProjectForm& form = m_controller.form();
                // `form` refers to the controller's live data. setText() does not emit
                // `textEdited`, so takeTexts() does not run between these lines; if it did, the
                // first call would write the still empty fields over the values yet to be shown.
                m_name->setText(form.name);
                m_code->setText(form.code);
                m_manager->setText(form.manager);
                m_phone->setText(form.managerPhone);
                m_address->setText(form.location);
                m_remarks->setText(form.description);
                if (outcome == SaveProjectController::LoadOutcome::departmentsFailed) {
                    KitToast::show(this, t.failedToLoadCustomerList(), KitToast::Kind::failure);
                }
                renderPlan();
            }
            render();
            emit loaded();
        });
    // Only reports the result. The picture itself changes through `floorPlanChanged`.
    connect(&m_controller, &SaveProjectController::uploadEnded, this,
        [this](SaveProjectController::UploadOutcome outcome, const QString& failure) {
            const AppL10n& t = AppL10n::current();
            if (outcome == SaveProjectController::UploadOutcome::tooLarge) {
                KitToast::show(this, t.imageTooLarge(), KitToast::Kind::warning);
            } else if (outcome == SaveProjectController::UploadOutcome::failed) {
                KitToast::show(this, t.failedToSelectImage(failure), KitToast::Kind::failure);
            } else {
                KitToast::show(this, t.imageAdded(), KitToast::Kind::success);
            }
            emit uploadFinished();
        });
    connect(&m_controller, &SaveProjectController::invalid, this,
        [this](const QString& text) { KitToast::show(this, text); });
    // A failed save returns before m_onSaved and back(), so the page stays open with what was
    // typed. On success the caller is told before the page is left.
    connect(&m_controller, &SaveProjectController::saveEnded, this, [this](const std::optional<QString>& failure) {
        render();
        emit saveFinished();
        if (failure) {
            KitToast::show(this, AppL10n::current().projectSaveFailed(*failure), KitToast::Kind::failure);
            return;
        }
        KitToast::show(this, AppL10n::current().projectSaved(), KitToast::Kind::success);
        if (m_onSaved) {
            m_onSaved();
        }
        m_env->context->back();
    });
    // `textEdited` reports typing only. Text set by code reaches the controller at the next edit
    // or in save(), as both pass on all six fields.
    for (QLineEdit* field : {m_name, m_code, m_manager, m_phone, m_address, m_remarks}) {
        connect(field, &QLineEdit::textEdited, this, [this] { takeTexts(); });
    }
    // `editing` and the labels are captured by value because they are locals of the constructor.
    // The closing render() is needed for the type's name and the placeholders, which are
    // translated there.
    AppLocalizer::bind(this,
        [this, bar = s.bar, editing, planTitle, promptText, promptHint, formTitle, nameLabel, codeLabel, managerLabel,
            phoneLabel, addressLabel, remarksLabel] {
            const AppL10n& t = AppL10n::current();
            bar->setTitle(editing ? t.editProject() : t.newProject());
            m_save->setText(t.saveAction());
            planTitle->setText(t.projectFloorPlan());
            promptText->setText(t.tapToUploadFloorPlan());
            promptHint->setText(t.supportedImageFormats());
            m_deletePlan->setToolTip(t.deleteFloorPlan());
            formTitle->setText(t.basicInfo());
            projects::setFormLabel(nameLabel, t.projectName(), kRequiredMark);
            projects::setFormLabel(m_typeRow->label(), t.projectType(), kRequiredMark);
            projects::setFormLabel(codeLabel, t.projectCode(), kRequiredMark);
            projects::setFormLabel(m_customerRow->label(), t.assignCustomer());
            projects::setFormLabel(managerLabel, t.projectManager());
            projects::setFormLabel(phoneLabel, t.managerPhone());
            projects::setFormLabel(addressLabel, t.projectAddress());
            projects::setFormLabel(remarksLabel, t.projectRemarks());
            for (QLineEdit* field : {m_name, m_code, m_manager, m_phone, m_address, m_remarks}) {
                field->setPlaceholderText(t.pleaseEnter());
            }
            render();
        });
    // Without this call the prompt, the picture and the delete button would all show until the
    // load ends.
    renderPlan();
    // Started last, with all handlers connected, so that even a load that ends at once is noticed.
    // The local task may go out of scope; the coroutine runs on.
    QCoro::Task<> loading = m_calls.run([&] { return m_controller.load(); });
    Q_UNUSED(loading);
}

SaveProjectPage::~SaveProjectPage() = default;

// Overwrites all six texts of the form at once, so the fields must already hold the loaded values.
// The arguments are all strings and are told apart only by their order: name, code, manager,
// phone, address, remarks.
void SaveProjectPage::takeTexts()
{
    m_controller.setTexts(
        m_name->text(), m_code->text(), m_manager->text(), m_phone->text(), m_address->text(), m_remarks->text());
}

// Leaves the text fields alone, as setting their text would move the cursor while the user types.
void SaveProjectPage::render()
{
    const AppL10n& t = AppL10n::current();
    const ProjectForm& form = m_controller.form();
    if (form.monitoringType) {
        m_typeRow->setValue(monitoringTypeLabel(activeLanguage(), form.monitoringType), false);
    } else {
        m_typeRow->setValue(t.pleaseSelect(), true);
    }
    const bool admin = m_controller.editor().canAssignCustomer();
    m_customerRow->setVisible(admin);
    m_customerDivider->setVisible(admin);
    // The name comes from the department list when the form's id is found there. Otherwise the
    // name stored in the form is used, for instance when the list could not be loaded. With
    // neither, the row shows the "unassigned" text as a grey placeholder.
    QString customer;
    for (const NopDepartment& d : m_controller.departments()) {
        if (form.departmentId && d.id == *form.departmentId) {
            customer = d.name;
        }
    }
    if (customer.isEmpty() && form.departmentName) {
        customer = *form.departmentName;
    }
    m_customerRow->setValue(customer.isEmpty() ? t.unassigned() : customer, customer.isEmpty());
    m_save->setEnabled(!m_controller.saving());
}

void SaveProjectPage::renderPlan()
{
    const ProjectForm& form = m_controller.form();
    // The empty check has to come first, as front() on an empty list is undefined. Only the first
    // plan is looked at, and one without a public link counts as no plan.
    const bool shown = !form.floorPlans.empty() && form.floorPlans.front().publicLink;
    m_prompt->setVisible(!shown);
    m_picture->setVisible(shown);
    m_deletePlan->setVisible(shown);
    if (shown) {
        // The link is appended to the server's base address as it is, with no separator added.
        m_picture->setSource(
            m_env->images, m_env->context->login->client().baseUrl() + *form.floorPlans.front().publicLink);
        // The picture and the button are siblings that overlap, so the button is put on top to
        // stay visible and clickable.
        m_deletePlan->raise();
    } else {
        // Hiding the view is not enough: it would keep the address of a plan that is no longer in
        // the form.
        m_picture->setSource(nullptr, QString());
    }
}

// The labels are built in the order of monitoringTypeCodes(), so the picked row is also the index
// of the code.
void SaveProjectPage::openTypePicker()
{
    QStringList labels;
    for (const QString& code : monitoringTypeCodes()) {
        labels << monitoringTypeLabel(activeLanguage(), code);
    }
    // -1 means no current row, either because no type is chosen or because indexOf() does not find
    // the code. With three codes and the second one chosen, this gives 1.
    const int current = m_controller.form().monitoringType
        ? static_cast<int>(monitoringTypeCodes().indexOf(*m_controller.form().monitoringType))
        : -1;
    // The picker's callback may run after the page is gone; the QPointer is null by then and the
    // choice is dropped.
    QPointer<SaveProjectPage> self(this);
    KitOptionPicker::pick(this, AppL10n::current().selectProjectTypeTitle(), labels, current, [self](int index) {
        if (self) {
            self->chooseType(index);
        }
    });
}

void SaveProjectPage::chooseType(int index)
{
    m_controller.chooseType(index);
}

void SaveProjectPage::openCustomerPicker()
{
    const std::vector<NopDepartment>& departments = m_controller.departments();
    if (departments.empty()) {
        KitToast::show(this, AppL10n::current().noAvailableCustomers());
        return;
    }
    const ProjectForm& form = m_controller.form();
    QStringList rows;
    // Stays -1 when the form has no customer or its id is not in the list, so no row is marked as
    // current.
    int current = -1;
    for (std::size_t i = 0; i < departments.size(); ++i) {
        rows << departments[i].pickerText();
        if (form.departmentId && departments[i].id == *form.departmentId) {
            current = static_cast<int>(i);
        }
    }
    QPointer<SaveProjectPage> self(this);
    KitOptionPicker::pick(this, AppL10n::current().selectCustomer(), rows, current, [self](int index) {
        if (self) {
            self->chooseCustomer(index);
        }
    });
}

// `index` is a row of departments(), in the order openCustomerPicker() listed them.
void SaveProjectPage::chooseCustomer(int index)
{
    m_controller.chooseCustomer(index);
}

// Does no redrawing itself; the prompt comes back when the controller emits `floorPlanChanged`.
void SaveProjectPage::deleteFloorPlan()
{
    m_controller.deleteFloorPlan();
}

// Passes a function that reads the name instead of the name itself, so the controller gets the
// text as it stands when it asks, including what was typed after the upload began. The inner
// lambda holds only the page pointer, so it can outlive this call.
void SaveProjectPage::uploadFloorPlan()
{
    QCoro::Task<> uploading
        = m_calls.run([&] { return m_controller.uploadFloorPlan([this] { return m_name->text(); }); });
    Q_UNUSED(uploading);
}

void SaveProjectPage::save()
{
    // The button is disabled only while saving, so a click during loading does get here. The
    // fields are not filled yet at that point, and takeTexts() would replace the project's texts
    // with blanks.
    if (m_controller.saving() || m_controller.loading()) {
        return;
    }
    // Picks up text that was set by code and so never emitted `textEdited`.
    takeTexts();
    QCoro::Task<> saving = m_calls.run([&] { return m_controller.save(); });
    Q_UNUSED(saving);
}
