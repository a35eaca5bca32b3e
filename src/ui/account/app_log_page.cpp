/*
 * Shows the application log as a filterable list of cards, newest on top, with copying and
 * clearing. New messages go from the AppLog signal into `m_pending`, and a timer hands them in
 * batches to LogListModel::add, which changes the entries and tells the view which rows moved. The
 * page and the list model share one LogViewerModel: the page changes its filter directly and must
 * then call refilter, or the view keeps stale rows. LogCardDelegate measures and paints the cards,
 * and its rectangle helpers also decide where clicks count.
 */
#include "ui/account/app_log_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "ui/account/account_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These sizes feed sizeHint, paint and the hit areas together, so a change to one of them moves
// all three in step.
constexpr int kPad = 12;
constexpr int kGap = 6; // between cards
constexpr int kHeadHeight = 22;
// Counted from the first waiting message, so a burst within this time costs one update of the
// list.
constexpr int kFlushMs = 100;

// The position in this array is also the index into `m_levels`, and levelButton uses the enum
// value as that index. The order here must therefore match the enum's.
constexpr std::array<LogLevel, 5> kLevels {
    LogLevel::trace, LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error};

QColor levelColor(LogLevel level)
{
    const KitStyle& s = KitResources::style();
    switch (level) {
    case LogLevel::trace:
        return s.secondaryText;
    case LogLevel::debug:
        return s.primary;
    case LogLevel::info:
        return s.success;
    case LogLevel::warn:
        return s.warning;
    case LogLevel::error:
        return s.danger;
    }
    // Reached only for a value outside the enumerators, which is possible because paint casts the
    // level back from an int.
    return s.text;
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

// sizeHint, paint and the editor all use this font. If one of them differed, the text would no
// longer fit its measured height or lie under the editor's text.
QFont textFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(14);
    return f;
}

} // namespace

// Keeps a reference and no copy: rows are read from `entries` on each call, so a change to what it
// shows needs row signals or a reset.
LogListModel::LogListModel(LogViewerModel& entries, QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(entries)
{
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an entry has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.shown().size());
}

// Returns null for a row out of range, including the -1 of an invalid index. The pointer leads
// into the shown entries, so use it before they change again.
const LogViewerModel::Entry* LogListModel::entryAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return &m_entries.shown()[static_cast<size_t>(row)];
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    const LogViewerModel::Entry* e = entryAt(index.row());
    if (!e) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e->message.message;
    case LevelRole:
        return static_cast<int>(e->message.level);
    case TimeRole:
        return LogViewerModel::formatDateTime(e->message.time);
    case SeqRole:
        // The delegate stores heights under this number, since row numbers shift whenever entries
        // are added on top.
        return e->seq;
    default:
        return {};
    }
}

Qt::ItemFlags LogListModel::flags(const QModelIndex& index) const
{
    // Editable only to open the read-only editor that lets the text be selected.
    return index.isValid() ? QAbstractListModel::flags(index) | Qt::ItemIsEditable : QAbstractListModel::flags(index);
}

void LogListModel::add(const QList<LogMessage>& messages)
{
    // One removal at the end and one insertion at the top per batch: the view lays its
    // rows out once for all of them.
    const int capacity = LogViewerModel::kCapacity;
    // Of an oversized batch only the newest messages are kept, as the rest would be dropped again
    // at once. This also keeps `drop` from exceeding the number of entries held.
    const QList<LogMessage> batch = messages.size() > capacity ? messages.mid(messages.size() - capacity) : messages;
    // For example, with a capacity of 1000, 990 entries held and 30 arriving, the 20 oldest must
    // go.
    const int drop = qMax(0, m_entries.count() + static_cast<int>(batch.size()) - capacity);
    // Ask before dropping: entries hidden by the filter have no row, so only the shown ones among
    // the oldest may be announced to the view.
    const int dropShown = m_entries.shownAmongOldest(drop);
    if (dropShown > 0) {
        // The oldest entries are the bottom rows: with 50 rows and 5 to remove, the range is 45 to
        // 49.
        beginRemoveRows({}, rowCount() - dropShown, rowCount() - 1);
    }
    for (int i = 0; i < drop; ++i) {
        m_entries.dropOldest();
    }
    if (dropShown > 0) {
        endRemoveRows();
    }
    // beginInsertRows needs the exact range before anything is pushed, so the matches are counted
    // first. Three matches in a batch become rows 0 to 2, and a batch without matches is stored
    // with no signal.
    int shown = 0;
    for (const LogMessage& m : batch) {
        shown += m_entries.matches(m) ? 1 : 0;
    }
    if (shown > 0) {
        beginInsertRows({}, 0, shown - 1);
    }
    for (const LogMessage& m : batch) {
        m_entries.push(m);
    }
    if (shown > 0) {
        endInsertRows();
    }
}

