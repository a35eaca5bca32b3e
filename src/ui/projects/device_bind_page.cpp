/*
 * Shows a project's floor plan with one movable device mark and, around it, the page that binds a
 * device to that project at the marked place. A left click or drag becomes a percent position in
 * the picker, whose signal makes the page redraw its heading. The selector rows open pickers whose
 * chosen index goes to the controller; the controller holds the chosen type, the device list and
 * the chosen device, and answers through signals that redraw the rows or show a toast. Pressing
 * the bind button hands the mark's position to the controller, and a successful end runs the
 * caller's callback and then leaves the page.
 */
#include "ui/projects/device_bind_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/projects_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace brenmor_client;

namespace {

constexpr int kLabelWidth = 120;
const QString kRequiredMark = QStringLiteral(" ※");

} // namespace

MarkerPickerView::MarkerPickerView(QWidget* parent)
    : QWidget(parent)
    , m_plan(new PlanPicture(this))
{
    setFixedHeight(kHeight);
    setCursor(Qt::CrossCursor);
    // The note for a missing plan is painted in paintEvent rather than held in a label, so only a
    // repaint brings it into a new language.
    AppLocalizer::bind(this, [this] { update(); });
}

// Leaves m_at alone: the mark is kept in percent, so it holds its relative place whichever plan or
// size comes next.
void MarkerPickerView::setPlan(std::shared_ptr<PlanImages> images, const QString& url,
    std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight)
{
    m_plan->setPlan(std::move(images), url, imageWidth, imageHeight);
}

// No signal follows, so a caller that shows the coordinates has to refresh its own heading
// afterwards.
void MarkerPickerView::setPosition(MarkPosition at)
{
    m_at = at;
    update();
}

// Both place() and paintEvent() read the plan's geometry, so it has to be laid out again for the
// new size before the next click or paint uses it.
void MarkerPickerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_plan->relayout();
}

// A point that tapToPercent cannot map leaves the mark where it was and sends nothing. Otherwise
// m_at is stored before the signal goes out, because DeviceBindPage ignores the signal's argument
// and reads position() again.
void MarkerPickerView::place(QPointF point)
{
    if (const std::optional<MarkPosition> at = m_plan->geometry().tapToPercent(point)) {
        m_at = *at;
        update();
        emit positionChanged(m_at);
    }
}

void MarkerPickerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        place(event->position());
    }
}

// Qt reports no button() for a move event, so the held buttons() are tested instead; this also
// keeps a drag with another button from moving the mark.
void MarkerPickerView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        place(event->position());
    }
}

// Paints from back to front: rounded clip, backdrop, plan, then the mark, which has to come last
// to stay visible. With no plan the note is drawn; with a plan whose scaled pixmap is still null
// only the backdrop shows. The mark is drawn in all three cases.
void MarkerPickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    p.fillRect(rect(), kitColor(KitColor::pictureBackdrop));
    if (!m_plan->hasPlan()) {
        m_plan->drawNoPlanNote(p);
    } else if (!m_plan->scaled().isNull()) {
        p.drawPixmap(m_plan->geometry().planRect().topLeft(), m_plan->scaled());
    }
    const QRectF mark = m_plan->geometry().markRect(m_at);
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(KitColor::markDevice));
    p.drawEllipse(mark);
    // A 14 pixel glyph inset by 5 is centred in a mark 24 pixels wide (5 + 14 + 5), so the size,
    // the inset and markRect have to change together.
    const QPixmap glyph
        = kitSvgPixmap(projects::icons::radioWaves, kitColor(KitColor::onAccent), 14, devicePixelRatioF());
    p.drawPixmap(mark.topLeft() + QPointF(5, 5), glyph);
}

// Writes the new title label to `heading`, which must not be null. The label starts empty, and the
// caller fills it with markerMapHeading. The card becomes the picker's parent and from then on
// deletes it.
KitCard* markerMapCard(
    const ProjectsEnv& env, const ProjectInfo& project, MarkerPickerView* picker, QLabel** heading, QWidget* parent)
{
    const KitStyle& style = KitResources::style();
    auto* card = new projects::Card(parent);
    auto* headingRow = new QHBoxLayout();
    auto* icon = new QLabel(card);
    icon->setPixmap(kitSvgPixmap(projects::icons::picture, style.primary, 18, card->devicePixelRatioF()));
    headingRow->addWidget(icon);
    *heading = projects::textLabel(QString(), 14, true, style.text, card);
    headingRow->addWidget(*heading, 1);
    card->body()->addLayout(headingRow);
    picker->setParent(card);
    card->body()->addWidget(picker);
    const std::optional<FloorPlan> plan = project.floorPlans && !project.floorPlans->empty()
        ? std::optional<FloorPlan>(project.floorPlans->front())
        : std::nullopt;
    // A project without plans and a plan without a link both end as an empty link, which is passed
    // on as an empty URL. The base address must not be added in that case, or the URL would look
    // like a real picture.
    const QString link = plan && plan->publicLink ? *plan->publicLink : QString();
    picker->setPlan(env.images, link.isEmpty() ? QString() : env.context->login->client().baseUrl() + link,
        plan ? plan->imageWidth : std::nullopt, plan ? plan->imageHeight : std::nullopt);
    return card;
}

