/*
 * Shows the projects as a searchable grid of cards with buttons to add, edit, delete and refresh.
 * The controller owns the project model and reports by signals; the page keeps one guarded card
 * pointer per project id and creates or removes cards as those signals arrive. What is visible is
 * decided in a single place, which filters the model, hands the matching cards to the grid in
 * model order and otherwise shows a message. Anything that alters the cards, the search text, the
 * language or the loading state must therefore end in that step. Adding or editing a project opens
 * a page and reloads the list if something was saved.
 */
#include "ui/projects/project_list_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/router/page_registry.h"
#include "app/settings/language.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_icons.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/project_detail_page.h"
#include "ui/projects/projects_widgets.h"
#include "ui/projects/save_project_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using brenmor_client::AssetId;
using brenmor_client::ProjectInfo;

namespace {

AppLanguage activeLanguage()
{
    // Read on every call instead of being stored, so the filter follows a change of language.
    return toAppLanguage(AppLocalizer::instance().language());
}

// The first floor plan's picture address, or empty.
QString cardPictureUrl(const ProjectInfo& project, const QString& baseUrl)
{
    // The list, its first entry and that entry's link can each be missing. They are tested in this
    // order because each test relies on the one before.
    if (!project.floorPlans || project.floorPlans->empty() || !project.floorPlans->front().publicLink) {
        return {};
    }
    return baseUrl + *project.floorPlans->front().publicLink;
}

// A text in at most `lines` lines of `width`, the last one cut with an ellipsis.
QString elideToLines(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    QStringList out;
    QString rest = text;
    // An empty text or a line count of 0 skips the loop and gives an empty string.
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        // The last permitted line takes all that remains and is shortened if needed. An earlier
        // line ends the loop only when the remainder fits.
        if (line == lines - 1 || metrics.horizontalAdvance(rest) <= width) {
            out << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int fit = rest.size();
        // Stops at one character even if that is too wide, so every pass uses up some text.
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width) {
            --fit;
        }
        // Backs up to a word boundary. If 12 characters of "North Hall Annex" fit, the cut "North
        // Hall A" has its last space at 10, so fit becomes 11, the line is "North Hall" and
        // "Annex" remains. With no space, or one only at the start, the word itself is cut.
        const int space = rest.left(fit).lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            fit = space + 1;
        }
        out << rest.left(fit).trimmed();
        rest = rest.mid(fit);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The cards laid out in rows: cells at most 240 wide, 264 high, 8 apart.
class ProjectGrid : public QWidget {
public:
    explicit ProjectGrid(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    void setCards(QList<QWidget*> cards)
    {
        // Cards that drop out of the list are not hidden here; the caller does that first, as
        // applySearch shows.
        m_cards = std::move(cards);
        relayout();
    }

    void relayout()
    {
        // Positions follow from the index alone: with three columns, card 5 goes to row 1, column
        // 2. The height is fixed to fit all the rows, so the surrounding list can scroll the grid
        // as one piece.
        const ProjectGridShape shape = ProjectGridShape::forWidth(width());
        const int count = static_cast<int>(m_cards.size());
        setFixedHeight(static_cast<int>(shape.height(count)));
        for (int i = 0; i < count; ++i) {
            const int row = i / shape.columns;
            const int column = i % shape.columns;
            const double x = column * (shape.cellWidth + ProjectGridShape::kSpacing);
            const double y = row * (ProjectGridShape::kCellHeight + ProjectGridShape::kSpacing);
            m_cards[i]->setGeometry(QRectF(x, y, shape.cellWidth, ProjectGridShape::kCellHeight).toRect());
            // New cards are hidden by addCard, so they first appear here, once they have their
            // place.
            m_cards[i]->show();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // relayout changes the height itself, which causes another resize event. Reacting to width
        // alone keeps that from running the layout again.
        if (event->oldSize().width() != width()) {
            relayout();
        }
    }

private:
    // Holds the display order of the cards now shown. Cards filtered out are absent from it but
    // remain children of the grid.
    QList<QWidget*> m_cards;
};

// The card keeps its own copy of the project, so its handlers can pass the project on whatever
// happens to the model. It carries out no action itself and reports each button as a signal.
ProjectCard::ProjectCard(
    const ProjectInfo& project, std::shared_ptr<PlanImages> images, const QString& baseUrl, QWidget* parent)
    : QWidget(parent)
    , m_project(project)
    , m_picture(new RemoteImageView(RemoteImageView::Fit::cover, this))
    , m_name(new QLabel(this))
    , m_alarm(projects::iconButton(projects::icons::bell, KitResources::style().warning, 18, this))
    , m_edit(projects::iconButton(projects::icons::edit, KitResources::style().primary, 18, this))
    , m_delete(projects::iconButton(projects::icons::remove, KitResources::style().danger, 18, this))
{
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 4);
    column->setSpacing(6);
    m_picture->setFixedHeight(180);
    m_picture->setCornerRadius(8);
    m_picture->setShowsNoImage(true);
    // The address is empty for a project without a linked floor plan, the case for which the view
    // is told to show that there is no image.
    m_picture->setSource(images, cardPictureUrl(project, baseUrl));
    column->addWidget(m_picture);
    QFont f = m_name->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    m_name->setFont(f);
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label may show a shortened name, so the tooltip carries the whole one.
    m_name->setToolTip(project.name);
    column->addWidget(m_name, 1);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    buttons->addStretch();
    buttons->addWidget(m_alarm);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);
    m_alarm->setObjectName(QStringLiteral("alarmButton"));
    m_edit->setObjectName(QStringLiteral("editButton"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    connect(m_alarm, &QToolButton::clicked, this, &ProjectCard::alarmConfigRequested);
    connect(m_edit, &QToolButton::clicked, this, &ProjectCard::editRequested);
    connect(m_delete, &QToolButton::clicked, this, &ProjectCard::deleteRequested);
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_alarm->setToolTip(t.alarmConfiguration());
        m_edit->setToolTip(t.editAction());
        m_delete->setToolTip(t.deleteAction());
    });
    // The repaint is needed because paintEvent reads the outline and surface colours from the
    // style each time.
    KitResources::followStyle(this, [this] {
        projects::setTextColor(m_name, KitResources::style().text);
        update();
    });
}

void ProjectCard::elideName()
{
    // The label has no text until the first resize calls this, since its width is not known
    // earlier. The full name is wrapped afresh each time, and the minimum of 10 keeps the width
    // positive in a very narrow card.
    m_name->setText(elideToLines(m_project.name, m_name->fontMetrics(), std::max(10, m_name->width()), 2));
}

void ProjectCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideName();
}

void ProjectCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(KitResources::style().divider, 1));
    p.setBrush(KitResources::style().surface);
    // Half a pixel of inset centres the one-pixel outline on the pixels and keeps it within the
    // card.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The buttons consume their own clicks, so using one of them does not open the project as
    // well.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit opened();
    }
}

ProjectListPage::ProjectListPage(ProjectsEnvPtr env, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(m_env->context->login->client(),
          [this](ProjectInfo project) {
              // The controller calls this to have a deletion confirmed. The texts are fetched at
              // that moment, so the question appears in the language then in use.
              const AppL10n& t = AppL10n::current();
              return kitConfirm(
                  this, t.deleteProjectTitle(), t.deleteProjectText(project.name), t.deleteAction(), true);
          })
    , m_title(new QLabel(this))
    , m_search(new QLineEdit(this))
    , m_refresh(projects::iconButton(projects::icons::refresh, KitResources::style().primary, 20, this))
    , m_add(new KitButton(KitButton::Kind::primary, QString(), this))
    , m_list(new KitPagedList(this))
    , m_grid(new ProjectGrid())
    , m_empty(new QLabel())
{
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        setPalette(pal);
        projects::setTextColor(m_title, KitResources::style().text);
        projects::setTextColor(m_empty, kitColor(KitColor::mutedText));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    QFont f = m_title->font();
    f.setPixelSize(18);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(34);
    m_search->addAction(kitIcon(KitIcon::search, kitColor(KitColor::mutedText), 16), QLineEdit::LeadingPosition);
    m_search->setObjectName(QStringLiteral("projectSearch"));
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    auto* add = static_cast<KitButton*>(m_add);
    add->setObjectName(QStringLiteral("addButton"));
    add->setIcon(kitSvgIcon(projects::icons::add, kitColor(KitColor::onAccent), 16));
    bar->addWidget(m_search, 1);
    bar->addWidget(m_refresh);
    bar->addWidget(m_add);
    column->addLayout(bar);

    // The grid and the empty message share one widget, which is the list's single item.
    // applySearch shows one of the two at a time.
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 16);
    contentColumn->addWidget(m_grid);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(200);
    m_empty->setWordWrap(true);
    contentColumn->addWidget(m_empty);
    m_list->appendItem(content);
    column->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Spaces at the ends are ignored, so " hall " searches for "hall". Typing filters the
        // projects already held and sends no request.
        m_searchText = text.trimmed();
        applySearch();
    });
    // The button goes through the list, not directly to the controller, so the list knows that a
    // refresh is running. Its refreshRequested signal starts the work and finishRefresh below
    // closes it.
    connect(m_refresh, &QToolButton::clicked, m_list, &KitPagedList::refresh);
    connect(m_list, &KitPagedList::refreshRequested, this, [this] {
        QCoro::Task<> refreshing = m_calls.run([&] { return refresh(); });
        Q_UNUSED(refreshing);
    });
    connect(add, &QPushButton::clicked, this, [this] { editProject(std::nullopt); });
    connect(&m_controller, &ProjectListController::cleared, this, [this] { removeCards(); });
    // Needed even when no card changes, because the message for an empty list depends on whether
    // loading is under way.
    connect(&m_controller, &ProjectListController::loadingChanged, this, [this] { applySearch(); });
    connect(&m_controller, &ProjectListController::projectAdded, this,
        [this](const ProjectInfo& project) { addCard(project); });
    connect(&m_controller, &ProjectListController::loaded, this, [this] {
        applySearch();
        emit loadFinished();
    });
    connect(&m_controller, &ProjectListController::refreshEnded, this,
        [this](ProjectListController::RefreshOutcome outcome, const QString& failure) {
            // Called before the outcome is examined, so that a superseded refresh also ends the
            // list's refreshing state.
            m_list->finishRefresh();
            // A superseded refresh leaves the cards alone and does not announce a finished load.
            if (outcome == ProjectListController::RefreshOutcome::superseded) {
                return;
            }
            // On failure the existing cards stay usable. loadFinished is still emitted, so a
            // listener waiting for the end of loading is not left hanging.
            if (outcome == ProjectListController::RefreshOutcome::failed) {
                applySearch();
                emit loadFinished();
                KitToast::show(this, AppL10n::current().projectListRefreshFailed(failure), KitToast::Kind::failure);
                return;
            }
            // Every card is rebuilt because each holds a copy of its project and would go on
            // showing the old name and picture.
            removeCards();
            for (const ProjectInfo& project : m_controller.model().projects()) {
                addCard(project);
            }
            applySearch();
            emit loadFinished();
            KitToast::show(this, AppL10n::current().projectListRefreshed());
        });
    connect(&m_controller, &ProjectListController::deleteFailed, this,
        [this] { KitToast::show(this, AppL10n::current().failedToDeleteProject(), KitToast::Kind::failure); });
    connect(&m_controller, &ProjectListController::projectDeleted, this, [this](const ProjectInfo& project) {
        // take removes the entry and gives a null pointer for an unknown id. Deletion is deferred
        // because the request may have come from this card's own button, and applySearch then
        // gives the grid a list without it.
        if (QPointer<ProjectCard> card = m_cards.take(project.id.id())) {
            card->deleteLater();
        }
        applySearch();
        KitToast::show(this, AppL10n::current().projectDeleted(project.name), KitToast::Kind::success);
    });
    // The search is applied again since both the filter and the empty message depend on the
    // language.
    AppLocalizer::bind(this, [this, add] {
        const AppL10n& t = AppL10n::current();
        m_title->setText(t.myProjects());
        m_search->setPlaceholderText(t.searchAction());
        m_refresh->setToolTip(t.refreshAction());
        add->setText(t.addAction());
        applySearch();
    });
    // Comes last so that the signals of the first load, including any sent as it starts, find
    // their handlers connected.
    reload();
}

