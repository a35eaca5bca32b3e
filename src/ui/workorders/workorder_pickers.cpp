/*
 * Provides the widgets and sheets with which a work order's type and references are picked, along
 * with the icons and card frame they share. The type cell reports a choice through a callback,
 * while the two coroutine functions open a bottom sheet and return the choice as an optional,
 * empty when the sheet was closed without one. Both coroutines wait on a shared answer: a choice
 * stores its value and then ends the wait, and closing the sheet ends it too. The reference
 * selector loads its candidates through a loader function, again after each pause in typing, and
 * numbers its loads so that a late result cannot replace a newer one.
 */
#include "ui/workorders/workorder_pickers.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/once_signal.h"
#include "core/error_text.h"
#include "core/log.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_cell.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "ui/workorders/logic/workorder_ref_candidates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The icon bodies write their stroke as C instead of a colour; they are drawn through kitSvgIcon,
// which gets the real colour from the caller.
const char* const kFolderSvg
    = R"(<path d="M3.5 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2.5H19a1.5 1.5 0 0 1 1.5 1.5v9A1.5 1.5 0 0 1 19 19.5H5A1.5 1.5 0 0 1 3.5 18z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
const char* const kLocationSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><path d="M12 21s-6.5-6.1-6.5-11a6.5 6.5 0 0 1 13 0c0 4.9-6.5 11-6.5 11z" stroke-linejoin="round"/><circle cx="12" cy="10" r="2.3"/></g>)";
const char* const kDeviceSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="4" y="6" width="16" height="11" rx="2"/><path d="M9 20.5h6M12 17v3.5" stroke-linecap="round"/></g>)";
const char* const kAlarmSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0" stroke-linecap="round"/></g>)";
const char* const kLinkSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/></g>)";

// Waits for a sheet's answer: `answer` is set by the sheet's choice, and the wait ends
// with the choice or with the sheet's closing.
// A row of a sheet that calls `tapped` when clicked: an icon and a text.
class TapRow : public QWidget {
public:
    TapRow(const QIcon& icon, const QString& text, std::function<void()> tapped, QWidget* parent)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon.pixmap(20, 20));
        m_text = new QLabel(text, this);
        row->addWidget(iconLabel);
        row->addWidget(m_text, 1);
    }
    QString text() const { return m_text->text(); }
    void tap()
    {
        if (m_tapped) {
            m_tapped();
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The widget that took the press also gets the release, even when the pointer has left it.
        // Checking the position lets the user cancel a tap by dragging off the row before letting
        // go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            tap();
        }
    }

private:
    std::function<void()> m_tapped;
    QLabel* m_text;
};

// The rows of a choice sheet in a scroll area: in a low window the sheet is lower than
// its rows, and the last ones stay reachable by scrolling.
QScrollArea* scrollableRows(QWidget* rows)
{
    auto* scroll = kitScrollArea(rows, nullptr, {.horizontal = Qt::ScrollBarAlwaysOff});
    scroll->setObjectName(QStringLiteral("sheetRows"));
    return scroll;
}

// The result of one sheet, shared by the waiting coroutine and the sheet's handlers. `value` must
// be set before `done` fires, because the waiter reads it as soon as it resumes; a value still
// empty then means nothing was chosen.
template <typename T> struct SheetAnswer {
    std::optional<T> value;
    std::unique_ptr<OnceSignal, LaterDeleter> done {new OnceSignal};
};

} // namespace

// Compares the type codes exactly, including case. A code that matches none of them, or an empty
// one, gets the link icon, so a reference of an unknown type still has a picture.
QIcon workorderEntityIcon(const QString& entityType, const QColor& color, int size)
{
    if (entityType == QLatin1String("USER")) {
        return kitIcon(KitIcon::person, color, size);
    }
    if (entityType == QLatin1String("PROJECT")) {
        return kitSvgIcon(kFolderSvg, color, size);
    }
    if (entityType == QLatin1String("POINT")) {
        return kitSvgIcon(kLocationSvg, color, size);
    }
    if (entityType == QLatin1String("DEVICE")) {
        return kitSvgIcon(kDeviceSvg, color, size);
    }
    if (entityType == QLatin1String("ALARM")) {
        return kitSvgIcon(kAlarmSvg, color, size);
    }
    return kitSvgIcon(kLinkSvg, color, size);
}