// Two fixed decimals with a point in every language: x = 12.5 and y = 40 give "12.50" and "40.00".
QString markerMapHeading(MarkPosition at)
{
    return AppL10n::current().markerMap(QString::number(at.x, 'f', 2), QString::number(at.y, 'f', 2));
}

// m_controller is built from m_env and m_project, not from the arguments, which have been moved
// from by then. Members are initialised in the order the class declares them, so those two must
// stay declared ahead of the controller.
DeviceBindPage::DeviceBindPage(ProjectsEnvPtr env, ProjectInfo project, std::function<void()> onBound, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_onBound(std::move(onBound))
    , m_controller(m_env->context->login->client(), m_project.id,
          bindDeviceTypes(m_env->context->login->dictionaries()),
          [this](QString deviceName) {
              // The texts are looked up when the question is asked, not when the page is built, so
              // they follow a language change made in between.
              const AppL10n& t = AppL10n::current();
              return kitConfirm(
                  this, t.confirmBind(), t.bindDeviceText(deviceName, m_project.name), t.confirm(), false);
          })
    , m_picker(new MarkerPickerView())
    , m_heading(nullptr)
    , m_bind(new KitButton(KitButton::Kind::primary))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    const KitStyle& style = KitResources::style();
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // This gives m_picker its parent and sets m_heading, which render() uses without a null check,
    // so it has to run before the first render().
    column->addWidget(markerMapCard(*m_env, m_project, m_picker, &m_heading, body));

    auto* infoCard = new projects::Card(body);
    QLabel* infoTitle = nullptr;
    infoCard->body()->addWidget(kit::sectionTitle(&infoTitle, infoCard));
    auto* legend = projects::textLabel(QString(), 12, false, style.secondaryText, infoCard);
    infoCard->body()->addWidget(legend);
    auto* typeRow = new projects::SelectorRow(kLabelWidth, infoCard);
    // The rows are not members: render() and deviceText() find them by these object names, so a
    // renamed row would silently stop being updated.
    typeRow->setObjectName(QStringLiteral("typeRow"));
    infoCard->body()->addWidget(typeRow);
    infoCard->body()->addWidget(new KitDivider(Qt::Horizontal, infoCard));
    auto* deviceRow = new projects::SelectorRow(kLabelWidth, infoCard);
    deviceRow->setObjectName(QStringLiteral("deviceRow"));
    infoCard->body()->addWidget(deviceRow);
    column->addWidget(infoCard);
    column->addStretch();
    scroll->setWidget(body);
    s.body->addWidget(scroll, 1);

    // The button sits outside the scroll area, so it stays in view however long the form gets.
    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 12);
    m_bind->setObjectName(QStringLiteral("bindButton"));
    m_bind->setMinimumHeight(40);
    bottomRow->addWidget(m_bind);
    s.body->addWidget(bottom);

    connect(m_picker, &MarkerPickerView::positionChanged, this, [this] { render(); });
    connect(typeRow, &projects::SelectorRow::clicked, this, &DeviceBindPage::openTypePicker);
    connect(deviceRow, &projects::SelectorRow::clicked, this, &DeviceBindPage::openDevicePicker);
    connect(m_bind, &QPushButton::clicked, this, &DeviceBindPage::bind);
    connect(&m_controller, &DeviceBindController::changed, this, [this] { render(); });
    connect(&m_controller, &DeviceBindController::devicesLoadFailed, this,
        [this] { KitToast::show(this, AppL10n::current().failedToLoadDeviceList(), KitToast::Kind::failure); });
    connect(&m_controller, &DeviceBindController::devicesLoaded, this, &DeviceBindPage::devicesLoaded);
    connect(&m_controller, &DeviceBindController::invalid, this,
        [this](const QString& text) { KitToast::show(this, text); });
    // On failure the page stays open for another try. On success the callback runs before back(),
    // while the page is still there; it may be empty, and calling an empty std::function would
    // throw.
    connect(&m_controller, &DeviceBindController::bindEnded, this, [this](const std::optional<QString>& failure) {
        if (failure) {
            KitToast::show(this, AppL10n::current().bindFailed(*failure), KitToast::Kind::failure);
            return;
        }
        KitToast::show(this, AppL10n::current().boundSuccessfully(), KitToast::Kind::success);
        if (m_onBound) {
            m_onBound();
        }
        m_env->context->back();
    });
    // The labels are created empty and get their text here. render() comes along because the
    // placeholders and the map heading are translated too.
    AppLocalizer::bind(this, [this, bar = s.bar, infoTitle, legend, typeRow, deviceRow] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.boundDevice());
        infoTitle->setText(t.deviceInfo());
        legend->setText(t.requiredFieldsLegend());
        projects::setFormLabel(typeRow->label(), t.deviceType(), kRequiredMark);
        projects::setFormLabel(deviceRow->label(), t.boundDevice(), kRequiredMark);
        m_bind->setText(t.bindAction());
        render();
    });
}

