#include "ui/workorders/workorder_list_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "core/async/detached.h"
#include "core/async/once_signal.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_icons.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/workorder_detail_page.h"
#include "ui/workorders/workorder_labels.h"
#include "ui/workorders/workorder_widgets.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using brenmor_client::TbClientService;
using brenmor_client::Workorder;
using brenmor_client::WorkorderView;

namespace {

constexpr int kPullRefreshLimitMs = 10000;
constexpr std::size_t kCardsPerChunk = 40;

QColor statusColor(const QString& status)
{
    const KitStyle& s = KitResources::style();
    if (status == QLatin1String("OPEN")) {
        return s.primary;
    }
    if (status == QLatin1String("PROCESSING")) {
        return s.warning;
    }
    if (status == QLatin1String("WAIT_ACCEPTANCE")) {
        return s.success;
    }
    return s.secondaryText;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Card

namespace {

constexpr int kPad = 14;
constexpr int kTagHeight = 22;
constexpr int kGap = 8;

QFont pixelFont(const QFont& base, int px, bool semiBold)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(semiBold ? QFont::DemiBold : QFont::Normal);
    return f;
}

int tagWidth(const QFontMetrics& fm, const QString& text)
{
    return fm.horizontalAdvance(text) + 14;
}

void drawTag(QPainter& p, const QRect& r, const QString& text, const QColor& color)
{
    QColor fill = color;
    fill.setAlpha(28);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

// The card is one painted widget (and its delete button): a list of thousands of them
// lays out and paints without a tree of labels per card.
struct WorkorderListCard::Geometry {
    int width = -1;
    int height = 0;
    QRect title;
    QString titleText;
    QRect statusTag;
    QRect typeTag;
    std::vector<std::pair<QRect, QString>> description;
    std::vector<std::pair<QRect, QString>> meta;
};

WorkorderListCard::WorkorderListCard(const WorkorderView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_delete(new QToolButton(this))
    , m_geometry(std::make_unique<Geometry>())
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& s = KitResources::style();
    const Workorder& w = view.workorder;
    setObjectName(QStringLiteral("card_") + w.id);
    setCursor(Qt::PointingHandCursor);
    m_statusText = workorderStatusLabel(t, w.status);
    m_statusColor = statusColor(w.status);
    if (w.workorderType && !w.workorderType->isEmpty()) {
        m_typeText = workorderTypeLabel(t, *w.workorderType);
    }
    m_metaTexts << t.woCreatedBy() + QLatin1Char(' ') + workordercard::creatorText(view);
    m_metaTexts << t.woAssignees() + QLatin1Char(' ') + workordercard::assigneesText(view, t.woUnassigned());
    const QString collaborators = workordercard::collaboratorsText(view);
    if (!collaborators.isEmpty()) {
        m_metaTexts << t.woCollaborators() + QLatin1Char(' ') + collaborators;
    }
    if (w.createTime) {
        m_metaTexts << t.woCreated() + QLatin1Char(' ') + workorderui::dateTimeText(*w.createTime);
    }
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(t.woDelete());
    m_delete->setIcon(kitSvgIcon(workorderui::icons::remove, s.danger, 18));
    m_delete->setFixedSize(26, 26);
    m_delete->setVisible(false);
    connect(m_delete, &QToolButton::clicked, this, &WorkorderListCard::deleteRequested);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

WorkorderListCard::~WorkorderListCard() = default;

QStringList WorkorderListCard::metaTexts() const
{
    return m_metaTexts;
}

const WorkorderListCard::Geometry& WorkorderListCard::geometryFor(int width) const
{
    Geometry& g = *m_geometry;
    if (g.width == width) {
        return g;
    }
    g = Geometry();
    g.width = width;
    const Workorder& w = m_view.workorder;
    const QFont titleFont = pixelFont(font(), 16, true);
    const QFont tagFont = pixelFont(font(), 12, false);
    const QFont bodyFont = pixelFont(font(), 14, false);
    const QFont metaFont = pixelFont(font(), 12, false);
    const QFontMetrics titleFm(titleFont);
    const QFontMetrics tagFm(tagFont);
    const QFontMetrics bodyFm(bodyFont);
    const QFontMetrics metaFm(metaFont);
    const int inner = std::max(40, width - 2 * kPad);
    int y = kPad;

    // Title, status tag and (room for) the delete button.
    const int deleteRoom = m_delete->isVisibleTo(this) ? m_delete->width() + 4 : 0;
    const int statusWidth = tagWidth(tagFm, m_statusText);
    g.statusTag = QRect(kPad + inner - deleteRoom - statusWidth, y, statusWidth, kTagHeight);
    const int titleWidth = std::max(10, g.statusTag.left() - kGap - kPad);
    g.titleText = titleFm.elidedText(w.title, Qt::ElideRight, titleWidth);
    const int rowHeight = std::max(titleFm.height(), kTagHeight);
    g.title = QRect(kPad, y, titleWidth, rowHeight);
    y += rowHeight + kGap;

    if (!m_typeText.isEmpty()) {
        g.typeTag = QRect(kPad, y, tagWidth(tagFm, m_typeText), kTagHeight);
        y += kTagHeight + kGap;
    }

    // The description: at most two lines, line height 1.35, cut with an ellipsis.
    if (!w.description.isEmpty()) {
        QString text = w.description;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int lineHeight = qRound(bodyFm.height() * 1.35);
        QTextLayout layout(text, bodyFont);
        layout.beginLayout();
        int start = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(inner);
            QString part = text.mid(line.textStart(), line.textLength());
            start = line.textStart() + line.textLength();
            if (i == 1 && start < text.size()) {
                part = bodyFm.elidedText(text.mid(line.textStart()), Qt::ElideRight, inner);
            }
            g.description.emplace_back(QRect(kPad, y, inner, lineHeight), part.trimmed());
            y += lineHeight;
        }
        layout.endLayout();
        y += kGap;
    }

    // The meta texts, wrapping: 12 apart side by side, 4 between lines.
    int x = kPad;
    const int metaHeight = metaFm.height();
    for (const QString& text : m_metaTexts) {
        const int natural = metaFm.horizontalAdvance(text) + 2;
        const int textWidth = std::min(inner, natural);
        if (x > kPad && x + textWidth > kPad + inner) {
            x = kPad;
            y += metaHeight + 4;
        }
        g.meta.emplace_back(QRect(x, y, textWidth, metaHeight),
            natural > inner ? metaFm.elidedText(text, Qt::ElideRight, inner) : text);
        x += textWidth + 12;
    }
    y += metaHeight + kPad;
    g.height = y;
    return g;
}

QSize WorkorderListCard::sizeHint() const
{
    int w = width();
    if (!testAttribute(Qt::WA_Resized) && parentWidget()) {
        w = parentWidget()->width(); // not laid out yet: as wide as the list
    }
    return {200, geometryFor(std::max(w, 200)).height};
}

QSize WorkorderListCard::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void WorkorderListCard::setDeleteVisible(bool visible)
{
    if (m_delete->isVisibleTo(this) == visible) {
        return;
    }
    m_delete->setVisible(visible);
    m_geometry->width = -1;
    update();
}

void WorkorderListCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_delete->move(width() - kPad - m_delete->width() + 4, kPad - 2);
    if (event->size().width() != event->oldSize().width()) {
        const int before = m_geometry->height;
        if (geometryFor(event->size().width()).height != before) {
            updateGeometry();
        }
    }
}

void WorkorderListCard::paintEvent(QPaintEvent*)
{
    const KitStyle& s = KitResources::style();
    const Geometry& g = geometryFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.divider, 1));
    p.setBrush(s.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    p.setFont(pixelFont(font(), 16, true));
    p.setPen(s.text);
    p.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, g.titleText);
    p.setFont(pixelFont(font(), 12, false));
    drawTag(p, g.statusTag, m_statusText, m_statusColor);
    if (!m_typeText.isEmpty()) {
        drawTag(p, g.typeTag, m_typeText, s.secondaryText);
    }
    p.setFont(pixelFont(font(), 14, false));
    p.setPen(s.secondaryText);
    for (const auto& [r, text] : g.description) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.setFont(pixelFont(font(), 12, false));
    for (const auto& [r, text] : g.meta) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void WorkorderListCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit opened();
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------
// Page

WorkorderListPage::WorkorderListPage(WorkorderEnvPtr env, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_searchTimer(new QTimer(this))
    , m_search(new QLineEdit())
    , m_statusMenu(new QToolButton())
    , m_typeMenu(new QToolButton())
    , m_add(new QToolButton())
    , m_paged(new KitPagedList())
    , m_content(new QWidget())
    , m_column(new QVBoxLayout(m_content))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setAutoRaise(true);
    s.bar->addAction(m_add);
    connect(m_add, &QToolButton::clicked, this, &WorkorderListPage::openCreatePage);

    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(10);
    m_search->setParent(column);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    auto* filters = new QHBoxLayout();
    filters->setSpacing(12);
    for (QToolButton* menu : {m_statusMenu, m_typeMenu}) {
        menu->setParent(column);
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        menu->setMenu(new QMenu(menu));
        menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        filters->addWidget(menu, 1);
    }
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    layout->addLayout(filters);
    m_column->setContentsMargins(0, 0, 0, 12);
    m_column->setSpacing(12);
    m_paged->appendItem(m_content);
    layout->addWidget(m_paged, 1);
    s.body->addWidget(workorderui::centredColumn(column, 900), 1);

    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(WorkorderListModel::kSearchDebounceMs);
    connect(m_search, &QLineEdit::textChanged, this, &WorkorderListPage::onSearchChanged);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        if (m_list.applySearch(m_search->text())) {
            reload();
        }
    });
    connect(m_paged, &KitPagedList::refreshRequested, this,
        [this] { runInBackground(refreshWorkorders(), QStringLiteral("WorkorderListPage refresh")); });
    connect(m_paged, &KitPagedList::loadMoreRequested, this, &WorkorderListPage::loadMore);

    // The first page is asked for at once (the list's own end check comes later).
    const WorkorderListModel::Request first = m_list.reload();
    AppLocalizer::bind(this, [this, bar = s.bar] {
        bar->setTitle(AppL10n::current().workOrders());
        retranslate();
    });
    KitResources::followStyle(
        this, [this] { m_add->setIcon(kitSvgIcon(workorderui::icons::add, KitResources::style().text, 22)); });

    runInBackground(loadCurrentUser(), QStringLiteral("WorkorderListPage user"));
    startFetch(first);
}