// For changes that can't be described as row moves, such as a new filter or a clearing. The caller
// has already changed the entries; the reset makes the view read all rows again.
void LogListModel::reload()
{
    beginResetModel();
    endResetModel();
}

// Used by both paint and editorEvent, so the caption and its click area coincide. On a card 600
// wide starting at 0, right() is 599 and the area starts at x = 531.
QRect LogCardDelegate::copyRect(const QRect& card)
{
    return QRect(card.right() - kPad - 56, card.top() + kPad - 2, 56, kHeadHeight + 4);
}

// The exact inverse of the sum in sizeHint: text 34 high gives a row of 92, a card of 86 without
// the gap, and 86 - 24 - 22 - 6 = 34 here. Change both together.
QRect LogCardDelegate::textRect(const QRect& card)
{
    return QRect(card.left() + kPad, card.top() + kPad + kHeadHeight + 6, card.width() - 2 * kPad,
        card.height() - 2 * kPad - kHeadHeight - 6);
}

QSize LogCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Cards are as wide as the list's viewport (the text wraps, nothing scrolls sideways).
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without a view the option's width is used, and 600 if that is empty too.
    const int width = view ? view->viewport()->width() : (option.rect.width() > 0 ? option.rect.width() : 600);
    const quint64 seq = index.data(LogListModel::SeqRole).toULongLong();
    const auto cached = m_heights.constFind(seq);
    // Each entry has one cached height, valid for one width. After a resize the width differs, so
    // the text is measured again and the old value replaced.
    if (cached != m_heights.constEnd() && cached->first == width) {
        return QSize(width, cached->second);
    }
    const QFontMetrics fm(textFont(option.font));
    // The wrap flags must equal those in paint. 100000 is just a ceiling that leaves the height
    // free, and the minimum of 40 keeps a usable wrapping width in a very narrow view.
    const QRect bounds = fm.boundingRect(QRect(0, 0, qMax(40, width - 2 * kPad), 100000),
        Qt::TextWordWrap | Qt::TextWrapAnywhere, index.data().toString());
    const int height = kPad + kHeadHeight + 6 + bounds.height() + kPad + kGap;
    // Entries that left the log leave their heights behind. Emptying the cache limits its growth
    // and costs only a new measurement.
    if (m_heights.size() > 4 * LogViewerModel::kCapacity) {
        m_heights.clear();
    }
    m_heights.insert(seq, {width, height});
    return QSize(width, height);
}

void LogCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const KitStyle& s = KitResources::style();
    // The gap belongs to the row but not to the card. Painting, the editor and the copy area all
    // trim it the same way.
    const QRect card = option.rect.adjusted(0, 0, 0, -kGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(s.divider, 1));
    p->setBrush(s.surface);
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const auto level = static_cast<LogLevel>(index.data(LogListModel::LevelRole).toInt());
    const QString label = logLevelName(level);
    const QFont small = smallFont(option.font);
    p->setFont(small);
    const QFontMetrics sm(small);
    const QRect tag(card.left() + kPad, card.top() + kPad, sm.horizontalAdvance(label) + 16, kHeadHeight);
    const QColor color = levelColor(level);
    QColor fill = color;
    fill.setAlpha(level == LogLevel::trace ? 0 : 28);
    // Trace tags get a neutral look of surface fill, divider frame and normal text; the other
    // levels use their colour on a faint tint of it.
    p->setBrush(level == LogLevel::trace ? s.surface : fill);
    p->setPen(QPen(level == LogLevel::trace ? s.divider : color, 1));
    p->drawRoundedRect(QRectF(tag).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p->setPen(level == LogLevel::trace ? s.text : color);
    p->drawText(tag, Qt::AlignCenter, label);
    p->setPen(s.secondaryText);
    p->drawText(QRect(tag.right() + 10, tag.top(), card.width(), kHeadHeight), Qt::AlignVCenter | Qt::AlignLeft,
        index.data(LogListModel::TimeRole).toString());
    p->setPen(s.primary);
    p->drawText(copyRect(card), Qt::AlignCenter, AppL10n::current().copyLogEntry());

    p->setFont(textFont(option.font));
    p->setPen(s.text);
    p->drawText(textRect(card), Qt::TextWordWrap | Qt::TextWrapAnywhere, index.data().toString());
    p->restore();
}

// Frame, document margin and font are set so that the editor's text lies over the painted text. It
// stays read-only: it exists for selecting with mouse or keyboard.
QWidget* LogCardDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setReadOnly(true);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(textFont(option.font));
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->document()->setDocumentMargin(0);
    return editor;
}

void LogCardDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast holds because createEditor makes nothing but QPlainTextEdit.
    static_cast<QPlainTextEdit*>(editor)->setPlainText(index.data().toString());
}

void LogCardDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Covers only the text, which leaves the level, time and copy caption visible while the editor
    // is open.
    editor->setGeometry(textRect(option.rect.adjusted(0, 0, 0, -kGap)));
}

// The copy caption is painted and is no widget, so its click is recognised here by position.
// Returning true marks the release as handled; other events go to the base class.
bool LogCardDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (copyRect(option.rect.adjusted(0, 0, 0, -kGap)).contains(mouse->position().toPoint())) {
            emit copyRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

AppLogPage::AppLogPage(QWidget* parent)
    : QWidget(parent)
    , m_entries(AppLog::historyLogs())
    , m_model(new LogListModel(m_entries, this))
    , m_delegate(new LogCardDelegate(this))
    , m_flush(new QTimer(this))
    , m_count(new QLabel())
    , m_search(new QLineEdit())
    , m_list(new QListView())
    , m_empty(new QLabel())
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout();
    m_count->setParent(column);
    row->addWidget(m_count, 1);
    auto* copyAllButton = new KitButton(KitButton::Kind::light, QString(), column);
    auto* clearButton = new KitButton(KitButton::Kind::light, QString(), column);
    copyAllButton->setObjectName(QStringLiteral("copyAllButton"));
    clearButton->setObjectName(QStringLiteral("clearLogsButton"));
    row->addWidget(copyAllButton);
    row->addWidget(clearButton);
    layout->addLayout(row);
    connect(copyAllButton, &QPushButton::clicked, this, &AppLogPage::copyAll);
    connect(clearButton, &QPushButton::clicked, this, &AppLogPage::clearAll);

    m_search->setParent(column);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(34);
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Filter first, then refilter: the reset makes the view read the result of the new search.
        m_entries.setSearch(text);
        refilter();
    });

    auto* tags = new QHBoxLayout();
    tags->setSpacing(8);
    for (LogLevel level : kLevels) {
        auto* tag = new QPushButton(logLevelName(level), column);
        tag->setCheckable(true);
        tag->setChecked(m_entries.isSelected(level));
        tag->setCursor(Qt::PointingHandCursor);
        tag->setFocusPolicy(Qt::TabFocus);
        // The click flips the button's own checked state and this handler flips the entries'
        // selection. Both start from isSelected, so they stay in step.
        connect(tag, &QPushButton::clicked, this, [this, level] {
            m_entries.toggle(level);
            refilter();
        });
        tags->addWidget(tag);
        m_levels.append(tag);
    }
    tags->addStretch();
    layout->addLayout(tags);

    auto* listHolder = new QWidget(column);
    auto* stack = new QStackedLayout(listHolder);
    // Both widgets occupy the same place, and updateCount decides which one is visible, not the
    // layout's current index.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_list->setParent(listHolder);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    // Lays out 64 rows at a time and returns to the event loop in between, so a long history
    // doesn't block the page while its cards are measured.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(64);
    // Lays the rows out again on a resize, which the wrapped text needs because its height depends
    // on the width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // A single click opens the editor, but only on the text, so that clicking the level or the
    // copy caption doesn't. The signal carries no position, hence the look at the cursor.
    connect(m_list, &QListView::clicked, m_list, [this](const QModelIndex& index) {
        if (LogCardDelegate::textRect(m_list->visualRect(index))
                .contains(m_list->viewport()->mapFromGlobal(QCursor::pos()))) {
            m_list->edit(index);
        }
    });
    m_empty->setParent(listHolder);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setAutoFillBackground(true);
    m_empty->setMinimumHeight(80);
    stack->addWidget(m_list);
    stack->addWidget(m_empty);
    layout->addWidget(listHolder, 1);
    connect(m_delegate, &LogCardDelegate::copyRequested, this,
        [this](const QModelIndex& index) { copyEntry(index.row()); });

    QWidget* centred = kit::centredColumn(column, 900);
    s.body->addWidget(centred, 1);

    // Entries arriving while the page is open, shown in small batches.
    m_flush->setSingleShot(true);
    m_flush->setInterval(kFlushMs);
    connect(m_flush, &QTimer::timeout, this, &AppLogPage::flushPending);
    // The log announces each entry after it is in the history: entries made just before
    // the page opened are in the copy already and are announced once more. They are
    // skipped; the announcements queued before this point arrive before the clearing.
    m_alreadyCopied = AppLog::historyLogs();
    // Queued with the page as context, so it is discarded if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { m_alreadyCopied.clear(); }, Qt::QueuedConnection);
    connect(&AppLog::instance(), &AppLog::logged, this, [this](const LogMessage& message) {
        // Takes out one equal message per announcement, so a later identical one beyond those
        // copied is still shown.
        if (m_alreadyCopied.removeOne(message)) {
            return;
        }
        m_pending.append(message);
        // Later messages don't restart the timer; otherwise a steady stream could postpone the
        // update without end.
        if (!m_flush->isActive()) {
            m_flush->start();
        }
    });

    account::useDangerOutline(clearButton);
    KitResources::followStyle(this, [this] {
        const KitStyle& st = KitResources::style();
        QPalette pal = m_empty->palette();
        pal.setColor(QPalette::Window, st.surface);
        pal.setColor(QPalette::WindowText, st.secondaryText);
        m_empty->setPalette(pal);
        for (int i = 0; i < m_levels.size(); ++i) {
            const QColor c = levelColor(kLevels[static_cast<size_t>(i)]);
            // A checked button swaps the two colours: the level colour becomes the background and
            // the surface colour the text.
            m_levels[i]->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:4px;"
                                                      "padding:3px 10px;color:%1;background:%2;}"
                                                      "QPushButton:checked{background:%1;color:%2;}")
                                           .arg(c.name(), st.surface.name()));
        }
        m_list->viewport()->update();
    });
    AppLocalizer::bind(this, [this, bar = s.bar, copyAllButton, clearButton] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.logViewer());
        copyAllButton->setText(t.copyAll());
        clearButton->setText(t.clearLogsButton());
        m_search->setPlaceholderText(t.searchLogContent());
        m_empty->setText(t.noMatchingLogs());
        // The count is a translated sentence and must be composed again. The repaint below is for
        // the copy captions, which the delegate draws in the current language.
        updateCount();
        m_list->viewport()->update();
    });
}