DeviceBindPage::~DeviceBindPage() = default;

QString DeviceBindPage::markerHeading() const
{
    return m_heading->text();
}

// Returns what the row shows, which may be the placeholder or the loading text rather than a
// device name.
QString DeviceBindPage::deviceText() const
{
    const auto* row = findChild<projects::SelectorRow*>(QStringLiteral("deviceRow"));
    return row ? row->value() : QString();
}

// Rebuilds the heading and both rows from the picker and the controller and keeps no state of its
// own, so it can run after any change. The flag given to setValue is true when the text is a
// placeholder and not a choice.
void DeviceBindPage::render()
{
    const AppL10n& t = AppL10n::current();
    m_heading->setText(markerMapHeading(m_picker->position()));
    const std::optional<QString>& type = m_controller.selectedType();
    if (auto* typeRow = findChild<projects::SelectorRow*>(QStringLiteral("typeRow"))) {
        typeRow->setValue(type.value_or(t.pleaseSelect()), !type);
    }
    if (auto* deviceRow = findChild<projects::SelectorRow*>(QStringLiteral("deviceRow"))) {
        if (const std::optional<BindChoice>& device = m_controller.selectedDevice()) {
            deviceRow->setValue(device->name, false);
        } else {
            deviceRow->setValue(m_controller.devicesLoading() ? t.loadingDots() : t.pleaseSelect(), true);
        }
    }
}

void DeviceBindPage::openTypePicker()
{
    const AppL10n& t = AppL10n::current();
    const QStringList& types = m_controller.deviceTypes();
    if (types.isEmpty()) {
        KitToast::show(this, t.noDeviceTypes());
        return;
    }
    const std::optional<QString>& type = m_controller.selectedType();
    // -1 stands for no current row, both when no type is chosen and when indexOf does not find it.
    const int current = type ? static_cast<int>(types.indexOf(*type)) : -1;
    projects::pickRow(this, t.selectDeviceType(), types, current, &DeviceBindPage::chooseType);
}

// Dropping a QCoro task does not stop its coroutine. The result reaches the page through the
// controller's signals.
void DeviceBindPage::chooseType(int index)
{
    QCoro::Task<> loading = m_calls.run([&] { return m_controller.chooseType(index); });
    Q_UNUSED(loading);
}

// The checks run from the earliest missing step to the latest. Loading is tested before the empty
// list, since a list still on its way must not be reported as having no devices.
void DeviceBindPage::openDevicePicker()
{
    const AppL10n& t = AppL10n::current();
    if (!m_controller.selectedType()) {
        KitToast::show(this, t.selectDeviceTypeFirst());
        return;
    }
    if (m_controller.devicesLoading()) {
        KitToast::show(this, t.deviceListLoading());
        return;
    }
    const std::vector<BindChoice>& choices = m_controller.choices();
    if (choices.empty()) {
        KitToast::show(this, t.noBindableDevices());
        return;
    }
    const std::optional<BindChoice>& selected = m_controller.selectedDevice();
    QStringList names;
    int current = -1;
    // Rows keep the order of the choices, because chooseDevice passes the picked row number on as
    // an index into them. If the selected device equals the third choice, current becomes 2;
    // without a match it stays -1.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        names << choices[i].name;
        if (selected && *selected == choices[i]) {
            current = static_cast<int>(i);
        }
    }
    projects::pickRow(this, t.selectDevice(), names, current, &DeviceBindPage::chooseDevice);
}

void DeviceBindPage::chooseDevice(int index)
{
    m_controller.chooseDevice(index);
}

// The page checks nothing itself: a missing choice comes back through `invalid`, the question is
// asked through the lambda given to the controller, and the end arrives as `bindEnded`.
void DeviceBindPage::bind()
{
    QCoro::Task<> binding = m_calls.run([&] { return m_controller.bind(m_picker->position()); });
    Q_UNUSED(binding);
}