WorkorderListPage::~WorkorderListPage() = default;

QStringList WorkorderListPage::shownIds() const
{
    QStringList ids;
    for (const auto& card : m_cards) {
        if (card) {
            ids << card->view().workorder.id;
        }
    }
    return ids;
}

WorkorderListCard* WorkorderListPage::cardOf(const QString& id) const
{
    for (const auto& card : m_cards) {
        if (card && card->view().workorder.id == id) {
            return card;
        }
    }
    return nullptr;
}

void WorkorderListPage::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_search->setPlaceholderText(t.woSearchPlaceholder());
    m_add->setToolTip(t.createWorkOrder());
    rebuildMenus();
    // The cards take the new language when they are built again.
    for (QWidget* chunk : m_chunks) {
        chunk->hide();
        chunk->deleteLater();
    }
    m_chunks.clear();
    m_cards.clear();
    render();
}

void WorkorderListPage::rebuildMenus()
{
    const AppL10n& t = AppL10n::current();
    auto fill
        = [this](QToolButton* button, const QStringList& values, const QString& marked,
              const std::function<QString(const QString&)>& label, void (WorkorderListPage::*choose)(const QString&)) {
              QMenu* menu = button->menu();
              menu->clear();
              auto* group = new QActionGroup(menu);
              for (const QString& value : values) {
                  QAction* action = menu->addAction(label(value));
                  action->setCheckable(true);
                  action->setChecked(value == marked);
                  action->setData(value);
                  group->addAction(action);
                  connect(action, &QAction::triggered, this, [this, value, choose] {
                      // After the menu has closed.
                      QTimer::singleShot(0, this, [this, value, choose] { (this->*choose)(value); });
                  });
              }
          };
    fill(
        m_statusMenu, WorkorderListModel::statusOptions(), m_list.markedStatus(),
        [&t](const QString& v) { return WorkorderListModel::statusOptionLabel(t, v); },
        &WorkorderListPage::chooseStatus);
    fill(
        m_typeMenu, WorkorderListModel::typeOptions(), m_list.markedType(),
        [&t](const QString& v) { return WorkorderListModel::typeOptionLabel(t, v); }, &WorkorderListPage::chooseType);
    m_statusMenu->setText(m_list.statusCaption(t) + QStringLiteral("  ▾"));
    m_typeMenu->setText(m_list.typeCaption(t) + QStringLiteral("  ▾"));
}