QPushButton* AppLogPage::levelButton(LogLevel level) const
{
    // value() returns null for an index outside the list.
    return m_levels.value(static_cast<int>(level));
}

QString AppLogPage::countText() const
{
    return m_count->text();
}

bool AppLogPage::emptyNoteShown() const
{
    // isHidden looks at the note's own flag, so the answer doesn't depend on whether the page
    // itself is on screen.
    return !m_empty->isHidden();
}

void AppLogPage::flushPending()
{
    // The timer can still fire after copyAll or clearAll has emptied the batch.
    if (m_pending.isEmpty()) {
        return;
    }
    // The member is emptied before the model is changed, so anything appended meanwhile starts a
    // new batch.
    const QList<LogMessage> batch = std::exchange(m_pending, {});
    m_model->add(batch);
    updateCount();
}

void AppLogPage::refilter()
{
    // The cards' heights stay known (by entry and width): a new filter costs no text layout.
    m_model->reload();
    updateCount();
}

// Call after each change to the entries or the filter. It shows either the list or the empty note,
// never both.
void AppLogPage::updateCount()
{
    m_count->setText(AppL10n::current().showingLogs(static_cast<int>(m_entries.shown().size()), m_entries.count()));
    m_empty->setVisible(m_entries.shown().empty());
    m_list->setVisible(!m_entries.shown().empty());
}

void AppLogPage::copyEntry(int row)
{
    const LogViewerModel::Entry* e = m_model->entryAt(row);
    if (!e) {
        return;
    }
    QApplication::clipboard()->setText(LogViewerModel::lineOf(e->message));
    KitToast::show(this, AppL10n::current().logEntryCopied(), KitToast::Kind::success);
}

void AppLogPage::copyAll()
{
    // Brings in messages still waiting for the timer, so the copied text includes them.
    flushPending();
    const std::optional<QString> text = m_entries.copyAllText();
    // With nothing to copy the clipboard keeps its content.
    if (!text) {
        KitToast::show(this, AppL10n::current().noLogsMatchFilter());
        return;
    }
    QApplication::clipboard()->setText(*text);
    KitToast::show(this, AppL10n::current().logsCopied(), KitToast::Kind::success);
}

void AppLogPage::clearAll()
{
    const AppL10n& t = AppL10n::current();
    // The answer comes through a callback, and the page may be gone by then; the guarded pointer
    // turns null in that case.
    QPointer<AppLogPage> self(this);
    KitDialog::confirm(this, t.clearLogsTitle(), t.clearAllLogsQuestion(), [self](bool confirmed) {
        if (!confirmed || !self) {
            return;
        }
        clearLogs();
        // Waiting messages must go as well, or the next flush would bring entries from before the
        // clearing back into the list. The page's own copy is emptied separately from the log.
        self->m_pending.clear();
        self->m_entries.clear();
        self->refilter();
        KitToast::show(self, AppL10n::current().logsCleared(), KitToast::Kind::success);
    });
}