void applyWorkorderCardDecoration(QWidget* box)
{
    // The style sheet below selects the box by its object name, so that the border and background
    // do not spread to its child widgets. A name the caller has set is kept; renaming the box
    // after this call would leave the style without a match.
    if (box->objectName().isEmpty()) {
        box->setObjectName(QStringLiteral("workorderCard"));
    }
    // A QWidget subclass does not paint a style sheet's background by itself; this attribute makes
    // it do so.
    box->setAttribute(Qt::WA_StyledBackground, true);
    const QString name = box->objectName();
    KitResources::follow(box, [box, name] {
        // The kit's third grey: the divider colour of the theme.
        const QColor border = KitResources::style().divider;
        box->setStyleSheet(kitFrameStyle(QLatin1Char('#') + name, kitColor(KitColor::workorderSurface), border, 8));
    });
}

// ---------------------------------------------------------------------------------------
// Type cell

WorkorderTypeCell::WorkorderTypeCell(QString type, std::function<void(QString)> changed, QWidget* parent)
    : QWidget(parent)
    , m_type(std::move(type))
    , m_changed(std::move(changed))
{
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    auto* caption = new QLabel(this);
    caption->setFixedWidth(76);
    m_value = new QLabel(this);
    // Without text interaction the label leaves mouse events to the cell, so a click on the value
    // opens the sheet as well.
    m_value->setTextInteractionFlags(Qt::NoTextInteraction);
    // An explicit minimum replaces the one QLabel derives from its text. Otherwise the text now
    // shown would keep the row from getting narrower, and the label could not be cut further.
    m_value->setMinimumWidth(40);
    row->addWidget(caption);
    row->addWidget(m_value, 1);
    auto* arrow = new QLabel(this);
    row->addWidget(arrow);
    KitResources::follow(this,
        [arrow] { arrow->setPixmap(kitIconPixmap(KitIcon::chevronRight, KitResources::style().secondaryText, 16)); });
    // Both the caption and the type's label depend on the language, so both are set again here.
    AppLocalizer::bind(this, [this, caption] {
        caption->setText(AppL10n::current().workorderTypeCaption());
        showLabel();
    });
}

// Changes the shown type without calling `m_changed`; only a choice in the sheet reports to the
// owner, so the owner can set the type without hearing its own change back.
void WorkorderTypeCell::setType(const QString& type)
{
    m_type = type;
    showLabel();
}

void WorkorderTypeCell::showLabel()
{
    // One line, cut with an ellipsis to the width the row gives it.
    const QString label = workorderTypeLabel(AppL10n::current(), m_type);
    // Cuts to the label's present width but never to less than 40 pixels, the label's minimum: at
    // a width of 25 the text is still cut for 40, at 120 for 120. The full label stays available
    // as the tooltip.
    m_value->setText(m_value->fontMetrics().elidedText(label, Qt::ElideRight, std::max(40, m_value->width())));
    m_value->setToolTip(label);
}

void WorkorderTypeCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cut depends on the width, so the text is made again from the full label, which lets a
    // widened cell show more of it.
    showLabel();
}

// Offers the type codes as cells with the current one checked. The cells are built first and
// connected only after the sheet is open, since their handlers need the sheet to dismiss it.
void WorkorderTypeCell::openSheet()
{
    const AppL10n& t = AppL10n::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<WorkorderTypeCell> self(this);
    const QStringList codes = workorderTypeCodes();
    KitBottomSheet* sheet = nullptr;
    std::vector<KitCell*> cells;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        auto* cell = new KitCell(workorderTypeLabel(t, codes[i]), content);
        cell->setClickable(true);
        cell->setChecked(codes[i] == m_type);
        column->addWidget(cell);
        // Dividers go between the cells only: four codes would get three.
        if (i + 1 < codes.size()) {
            column->addWidget(new KitDivider(Qt::Horizontal, content));
        }
        cells.push_back(cell);
    }
    sheet = KitBottomSheet::open(this, scrollableRows(content), t.workorderTypeSheetTitle());
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString code = codes[i];
        // The sheet is the context, so the handler cannot run with a dead sheet, while `self` is
        // weak because the cell may be deleted while the sheet is open. Tapping the type already
        // set just closes the sheet, without a report.
        connect(cells[size_t(i)], &KitCell::clicked, sheet, [self, sheet, code] {
            sheet->dismiss();
            if (self && code != self->m_type) {
                self->setType(code);
                if (self->m_changed) {
                    self->m_changed(code);
                }
            }
        });
    }
}

void WorkorderTypeCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openSheet();
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------
// Entity-type sheet