void WorkorderListPage::chooseStatus(const QString& value)
{
    if (m_list.chooseStatus(value)) {
        rebuildMenus();
        reload();
    }
}

void WorkorderListPage::chooseType(const QString& value)
{
    if (m_list.chooseType(value)) {
        rebuildMenus();
        reload();
    }
}

void WorkorderListPage::onSearchChanged()
{
    m_searchTimer->start();
}

void WorkorderListPage::reload()
{
    startFetch(m_list.reload());
}

void WorkorderListPage::retry()
{
    if (const auto request = m_list.retry()) {
        startFetch(*request);
    }
}

void WorkorderListPage::loadMore()
{
    if (const auto request = m_list.next()) {
        startFetch(*request);
    } else {
        m_paged->finishLoadMore(m_list.hasNext() && !m_list.error());
    }
}

void WorkorderListPage::startFetch(WorkorderListModel::Request request)
{
    render();
    runInBackground(fetchPage(std::move(request)), QStringLiteral("WorkorderListPage fetch"));
}

QCoro::Task<> WorkorderListPage::fetchPage(WorkorderListModel::Request request)
{
    QPointer<WorkorderListPage> self(this);
    std::optional<brenmor_client::NopPageData<WorkorderView>> page;
    QString failure;
    try {
        QCoro::Task<brenmor_client::NopPageData<WorkorderView>> finding
            = m_env->login->client().getWorkorderService().findWorkorders(
                request.search, request.offset, request.status, request.statuses, request.workorderType);
        page = co_await std::move(finding);
    } catch (...) {
        failure = workorders::errorText(std::current_exception());
    }
    if (!self || request.generation != m_list.generation()) {
        co_return; // closed, or a newer load took over
    }
    if (!page) {
        debugLog(QStringLiteral("加载工单失败: ") + failure
            + QStringLiteral("\nWorkorderListPage.fetchPage key %1").arg(request.key));
        m_list.failPage(request, failure);
    } else {
        m_list.applyPage(request, std::move(page->items), page->total);
    }
    render();
    emit pageLoaded();
}

