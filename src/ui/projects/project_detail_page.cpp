/*
 * Shows one project: a floor plan with draggable marks, chips that show or hide them, and four
 * cards leading to other pages. The page's controller holds the project, alarm count and reload
 * counter; each change is pushed into the tab, which decides for itself whether the picture or the
 * marks must be loaded again. The tab, the plan view and the chips work on one mark set owned by
 * the tab's controller, so a change to the set has to be followed by a call that tells the view.
 * Pages opened for editing report back through a shared flag, after which the marks are reloaded.
 * Code that waits for such a page or for the server checks that the tab still exists before
 * touching it.
 */
#include "ui/projects/project_detail_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/router/page_registry.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_badge.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_icons.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "platform/monitoring_point.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/asset_manage_page.h"
#include "ui/projects/data_center_page.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/mark_info_card.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/projects_widgets.h"
#include "ui/projects/save_point_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace brenmor_client;

namespace {

// The project's first floor plan.
std::optional<FloorPlan> firstPlan(const ProjectInfo& project)
{
    if (!project.floorPlans || project.floorPlans->empty()) {
        return std::nullopt;
    }
    return project.floorPlans->front();
}

// The values index m_cards, so they must keep the order of the features array in the DataTab
// constructor; openFeature switches on the same numbers.
enum Feature { dataFeature, reportsFeature, alarmsFeature, assetsFeature };

// The guarded pointer is taken by value, so the coroutine has its own copy. If the tab is already
// gone, it finishes without loading anything.
QCoro::Task<> reloadMarksOf(QPointer<DataTab> tab)
{
    if (tab) {
        QCoro::Task<> loading = tab->loadMarks();
        co_await std::move(loading);
    }
}

} // namespace

FeatureCard::FeatureCard(const char* icon, KitColor tint, QWidget* parent)
    : QWidget(parent)
    , m_title(projects::textLabel(QString(), 16, true, KitResources::style().text, this))
    , m_subtitle(projects::textLabel(QString(), 12, false, KitResources::style().secondaryText, this))
    , m_tile(new QLabel(this))
    , m_badge(nullptr)
{
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 10, 12);
    row->setSpacing(10);
    auto* tile = static_cast<QLabel*>(m_tile);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setAutoFillBackground(true);
    // Colour, pale fill and icon are all derived inside the callback, so each run replaces the
    // three together and they cannot drift apart. The fill is the tint at 14 percent opacity.
    KitResources::followStyle(tile, [tile, icon, tint] {
        const QColor colour = kitColor(tint);
        QColor pale = colour;
        pale.setAlphaF(0.14f);
        QPalette pal = tile->palette();
        pal.setColor(QPalette::Window, pale);
        tile->setPalette(pal);
        tile->setPixmap(kitSvgPixmap(icon, colour, 20, tile->devicePixelRatioF()));
    });
    // The badge is a child of the tile and not an item of the row, so it takes no width from the
    // texts.
    m_badge = new KitBadge(tile);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(this);
    KitResources::followStyle(chevron, [chevron] {
        chevron->setPixmap(
            kitIconPixmap(KitIcon::chevronRight, kitColor(KitColor::mutedText), 18, chevron->devicePixelRatioF()));
    });
    row->addWidget(chevron);
    // With no minimum width and an ignored size hint, a long title cannot force the card wider.
    // The labels take whatever width the row leaves and paintEvent shortens the text to it.
    m_title->setMinimumWidth(0);
    m_subtitle->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    KitResources::followStyle(this, [this] {
        projects::setTextColor(m_title, KitResources::style().text);
        projects::setTextColor(m_subtitle, KitResources::style().secondaryText);
        update();
    });
}

void FeatureCard::setTexts(const QString& title, const QString& subtitle)
{
    // The whole text is kept as a property because paintEvent overwrites the label's own text with
    // the shortened one. title() and every later shortening read the property.
    m_title->setProperty("full", title);
    m_subtitle->setProperty("full", subtitle);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_title->setToolTip(title);
    m_subtitle->setToolTip(subtitle);
}

void FeatureCard::setCount(int count)
{
    m_badge->setCount(std::max(0, count));
}

QString FeatureCard::badgeText() const
{
    return m_badge->count() > 0 ? m_badge->text() : QString();
}