QCoro::Task<std::optional<QString>> chooseWorkorderEntityType(QWidget* anchor)
{
    // Without an anchor there is nothing to open a sheet on; the caller gets the same empty result
    // as for a sheet closed without a choice.
    if (!anchor) {
        co_return std::nullopt;
    }
    const AppL10n& t = AppL10n::current();
    // The row handlers hold the answer too, so it stays valid for them after the coroutine has
    // finished.
    auto answer = std::make_shared<SheetAnswer<QString>>();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QStringList codes {
        QStringLiteral("PROJECT"), QStringLiteral("POINT"), QStringLiteral("ALARM"), QStringLiteral("DEVICE")};
    // The rows go in before the sheet opens: the sheet takes its height from its content
    // when it opens.
    auto sheetGuard = std::make_shared<QPointer<KitBottomSheet>>();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString code = codes[i];
        auto* row = new TapRow(
            workorderEntityIcon(code, KitResources::style().primary, 20), workorderEntityTypeLabel(t, code),
            [answer, sheetGuard, code] {
                answer->value = code;
                answer->done->fire();
                if (*sheetGuard) {
                    (*sheetGuard)->dismiss();
                }
            },
            content);
        row->setObjectName(code);
        column->addWidget(row);
        if (i + 1 < codes.size()) {
            column->addWidget(new KitDivider(Qt::Horizontal, content));
        }
    }
    // Only now is there a sheet to dismiss. The rows were built earlier and reach it through the
    // shared guard, which is filled in right after this call.
    KitBottomSheet* sheet = KitBottomSheet::open(anchor, scrollableRows(content), t.workorderEntityTypeSheetTitle());
    *sheetGuard = sheet;
    OnceSignal* done = answer->done.get();
    // Ends the wait when the sheet closes without a choice. With `done` as the context, the
    // connection goes away together with the signal object, and the captured pointer is never used
    // after that.
    QObject::connect(sheet, &KitBottomSheet::closed, done, [done] { done->fire(); });
    QCoro::Task<int> waiting = answer->done->wait();
    co_await std::move(waiting);
    co_return answer->value;
}

// ---------------------------------------------------------------------------------------
// Reference selector

WorkorderRefLoader workorderRefLoaderFor(brenmor_client::ThingsboardClient& client)
{
    // The client is captured by reference and must outlive the loader and the loads it starts. The
    // language is looked up at each call, so a later load uses the texts current at that time.
    return [&client](QString entityType, std::optional<QString> projectId, QString search, QStringList excluded) {
        return loadWorkorderRefCandidates(client, &AppL10n::current(), std::move(entityType), std::move(projectId),
            std::move(search), std::move(excluded));
    };
}

WorkorderRefSelectorSheet::WorkorderRefSelectorSheet(WorkorderRefLoader loader, QString entityType,
    std::optional<QString> projectId, QStringList excludedIds, QWidget* parent)
    : QWidget(parent)
    , m_loader(std::move(loader))
    , m_entityType(std::move(entityType))
    , m_projectId(std::move(projectId))
    , m_excluded(std::move(excludedIds))
{
    const AppL10n& t = AppL10n::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 12);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(t.workorderRefSearchHint());
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    auto* busyPage = new QWidget(m_stack);
    auto* busyColumn = new QVBoxLayout(busyPage);
    busyColumn->addStretch();
    busyColumn->addWidget(new KitBusyCircle(28, busyPage), 0, Qt::AlignHCenter);
    busyColumn->addStretch();
    auto* emptyPage = new QWidget(m_stack);
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    auto* emptyIcon = new QLabel(emptyPage);
    emptyIcon->setPixmap(kitIconPixmap(KitIcon::info, KitResources::style().secondaryText, 32));
    auto* emptyText = new QLabel(t.workorderRefNoOptions(), emptyPage);
    emptyText->setObjectName(QStringLiteral("noOptions"));
    emptyColumn->addStretch();
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_list = new QListWidget(m_stack);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The order of the pages is fixed: showCandidates() selects them by index, 0 for busy, 1 for
    // no options and 2 for the list.
    m_stack->addWidget(busyPage);
    m_stack->addWidget(emptyPage);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(320);
    connect(m_debounce, &QTimer::timeout, this, &WorkorderRefSelectorSheet::load);
    // Each change restarts the single-shot timer, so only a pause of 320 ms loads. Changes at 0,
    // 100 and 200 ms lead to one load at about 520 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_debounce->start(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    showCandidates();
}

WorkorderRefSelectorSheet::~WorkorderRefSelectorSheet()
{
    m_debounce->stop();
}

// True only once no load is running, so an empty list that is still being filled does not count as
// having no options.
bool WorkorderRefSelectorSheet::showsNoOptions() const
{
    return !m_loading && m_candidates.empty();
}

void WorkorderRefSelectorSheet::choose(int row)
{
    // List rows and `m_candidates` share their order, so the row is the index. A row outside the
    // range, such as -1, is ignored.
    if (row >= 0 && size_t(row) < m_candidates.size()) {
        emit chosen(m_candidates[size_t(row)]);
    }
}

void WorkorderRefSelectorSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first load starts once only; hiding and showing the sheet again keeps the candidates it
    // has.
    if (!m_started) {
        m_started = true;
        // After the first frame.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                load();
            }
        });
    }
}