ProjectListPage::~ProjectListPage() = default;

void ProjectListPage::reload()
{
    QCoro::Task<> loading = m_calls.run([&] { return m_controller.loadProjects(); });
    Q_UNUSED(loading);
}

QCoro::Task<> ProjectListPage::refresh()
{
    // Returned without awaiting, so a caller can wait for the end itself; the visible result is
    // handled in the refreshEnded handler.
    return m_controller.refresh();
}

void ProjectListPage::removeCards()
{
    // The pointers are guarded because a card may already have been destroyed elsewhere. The rest
    // are deleted later, not at once, as one of their signals may still be running.
    for (const QPointer<ProjectCard>& card : std::as_const(m_cards)) {
        if (card) {
            card->deleteLater();
        }
    }
    m_cards.clear();
}

void ProjectListPage::addCard(const ProjectInfo& project)
{
    auto* card = new ProjectCard(project, m_env->images, m_env->context->login->client().baseUrl(), m_grid);
    // Hidden until applySearch has found that it matches the search and the grid has placed it;
    // otherwise it could flash up in the corner.
    card->hide();
    m_cards.insert(project.id.id(), card);
    // Capturing the card is sound because it is also the sender: the connection ends when the card
    // is destroyed.
    connect(card, &ProjectCard::opened, this, [this, card] { openProject(card->project()); });
    connect(card, &ProjectCard::alarmConfigRequested, this,
        [this, card] { m_env->context->pushRoute(pageroutes::alarmConfig, card->project()); });
    connect(card, &ProjectCard::editRequested, this, [this, card] { editProject(card->project().id); });
    connect(card, &ProjectCard::deleteRequested, this, [this, card] { deleteProject(card->project()); });
    // Run for each card, so projects appear one by one as they arrive.
    applySearch();
}