QSize FeatureCard::minimumSizeHint() const
{
    // The width comes from the layout unchanged; just the height has a floor, so a layout needing
    // 50 gives 64 and one needing 80 stays at 80.
    const QSize laidOut = QWidget::minimumSizeHint();
    return {laidOut.width(), std::max(64, laidOut.height())};
}

QString FeatureCard::title() const
{
    return m_title->property("full").toString();
}

void FeatureCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is checked on release, so a press that is dragged off the card before letting
    // go does not open anything.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void FeatureCard::paintEvent(QPaintEvent*)
{
    // One line each, cut with an ellipsis.
    for (QLabel* label : {m_title, m_subtitle}) {
        // Shortening starts from the stored text, not from what the label shows, so a card that
        // grows wider gets its words back.
        const QString full = label->property("full").toString();
        const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, label->width()));
        // Setting a label's text asks for another repaint. Without this comparison each paint
        // could trigger the next one.
        if (label->text() != shown) {
            label->setText(shown);
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(KitResources::style().divider, 1));
    p.setBrush(KitResources::style().surface);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// The initialisers depend on the member order in the class: the controller reads m_env, and m_set
// is a reference into the controller. Moving m_controller above m_env or below m_set would use a
// member before it is constructed.
DataTab::DataTab(ProjectsEnvPtr env, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(*m_env->context->login, m_env->markLoadLimit)
    , m_set(m_controller.markSet())
    , m_plan(new FloorPlanView())
    , m_deviceChip(new KitCountChip())
    , m_pointChip(new KitCountChip())
    , m_add(new KitButton(KitButton::Kind::primary))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(12);

    auto* planCard = new projects::Card(this, 10, 12);
    m_plan->setParent(planCard);
    // The view gets a pointer to the same set that the chips and drags change, so the handlers
    // below call marksChanged or markMoved after altering it.
    m_plan->setMarkSet(&m_set);
    planCard->body()->addWidget(m_plan);
    auto* chips = new QWidget();
    auto* actions = new QHBoxLayout(chips);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_deviceChip->setObjectName(QStringLiteral("deviceChip"));
    m_pointChip->setObjectName(QStringLiteral("pointChip"));
    actions->addWidget(m_deviceChip);
    actions->addWidget(m_pointChip);
    m_add->setObjectName(QStringLiteral("addMarkButton"));
    m_add->setIcon(kitSvgIcon(projects::icons::add, kitColor(KitColor::onAccent), 16));
    // The add button goes under the chips when the card is too narrow for all three.
    planCard->body()->addWidget(new projects::SplitRow(chips, m_add, planCard));
    column->addWidget(planCard);

    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const struct {
        const char* icon;
        KitColor tint;
    } features[] = {{projects::icons::lineChart, KitColor::seriesBlue}, {projects::icons::table, KitColor::seriesGreen},
        {projects::icons::bell, KitColor::seriesRed}, {projects::icons::storage, KitColor::seriesPurple}};
    // The index gives both the cell and the meaning of the card: 2 lands in row 1, column 0 and is
    // alarmsFeature. It is captured by value so that each card keeps its own number.
    for (int i = 0; i < 4; ++i) {
        auto* card = new FeatureCard(features[i].icon, features[i].tint, this);
        card->setMinimumWidth(0);
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(card, i / 2, i % 2);
        m_cards << card;
        connect(card, &FeatureCard::clicked, this, [this, i] { openFeature(i); });
    }
    column->addLayout(grid);
    column->addStretch();

    connect(m_plan, &FloorPlanView::markDragged, this, [this](int index, MarkPosition at) {
        // The old position has to be read before moveMark overwrites it, because markMoved is
        // given the place the mark came from.
        const MarkPosition before = m_set.marks()[static_cast<std::size_t>(index)].at;
        m_set.moveMark(index, at);
        m_plan->markMoved(index, before);
    });
    connect(m_plan, &FloorPlanView::dragEnded, this, [this](int index) {
        // endDrag may put the mark back, so the place where it was dropped is noted first. In the
        // restored case that place is the old position handed to the view.
        const MarkPosition dropped = m_set.marks()[static_cast<std::size_t>(index)].at;
        switch (m_set.endDrag(index, m_plan->geometry())) {
        case PlanMarkSet::DragEnd::restored:
            m_plan->markMoved(index, dropped);
            break;
        // saveMark takes the mark by value, so a save under way keeps the dropped state even if
        // the set changes in the meantime.
        case PlanMarkSet::DragEnd::store: {
            QCoro::Task<> saving
                = m_calls.run([&] { return saveMark(m_set.marks()[static_cast<std::size_t>(index)]); });
            Q_UNUSED(saving);
            break;
        }
        case PlanMarkSet::DragEnd::nothing:
            break;
        }
    });
    connect(m_plan, &FloorPlanView::markTapped, this, &DataTab::openMark);
    connect(m_deviceChip, &KitCountChip::clicked, this, [this] {
        // The chip flips a flag in the set and leaves the marks themselves in place; its label and
        // the plan are then brought up to date separately.
        m_set.setDevicesShown(!m_set.devicesShown());
        refreshChips();
        m_plan->marksChanged();
    });
    connect(m_pointChip, &KitCountChip::clicked, this, [this] {
        m_set.setPointsShown(!m_set.pointsShown());
        refreshChips();
        m_plan->marksChanged();
    });
    connect(m_add, &QPushButton::clicked, this, &DataTab::showAddSheet);
    connect(&m_controller, &DataTabController::markLoadFailed, this,
        [this] { KitToast::show(this, AppL10n::current().failedToLoadMarkers(), KitToast::Kind::failure); });
    connect(&m_controller, &DataTabController::marksLoaded, this, [this] {
        m_plan->marksChanged();
        refreshChips();
        emit marksLoaded();
    });

    // This comes after the loop that fills m_cards, since the callback looks the cards up by their
    // Feature value. The chip labels are texts too, hence the refresh at the end.
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_add->setText(t.addAction());
        m_cards[dataFeature]->setTexts(t.dataCard(), t.dataCardSubtitle());
        m_cards[reportsFeature]->setTexts(t.reportsCard(), t.reportsCardSubtitle());
        m_cards[alarmsFeature]->setTexts(t.alarmsCard(), t.alarmsCardSubtitle());
        m_cards[assetsFeature]->setTexts(t.assetsCard(), t.assetsCardSubtitle());
        refreshChips();
    });
}