void WorkorderRefSelectorSheet::load()
{
    // Drops a pending search timer: this load already reads the current text, and the timer would
    // only repeat it.
    m_debounce->stop();
    m_calls.run([this] { runLoad(); });
}

// Runs one load from the busy page to the result. Starting another does not stop this one, it only
// makes its result stale, and the newest load alone ends the busy state.
QCoro::Task<> WorkorderRefSelectorSheet::runLoad()
{
    // The sheet may be deleted during the wait. After it, only locals are touched until `self` has
    // been checked, and members are then reached through `self`.
    QPointer<WorkorderRefSelectorSheet> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    showCandidates();
    std::vector<WorkorderRefSelection> found;
    QString failure;
    try {
        QCoro::Task<std::vector<WorkorderRefSelection>> loading
            = m_loader(m_entityType, m_projectId, m_search->text().trimmed(), m_excluded);
        found = co_await std::move(loading);
    } catch (const std::exception& e) {
        failure = exceptionText(e);
    }
    if (!failure.isEmpty()) {
        debugLog(QStringLiteral("加载工单关联候选失败: ") + failure + QLatin1Char('\n'));
    }
    // If load 1 is still waiting when load 2 starts, `m_generation` becomes 2; load 1 then returns
    // with 1 and leaves without touching the candidates or `m_loading`, which now belong to load
    // 2.
    if (!self || generation != self->m_generation) {
        co_return;
    }
    self->m_loading = false;
    if (failure.isEmpty()) {
        self->m_candidates = std::move(found);
    } else {
        // A failed load leaves the earlier candidates in place, so they come back under the toast.
        // If there were none, the no-options page appears.
        KitToast::showFailure(self, AppL10n::current().workorderRefLoadFailed());
    }
    self->showCandidates();
}

// Brings the stack in line with `m_loading` and `m_candidates`, so it must be called after either
// changes. Loading takes precedence over the candidates of an earlier load, and the rows are
// rebuilt only when there is something to list.
void WorkorderRefSelectorSheet::showCandidates()
{
    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_candidates.empty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_list->clear();
    const QColor secondary = KitResources::style().secondaryText;
    for (const WorkorderRefSelection& candidate : m_candidates) {
        auto* item = new QListWidgetItem(m_list);
        auto* row = new QWidget;
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(4, 8, 4, 8);
        lines->setSpacing(2);
        auto* title = new QLabel(candidate.title, row);
        lines->addWidget(title);
        if (candidate.subtitle && !candidate.subtitle->isEmpty()) {
            auto* subtitle = new QLabel(*candidate.subtitle, row);
            subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(secondary.name()));
            lines->addWidget(subtitle);
        }
        // Lets clicks pass through the row's widget to the list, which otherwise would not emit
        // itemClicked for them.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        // An item does not take its size from the widget set on it, so the hint is copied, after
        // the labels are in; rows with a subtitle become taller.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    m_stack->setCurrentIndex(2);
}

QCoro::Task<std::optional<WorkorderRefSelection>> selectWorkorderRef(QWidget* anchor, WorkorderRefLoader loader,
    QString entityType, std::optional<QString> projectId, QStringList excludedIds)
{
    if (!anchor) {
        co_return std::nullopt;
    }
    auto answer = std::make_shared<SheetAnswer<WorkorderRefSelection>>();
    // `entityType` is copied here, unlike the other arguments, because the sheet's title below
    // still needs it.
    auto* selector
        = new WorkorderRefSelectorSheet(std::move(loader), entityType, std::move(projectId), std::move(excludedIds));
    // Set before the sheet opens, because that is when it takes its height from the content. In a
    // window 900 pixels high the selector asks for at least 540, even while it shows just the busy
    // circle.
    selector->setMinimumHeight(int(anchor->window()->height() * 0.6));
    KitBottomSheet* sheet
        = KitBottomSheet::open(anchor, selector, workorderEntityTypeLabel(AppL10n::current(), entityType), 0.75);
    OnceSignal* done = answer->done.get();
    QObject::connect(sheet, &KitBottomSheet::closed, done, [done] { done->fire(); });
    // With the sheet as the context, the raw `sheet` pointer in the handler is valid whenever the
    // handler runs.
    QObject::connect(
        selector, &WorkorderRefSelectorSheet::chosen, sheet, [answer, sheet](const WorkorderRefSelection& selection) {
            answer->value = selection;
            answer->done->fire();
            sheet->dismiss();
        });
    QCoro::Task<int> waiting = answer->done->wait();
    co_await std::move(waiting);
    // Empty unless a candidate was chosen, as closing the sheet ends the wait without setting a
    // value.
    co_return answer->value;
}