QCoro::Task<> WorkorderListPage::loadCurrentUser()
{
    if (!m_env->login || !m_env->login->authenticated()) {
        co_return;
    }
    QPointer<WorkorderListPage> self(this);
    std::optional<brenmor_client::User> user;
    try {
        QCoro::Task<std::optional<brenmor_client::User>> syncing = m_env->login->syncCurrentUser(false);
        user = co_await std::move(syncing);
    } catch (...) {
        co_return; // not reported: no delete buttons
    }
    if (!self) {
        co_return;
    }
    m_list.setUser(std::move(user));
    render();
}

QCoro::Task<> WorkorderListPage::refreshWorkorders()
{
    QPointer<WorkorderListPage> self(this);
    reload();
    // Done when the list has loaded, or after 10 s at the latest.
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal());
    connect(this, &WorkorderListPage::pageLoaded, done.get(), [once = done.get()] { once->fire(); });
    QTimer::singleShot(kPullRefreshLimitMs, done.get(), [once = done.get()] { once->fire(); });
    QCoro::Task<int> waiting = done->wait();
    co_await std::move(waiting);
    if (self) {
        m_paged->finishRefresh();
    }
}

void WorkorderListPage::openDetail(const Workorder& workorder)
{
    runInBackground(runOpenDetail(workorder), QStringLiteral("WorkorderListPage detail"));
}

QCoro::Task<> WorkorderListPage::runOpenDetail(Workorder workorder)
{
    QPointer<WorkorderListPage> self(this);
    QCoro::Task<> closing = workorders::pushAndWait(m_env, new WorkorderDetailPage(m_env, workorder));
    co_await std::move(closing);
    if (self) {
        reload(); // whatever the page did
    }
}

void WorkorderListPage::openCreatePage()
{
    runInBackground(runOpenCreate(), QStringLiteral("WorkorderListPage create"));
}

QCoro::Task<> WorkorderListPage::runOpenCreate()
{
    QPointer<WorkorderListPage> self(this);
    auto saved = std::make_shared<bool>(false);
    QWidget* page = workorders::makeEditorPage(*m_env, std::nullopt, std::nullopt, [saved] { *saved = true; });
    QCoro::Task<> closing = workorders::pushAndWait(m_env, page);
    co_await std::move(closing);
    if (self && *saved) {
        reload();
    }
}

void WorkorderListPage::deleteWorkorder(const WorkorderView& view)
{
    if (m_deleting) {
        return;
    }
    m_deleting = true;
    runInBackground(runDelete(view), QStringLiteral("WorkorderListPage delete"));
}