MarkInfoCard* DataTab::openCard() const
{
    // The guarded pointer turns null once the card is destroyed, so null means that no card is
    // open or none was opened yet.
    return m_openCard;
}

DataTab::~DataTab() = default;

void DataTab::setInputs(const ProjectInfo& project, int alarmCount, int reloadCounter)
{
    // Worked out before the members below are overwritten. The empty optional makes the first call
    // load even with counter 0; a second call with 0 and the same project does not load again, so
    // a new alarm count alone leaves the marks untouched.
    const bool reload = !m_reloadCounter || *m_reloadCounter != reloadCounter || !(project.id == m_project.id);
    m_project = project;
    m_reloadCounter = reloadCounter;
    m_cards[alarmsFeature]->setCount(alarmCount);
    const std::optional<FloorPlan> plan = firstPlan(project);
    const QString link = plan && plan->publicLink ? *plan->publicLink : QString();
    // The link is appended to the server's base address. A plan without a link gives an empty
    // address and counts as no plan in the comparison below.
    const QString url = link.isEmpty() ? QString() : m_env->context->login->client().baseUrl() + link;
    const std::optional<FloorPlan> shown = plan && !link.isEmpty() ? plan : std::nullopt;
    // The outer optional tells "nothing handed to the view yet" from "handed over, without a
    // plan". The first call therefore reaches setPlan even for a project with no plan, and later
    // calls skip it while address and plan stay the same.
    if (!m_shownPlan || url != m_planUrl || shown != *m_shownPlan) {
        m_planUrl = url;
        m_shownPlan = shown;
        m_plan->setPlan(
            m_env->images, url, plan ? plan->imageWidth : std::nullopt, plan ? plan->imageHeight : std::nullopt);
    }
    if (reload) {
        startMarkLoad();
    }
}

void DataTab::startMarkLoad()
{
    // Starts the load and returns without waiting; the outcome arrives through the controller's
    // marksLoaded or markLoadFailed signal.
    QCoro::Task<> loading = m_calls.run([&] { return loadMarks(); });
    Q_UNUSED(loading);
}

QCoro::Task<> DataTab::loadMarks()
{
    // Hands the controller's task straight to the caller, who can await it. The project is the one
    // last given to setInputs.
    return m_controller.loadMarks(m_project.id);
}