void ProjectListPage::applySearch()
{
    QList<QWidget*> shown;
    for (const ProjectInfo* project : m_controller.model().filtered(m_searchText, activeLanguage())) {
        // A project in the model without a card is passed over. The order of the shown cards is
        // that of the filtered model, not of m_cards.
        if (ProjectCard* card = m_cards.value(project->id.id())) {
            shown << card;
        }
    }
    // Hiding has to be done here because the grid handles just the cards it is given.
    for (const QPointer<ProjectCard>& card : std::as_const(m_cards)) {
        if (card && !shown.contains(card)) {
            card->hide();
        }
    }
    m_grid->setCards(shown);
    m_grid->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    // The loading text appears only while there are no projects at all. A search without a match
    // during loading shows the "no related projects" text instead.
    m_empty->setText(m_controller.loading() && m_controller.model().projects().empty()
            ? AppL10n::current().loading()
            : AppL10n::current().noRelatedProjects());
}

QStringList ProjectListPage::shownNames() const
{
    QStringList names;
    // Built from the filtered model and not from the cards, so it gives the names in display order
    // even if a card is not there yet.
    for (const ProjectInfo* project : m_controller.model().filtered(m_searchText, activeLanguage())) {
        names << project->name;
    }
    return names;
}

ProjectCard* ProjectListPage::cardOf(const QString& projectId) const
{
    // Null for an id without an entry, and also when the card behind the entry has been destroyed.
    return m_cards.value(projectId);
}

bool ProjectListPage::showsEmptyState() const
{
    // isHidden reflects the label's own setting, whereas isVisible would also be false while the
    // page itself is not on screen. The text is compared because the same label shows the loading
    // message.
    return !m_empty->isHidden() && m_empty->text() == AppL10n::current().noRelatedProjects();
}

void ProjectListPage::openProject(const ProjectInfo& project)
{
    m_env->context->push(new ProjectDetailPage(m_env, project));
}

void ProjectListPage::editProject(std::optional<AssetId> id)
{
    // No id means a new project, which is how the add button calls this.
    QCoro::Task<> editing = m_calls.run([&] { return runEdit(std::move(id)); });
    Q_UNUSED(editing);
}

QCoro::Task<> ProjectListPage::runEdit(std::optional<AssetId> id)
{
    // The page can be closed while the editor is open, so members are used after the wait only if
    // this pointer still holds.
    QPointer<ProjectListPage> self(this);
    auto saved = std::make_shared<bool>(false);
    auto* page = new SaveProjectPage(m_env, std::move(id), [saved] { *saved = true; });
    QCoro::Task<bool> editing = projects::pushForResult(m_env, page, saved);
    const bool changed = co_await std::move(editing);
    // A saved change reloads the whole list, which replaces the cards and their copies of the
    // project; leaving without saving keeps the list as it is.
    if (self && changed) {
        reload();
    }
}

void ProjectListPage::deleteProject(const ProjectInfo& project)
{
    // The question to the user is asked by the controller through the callback given in the
    // constructor. The card is removed only when projectDeleted arrives, so a failed deletion
    // leaves it in place.
    QCoro::Task<> deleting = m_calls.run([&] { return m_controller.deleteProject(project); });
    Q_UNUSED(deleting);
}