QCoro::Task<> WorkorderListPage::runDelete(WorkorderView view)
{
    QPointer<WorkorderListPage> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = workorders::confirm(this, t.woDeleteTitle(),
        t.woDeleteText(QLatin1Char('"') + view.workorder.title + QLatin1Char('"')), t.woDelete(), true);
    const bool yes = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    if (!yes) {
        m_deleting = false;
        co_return;
    }
    bool ok = false;
    QString failure;
    try {
        QCoro::Task<> deleting = m_env->login->client().getWorkorderService().deleteWorkorder(view.workorder.id);
        co_await std::move(deleting);
        ok = true;
    } catch (...) {
        failure = workorders::errorText(std::current_exception());
    }
    if (!ok) {
        debugLog(QStringLiteral("删除工单失败: ") + failure + QStringLiteral("\nWorkorderListPage.deleteWorkorder"));
    }
    if (!self) {
        co_return;
    }
    m_deleting = false;
    if (ok) {
        KitToast::show(this, AppL10n::current().woDeletedSuccessfully(), KitToast::Kind::success);
        reload();
    } else {
        KitToast::show(this, AppL10n::current().failedLower(), KitToast::Kind::failure);
    }
}

void WorkorderListPage::render()
{
    const std::vector<WorkorderView>& items = m_list.items();
    // Cards: new pages are appended; a list that started again is built anew.
    bool grows = m_cards.size() <= items.size();
    for (std::size_t i = 0; grows && i < m_cards.size(); ++i) {
        grows = m_cards[i] && m_cards[i]->view().workorder.id == items[i].workorder.id;
    }
    if (!grows) {
        for (QWidget* chunk : m_chunks) {
            chunk->hide();
            chunk->deleteLater();
        }
        m_chunks.clear();
        m_cards.clear();
    }
    const bool canDelete = m_list.canDelete();
    if (canDelete != m_deleteShown) {
        m_deleteShown = canDelete;
        for (auto& card : m_cards) {
            if (card) {
                card->setDeleteVisible(canDelete);
            }
        }
    }
    for (std::size_t i = m_cards.size(); i < items.size(); ++i) {
        // Cards go into chunks of a fixed size: adding one lays out its chunk, not the
        // whole list.
        const std::size_t chunkIndex = i / kCardsPerChunk;
        if (chunkIndex >= m_chunks.size()) {
            auto* chunk = new QWidget(m_content);
            auto* layout = new QVBoxLayout(chunk);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);
            m_column->insertWidget(int(m_chunks.size()), chunk);
            m_chunks.push_back(chunk);
        }
        QWidget* chunk = m_chunks[chunkIndex];
        auto* card = new WorkorderListCard(items[i], chunk);
        card->setDeleteVisible(canDelete);
        static_cast<QVBoxLayout*>(chunk->layout())->addWidget(card);
        m_cards.emplace_back(card);
        connect(card, &WorkorderListCard::opened, this, [this, card] { openDetail(card->view().workorder); });
        connect(card, &WorkorderListCard::deleteRequested, this, [this, card] { deleteWorkorder(card->view()); });
    }

    // The state below the cards.
    if (m_state) {
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
    }
    m_stateText.clear();
    const AppL10n& t = AppL10n::current();
    const KitStyle& s = KitResources::style();
    QWidget* state = nullptr;
    if (m_list.firstPageFailed()) {
        state = new QWidget(m_content);
        auto* col = new QVBoxLayout(state);
        m_stateText = t.woLoadFailed();
        auto* text = workorderui::textLabel(m_stateText, 14, false, s.secondaryText, state);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* again = new KitButton(KitButton::Kind::light, t.retry(), state);
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, &WorkorderListPage::retry);
        col->addWidget(again, 0, Qt::AlignHCenter);
    } else if (m_list.error()) {
        m_stateText = t.woLoadMoreFailed();
        auto* again = new KitButton(KitButton::Kind::light, m_stateText, m_content);
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, &WorkorderListPage::retry);
        state = again;
    } else if (m_list.loading()) {
        m_stateText = t.loading();
        auto* label = workorderui::textLabel(m_stateText, 14, false, s.secondaryText, m_content);
        label->setAlignment(Qt::AlignCenter);
        state = label;
    } else if (m_list.showsEmpty()) {
        m_stateText = t.woNoWorkOrders();
        state = new QWidget(m_content);
        auto* row = new QHBoxLayout(state);
        row->addStretch();
        auto* icon = new QLabel(state);
        icon->setPixmap(kitIconPixmap(KitIcon::info, s.secondaryText, 20, devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(workorderui::textLabel(m_stateText, 14, false, s.secondaryText, state));
        row->addStretch();
    }
    if (state) {
        state->setObjectName(QStringLiteral("listState"));
        m_column->insertWidget(int(m_chunks.size()), state);
        m_state = state;
    }
    m_paged->setHasMore(m_list.hasNext() && !m_list.error());
    if (!m_list.loading()) {
        m_paged->finishLoadMore(m_list.hasNext() && !m_list.error());
    }
}