void DataTab::refreshChips()
{
    const AppL10n& t = AppL10n::current();
    // The label names what a click will do, so a chip whose marks are shown offers to hide them.
    m_deviceChip->setState(
        m_set.devicesShown(), m_set.deviceCount(), m_set.devicesShown() ? t.hideDevices() : t.showDevices());
    m_pointChip->setState(m_set.pointsShown(), m_set.pointCount(),
        m_set.pointsShown() ? t.hideMonitoringPoints() : t.showMonitoringPoints());
}

QCoro::Task<> DataTab::saveMark(PlanMark mark)
{
    // The tab can be destroyed while the save is waiting, so no member may be used after co_await
    // until this pointer has been checked.
    QPointer<DataTab> self(this);
    QCoro::Task<bool> saving = m_controller.saveMark(std::move(mark));
    const bool saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    if (!saved) {
        KitToast::show(this, AppL10n::current().failedToSaveMarker(AppL10n::current().platformRefusedChange()),
            KitToast::Kind::failure);
    }
    // Emitted for failure as well as success, after the failure message, so a listener learns of
    // every save that ends while the tab exists.
    emit markSaved(saved);
}

void DataTab::openMark(int index)
{
    // The index is checked because it also comes from callers outside the plan view; one that fits
    // no mark is ignored.
    if (index < 0 || index >= static_cast<int>(m_set.marks().size())) {
        return;
    }
    const PlanMark& mark = m_set.marks()[static_cast<std::size_t>(index)];
    // A mark whose info is still the empty alternative has nothing to show, so no card opens for
    // it.
    if (std::holds_alternative<std::monostate>(mark.info)) {
        return;
    }
    MarkInfoCard::Actions actions;
    QPointer<DataTab> self(this);
    // The tab's reload: it runs on when the card closes after its change.
    actions.reload
        = [self] { return self ? self->m_calls.run([&] { return reloadMarksOf(self); }) : reloadMarksOf(self); };
    if (mark.isPoint()) {
        const EntityId point = mark.entity;
        // The id is copied because mark refers into the set, while this action is kept by the card
        // and may run after the set has changed. Marks that are not points get no edit action.
        actions.edit = [self, point] {
            if (self) {
                QCoro::Task<> editing = self->m_calls.run([&] { return self->runEditPoint(point); });
                Q_UNUSED(editing);
            }
        };
    }
    auto* card = new MarkInfoCard(m_env, m_project, mark, this, std::move(actions));
    m_openCard = card;
    // The sheet is created around the card, so the card can be told about its sheet only after
    // open has returned.
    card->setSheet(KitBottomSheet::open(this, card, 0.85));
}

QCoro::Task<> DataTab::runEditPoint(EntityId point)
{
    // The pointer and the environment are locals and so live in the coroutine's own frame, which
    // stays valid if the tab is destroyed during a wait.
    QPointer<DataTab> self(this);
    ProjectsEnvPtr env = m_env;
    QCoro::Task<std::optional<MonitoringPoint>> reading = m_controller.loadPoint(point);
    const std::optional<MonitoringPoint> loaded = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (!loaded) {
        KitToast::show(this, AppL10n::current().failedToLoadPoint(), KitToast::Kind::failure);
        co_return;
    }
    // The flag has shared ownership because the page's callback and this coroutine both use it and
    // either may end first. The callback sets it on saving, and pushForResult is given the same
    // flag.
    auto saved = std::make_shared<bool>(false);
    auto* page = new SaveMonitoringPointPage(env, m_project, loaded, [saved] { *saved = true; });
    QCoro::Task<bool> editing = projects::pushForResult(env, page, saved);
    const bool changed = co_await std::move(editing);
    // Leaving the editor without a change skips the reload, unlike binding a device or adding a
    // point.
    if (self && changed) {
        startMarkLoad();
    }
}

void DataTab::showAddSheet()
{
    // The position in the list of labels is the index tested below, so reordering the labels means
    // reordering the branches.
    const AppL10n& t = AppL10n::current();
    QPointer<DataTab> self(this);
    KitOptionPicker::pick(
        this, QString(), {t.boundDevice(), t.addMonitoringPoint(), t.createWorkOrder()}, -1, [self](int index) {
            // The sheet has closed: act only while the tab is still there.
            if (!self) {
                return;
            }
            if (index == 0) {
                QCoro::Task<> binding = self->m_calls.run([&] { return self->runBind(); });
                Q_UNUSED(binding);
            } else if (index == 1) {
                QCoro::Task<> adding = self->m_calls.run([&] { return self->runAddPoint(); });
                Q_UNUSED(adding);
            } else if (index == 2) {
                // The draft refers to the project by id and takes its name for both titles. It is
                // filled by value and needs nothing from the tab afterwards.
                ProjectWorkorderDraft draft;
                draft.title = self->m_project.name;
                draft.workorderType = QStringLiteral("GENERAL");
                draft.refEntityType = QStringLiteral("PROJECT");
                draft.refId = self->m_project.id.id();
                draft.refTitle = self->m_project.name;
                self->m_env->context->pushRoute(pageroutes::createWorkorder, draft);
            }
        });
}

QCoro::Task<> DataTab::runBind()
{
    QPointer<DataTab> self(this);
    auto saved = std::make_shared<bool>(false);
    auto* page = new DeviceBindPage(m_env, m_project, [saved] { *saved = true; });
    QCoro::Task<bool> binding = projects::pushForResult(m_env, page, saved);
    co_await std::move(binding);
    if (self) {
        startMarkLoad(); // whatever the page answered
    }
}

QCoro::Task<> DataTab::runAddPoint()
{
    QPointer<DataTab> self(this);
    auto saved = std::make_shared<bool>(false);
    // Passing no point is what separates adding from runEditPoint, which hands the same page the
    // point it has loaded.
    auto* page = new SaveMonitoringPointPage(m_env, m_project, std::nullopt, [saved] { *saved = true; });
    QCoro::Task<bool> adding = projects::pushForResult(m_env, page, saved);
    co_await std::move(adding);
    // The answer of the page is not looked at, as in runBind; the marks are read again in either
    // case.
    if (self) {
        startMarkLoad();
    }
}

void DataTab::openFeature(int index)
{
    // The index is a Feature value bound when the cards were made. Two pages are reached by a
    // named route, the other pages are constructed here.
    switch (index) {
    case dataFeature:
        m_env->context->push(new PointDetailPage(m_env, m_project, {}));
        break;
    case reportsFeature:
        m_env->context->push(new DataCenterPage(m_env, true, m_project.id.id()));
        break;
    case alarmsFeature:
        m_env->context->pushRoute(pageroutes::alarmCenter, m_project);
        break;
    case assetsFeature:
        m_env->context->push(new AssetManagePage(m_env, m_project));
        break;
    default:
        break;
    }
}

// The initialisers use m_env, not the moved-from parameter. The tab is created without a parent
// because the scroll area takes ownership of it in setWidget.
ProjectDetailPage::ProjectDetailPage(ProjectsEnvPtr env, ProjectInfo project, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(m_env->context->login, std::move(project))
    , m_bar(nullptr)
    , m_tab(new DataTab(m_env))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    m_bar = s.bar;
    auto* scroll = kitScrollArea(nullptr, this);
    scroll->setWidget(m_tab);
    s.body->addWidget(scroll, 1);
    m_bar->setTitle(m_controller.project().name);
    connect(&m_controller, &ProjectDetailController::changed, this, &ProjectDetailPage::pushInputs);
    connect(&m_controller, &ProjectDetailController::projectLoadFailed, this,
        [this] { KitToast::show(this, AppL10n::current().failedToLoadProjectInfo(), KitToast::Kind::failure); });
    connect(&m_controller, &ProjectDetailController::alarmCountFailed, this,
        [this] { KitToast::show(this, AppL10n::current().failedToLoadAlarms(), KitToast::Kind::failure); });
    connect(&m_controller, &ProjectDetailController::alarmCountLoaded, this, &ProjectDetailPage::alarmCountLoaded);
    // The project passed in is shown at once. The load started next runs after the connections are
    // made, so its signals reach the page and lead back to pushInputs.
    pushInputs();
    QCoro::Task<> loading = m_calls.run([&] { return m_controller.loadProject(); });
    Q_UNUSED(loading);
}

ProjectDetailPage::~ProjectDetailPage() = default;

void ProjectDetailPage::pushInputs()
{
    // The title is set each time because a project read again may carry a new name.
    m_bar->setTitle(project().name);
    m_tab->setInputs(project(), alarmCount(), reloadCounter());
}
