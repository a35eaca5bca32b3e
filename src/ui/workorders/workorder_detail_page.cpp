/*
 * Shows one work order: a header card with title, field grid, description and references, and the
 * events below it. The controller holds the data and reports through signals; the page answers by
 * passing new detail to the sections and calling render(), which rebuilds the fields from scratch.
 * One status button lives as long as the page and is moved into each new status field, so it must
 * be taken out before the old fields are deleted. Status changes, reloads and the editor run as
 * background tasks started through m_calls.
 */
#include "ui/workorders/workorder_detail_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "core/async/detached.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_confirm.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/workorder_widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using brenmor_client::User;
using brenmor_client::Workorder;
using brenmor_client::WorkorderView;

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(kitFillStyle(KitResources::style().divider));
    return line;
}

// A label (small, placeholder colour) above its value, or above a control.
QWidget* field(const QString& label, QWidget* value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // render() and fieldTexts() find the fields by this object name, and fieldTexts() reads the
    // label from the property, so these strings must stay the same in all three places.
    box->setObjectName(QStringLiteral("field"));
    box->setProperty("fieldLabel", label);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(workorderui::textLabel(label, 12, false, KitResources::style().secondaryText, box));
    // Moves the value out of its former parent. For the shared status button this is the step that
    // takes it from the page into the field.
    value->setParent(box);
    col->addWidget(value);
    col->addStretch(1);
    return box;
}

// A value of at most two lines; longer text is cut off by the height limit. With a line spacing of
// 17 the limit is 17 * 2 + 2 = 36 pixels. Plain text format makes markup in a value appear as
// typed.
QLabel* valueLabel(const QString& text, QWidget* parent)
{
    auto* label = workorderui::textLabel(text, 14, false, KitResources::style().text, parent);
    label->setObjectName(QStringLiteral("fieldValue"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    return label;
}

// Puts fields side by side with equal shares of the width and takes them as children. A null entry
// is skipped, so a caller can pass an optional field directly and the remaining ones share the
// whole row.
QWidget* group(std::initializer_list<QWidget*> fields, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (QWidget* f : fields) {
        if (f) {
            f->setParent(box);
            // As tall as the row, its label and value at its top: side by side, the labels
            // line up whatever the height of a value.
            f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->addWidget(f, 1);
        }
    }
    return box;
}

// A date and time on one line: its field is as wide as it needs.
QLabel* dateLabel(const QString& text)
{
    QLabel* label = valueLabel(text, nullptr);
    label->setWordWrap(false);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Field grid

WorkorderFieldGrid::WorkorderFieldGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);
    // The grid's minimum width is that of one column (minimumSizeHint), not that of the
    // arrangement it has now: a wide arrangement must not keep the page wide.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
}

// The least width that holds the groups in this many columns: the widest group of each column plus
// the gaps. Groups are dealt out by index modulo columns, as place() does. With minimum widths
// 200, 150 and 220 in two columns, column 0 needs 220 and column 1 needs 150, so the result is 220
// + 16 + 150 = 386. A count below one is treated as one, which also keeps the modulo from dividing
// by zero.
int WorkorderFieldGrid::minimumWidthFor(int columns) const
{
    std::vector<int> widths(std::size_t(std::max(columns, 1)), 0);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        int& w = widths[i % widths.size()];
        w = std::max(w, m_groups[i]->minimumSizeHint().width());
    }
    int total = m_grid->horizontalSpacing() * (int(widths.size()) - 1);
    for (int w : widths) {
        total += w;
    }
    return total;
}

// The height still comes from the present arrangement; just the width is that of a single column.
QSize WorkorderFieldGrid::minimumSizeHint() const
{
    return {minimumWidthFor(1), QWidget::minimumSizeHint().height()};
}

// The upper limit by width alone: 760 gives three columns, 759 and 440 give two, 439 gives one.
// place() may lower it.
int WorkorderFieldGrid::columnsFor(int width)
{
    if (width >= 760) {
        return 3;
    }
    return width >= 440 ? 2 : 1;
}

// Replaces the groups and takes ownership of the new ones, which become children of the grid in
// place(). The old ones are hidden at once but deleted later by the event loop, so for a while
// they can still be found as children.
void WorkorderFieldGrid::setGroups(std::vector<QWidget*> groups)
{
    for (QWidget* g : m_groups) {
        m_grid->removeWidget(g);
        g->hide();
        g->deleteLater();
    }
    m_groups = std::move(groups);
    // No arrangement has zero columns, so place() cannot take its early return and the new groups
    // do get laid out.
    m_columns = 0;
    place();
}

void WorkorderFieldGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void WorkorderFieldGrid::place()
{
    // The columns the width allows, fewer when the fields would not fit side by side.
    int columns = columnsFor(width());
    // For example, at width 500 two columns are allowed, but columns needing 250 and 260 take 250
    // + 16 + 260 = 526, so the count drops to one. One column is accepted even when it does not
    // fit.
    while (columns > 1 && minimumWidthFor(columns) > width()) {
        --columns;
    }
    // Resizing within the same column count leaves the layout untouched. setGroups() resets
    // m_columns to get past this.
    if (columns == m_columns) {
        return;
    }
    for (QWidget* g : m_groups) {
        m_grid->removeWidget(g);
    }
    // Covers the largest count columnsFor() gives. Columns no longer used must go back to stretch
    // 0, or they would keep claiming width after a change from three columns to one.
    for (int c = 0; c < 3; ++c) {
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
    // Fills row by row: with two columns, the third group (index 2) goes to row 1, column 0.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i]->setParent(this);
        m_grid->addWidget(m_groups[i], int(i) / columns, int(i) % columns);
        m_groups[i]->show();
    }
    m_columns = columns;
}

// ---------------------------------------------------------------------------------------
// Page

WorkorderDetailPage::WorkorderDetailPage(WorkorderEnvPtr env, Workorder workorder, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(m_env->context->login, std::move(workorder),
          [this](QString from, QString to) { return confirmStatus(std::move(from), std::move(to)); })
    , m_progress(new QProgressBar())
    , m_title(nullptr)
    , m_edit(nullptr)
    , m_grid(new WorkorderFieldGrid())
    , m_statusDropdown(new QToolButton())
    , m_statusText(nullptr)
    , m_descriptionHeading(nullptr)
    , m_description(nullptr)
    , m_header(nullptr)
    , m_column(nullptr)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    s.body->addWidget(m_progress);

    auto* scroll = kitScrollArea(nullptr);
    auto* content = new QWidget();
    auto* column = new QWidget();
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(12);
    auto* centre = new QVBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(kit::centredColumn(column, 900, 0, QSizePolicy::Expanding));
    // Takes the spare height, so a short page stays at the top of the scroll area.
    centre->addStretch();
    scroll->setWidget(content);
    s.body->addWidget(scroll, 1);

    const KitStyle& st = KitResources::style();
    auto* header = new KitCard(column, 16, 8, 12);
    header->setObjectName(QStringLiteral("headerCard"));
    m_header = header->body();
    auto* titleRow = new QHBoxLayout();
    m_title = workorderui::textLabel(QString(), 20, true, st.text, header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    m_edit = new KitButton(KitButton::Kind::text, QString(), header);
    m_edit->setObjectName(QStringLiteral("editButton"));
    m_edit->setIcon(kitSvgIcon(workorderui::icons::edit, st.primary, 16));
    titleRow->addWidget(m_edit, 0, Qt::AlignTop);
    connect(m_edit, &QPushButton::clicked, this, &WorkorderDetailPage::openEditor);
    m_header->addLayout(titleRow);
    m_grid->setParent(header);
    m_header->addWidget(m_grid);
    m_descriptionHeading = workorderui::textLabel(QString(), 13, true, st.text, header);
    m_header->addWidget(m_descriptionHeading);
    m_description = workorderui::textLabel(QString(), 14, false, st.text, header);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_header->addWidget(m_description);
    m_header->addWidget(divider(header));
    m_column->addWidget(header);

    m_statusDropdown->setObjectName(QStringLiteral("statusDropdown"));
    m_statusDropdown->setPopupMode(QToolButton::InstantPopup);
    m_statusDropdown->setStyleSheet(kitNoMenuArrowStyle());
    // The menu belongs to the button and is kept; renderStatusMenu() only replaces its actions.
    m_statusDropdown->setMenu(new QMenu(m_statusDropdown));
    // The page owns the button while it is in no field. It stays hidden until render() finds that
    // the drop-down is to be shown.
    m_statusDropdown->setParent(this);
    m_statusDropdown->hide();

    // Needs m_header and m_column, and adds to the end of both, so it comes after the card has its
    // divider and is in the column.
    makeSections();

    // The texts that depend on the language are set here and in render(), not where the widgets
    // are made, so running this callback again is enough to renew them.
    AppLocalizer::bind(this, [this, bar = s.bar] {
        bar->setTitle(AppL10n::current().woDetailTitle());
        m_edit->setText(AppL10n::current().woEdit());
        m_descriptionHeading->setText(AppL10n::current().woDescription());
        render();
    });

    connect(&m_controller, &WorkorderDetailController::loadingStarted, this, [this] { m_progress->setVisible(true); });
    connect(&m_controller, &WorkorderDetailController::changed, this, [this] { render(); });
    // The sections were built with the rights known before the user was loaded, so they are given
    // the rights again along with the detail.
    connect(&m_controller, &WorkorderDetailController::userChanged, this, [this] {
        if (m_sections.setDetail) {
            m_sections.setDetail(detail(), rights());
        }
        render();
    });
    // After a failed load the sections keep what they had and a toast tells the user. render()
    // runs either way, which also brings the progress bar in line with loading(), and loaded() is
    // emitted for both outcomes.
    connect(&m_controller, &WorkorderDetailController::loaded, this, [this](bool ok) {
        if (ok) {
            if (m_sections.setDetail) {
                m_sections.setDetail(detail(), rights());
            }
        } else {
            KitToast::show(this, AppL10n::current().woLoadFailed(), KitToast::Kind::failure);
        }
        render();
        emit loaded();
    });
    connect(&m_controller, &WorkorderDetailController::actionDone, this, [this](bool ok) {
        if (ok) {
            KitToast::show(this, AppL10n::current().woActionSuccessful(), KitToast::Kind::success);
        } else {
            KitToast::show(this, AppL10n::current().woActionFailed(), KitToast::Kind::failure);
        }
    });

    // Started after the connections above: a QCoro task runs at once up to its first suspension,
    // and a signal sent on that stretch would otherwise be missed. The user and the work order
    // load without waiting for each other.
    m_calls.run([&] { runInBackground(m_controller.loadCurrentUser(), QStringLiteral("WorkorderDetailPage user")); });
    m_calls.run([&] { runInBackground(load(), QStringLiteral("WorkorderDetailPage load")); });
}

WorkorderDetailPage::~WorkorderDetailPage() = default;

// Builds the references and events parts through the environment and places them: references in
// the header card under the divider, events below the card. Called once; later changes reach the
// sections through setDetail.
void WorkorderDetailPage::makeSections()
{
    const WorkorderRights r = rights();
    // The sections keep the reload callback and may call it when the page is gone; the QPointer
    // turns such a call into nothing.
    QPointer<WorkorderDetailPage> self(this);
    auto reload = [self] {
        if (self) {
            self->m_calls.run([&] { runInBackground(self->load(), QStringLiteral("WorkorderDetailPage reload")); });
        }
    };
    if (m_env->detailSections) {
        m_sections = m_env->detailSections(detail(), r, reload);
    }
    // An environment without sections (the list's own tests) shows empty ones.
    if (!m_sections.references) {
        m_sections.references = new QWidget();
        m_sections.references->setObjectName(QStringLiteral("referencesStandIn"));
    }
    if (!m_sections.events) {
        m_sections.events = new QWidget();
        m_sections.events->setObjectName(QStringLiteral("eventsStandIn"));
    }
    m_header->addWidget(m_sections.references);
    m_column->addWidget(m_sections.events);
}

bool WorkorderDetailPage::showsStatusDropdown() const
{
    return rights().showsStatusDropdown(detail().workorder.status);
}

QStringList WorkorderDetailPage::statusOptionCodes() const
{
    return rights().statusOptions(detail().workorder.status);
}

// A status can be chosen when no change is running, it differs from the present one and the rights
// offer it.
bool WorkorderDetailPage::statusOptionEnabled(const QString& code) const
{
    return !statusChanging() && code != detail().workorder.status && statusOptionCodes().contains(code);
}

// Gives the shown fields as "label: value" in the order findChildren returns them. A field with
// neither a value label nor the status button gives an empty value.
QStringList WorkorderDetailPage::fieldTexts() const
{
    QStringList texts;
    for (QWidget* f : m_grid->findChildren<QWidget*>(QStringLiteral("field"))) {
        // Replaced fields remain children until the event loop deletes them. Hiding a group does
        // not make isHidden() true for the fields inside it, so the "stale" mark set by render()
        // is what leaves them out.
        if (f->isHidden() || f->property("stale").toBool()) {
            continue;
        }
        QString value;
        if (auto* label = f->findChild<QLabel*>(QStringLiteral("fieldValue"))) {
            value = label->text();
        } else if (auto* button = f->findChild<QToolButton*>(QStringLiteral("statusDropdown"))) {
            // Takes off the arrow that renderStatusMenu() appends; the two strings must match
            // exactly.
            value = button->text().remove(QStringLiteral("  ▾"));
        }
        texts << f->property("fieldLabel").toString() + QStringLiteral(": ") + value;
    }
    return texts;
}

QString WorkorderDetailPage::descriptionText() const
{
    return m_description->text();
}

// Brings the whole page in line with the controller's detail and can be called at any time after
// construction. The title, edit button and description are updated in place, while the grid's
// fields are made anew.
void WorkorderDetailPage::render()
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& st = KitResources::style();
    const Workorder& w = detail().workorder;
    const WorkorderRights r = rights();
    m_progress->setVisible(loading());
    m_title->setText(w.title);
    m_edit->setVisible(r.edit());

    // The field grid, built anew (the drop-down moves into its field).
    m_statusDropdown->setParent(this);
    m_statusDropdown->hide();
    // Done before the new fields exist, so only the old ones get the mark.
    for (QWidget* f : m_grid->findChildren<QWidget*>(QStringLiteral("field"))) {
        f->setProperty("stale", true);
    }
    // The creator's label comes first, then the work order's own createdBy, then "-". A blank
    // label counts as missing.
    const QString creator = firstNotBlank(
        {detail().creator ? std::optional<QString>(detail().creator->label()) : std::nullopt, w.createdBy})
                                .value_or(QStringLiteral("-"));
    QWidget* typeField = nullptr;
    if (w.workorderType) {
        typeField = field(t.woType(), valueLabel(workorderTypeLabel(t, *w.workorderType), nullptr), nullptr);
    }
    QWidget* status = nullptr;
    if (r.showsStatusDropdown(w.status)) {
        renderStatusMenu();
        // Undoes the explicit hide() above. Without it the button would stay hidden inside its new
        // field, since showing a parent does not show children that were hidden explicitly.
        m_statusDropdown->show();
        status = m_statusDropdown;
    } else {
        status = valueLabel(workorderStatusLabel(t, w.status), nullptr);
    }
    std::vector<QWidget*> groups;
    // Without a type, typeField is null and the creator takes the whole group.
    groups.push_back(group({field(t.woCreatedBy(), valueLabel(creator, nullptr), nullptr), typeField}, m_grid));
    groups.push_back(group(
        {field(t.woCreated(),
             w.createTime ? dateLabel(workorderui::dateTimeText(*w.createTime)) : valueLabel(t.noDetails(), nullptr),
             nullptr),
            field(t.woStatus(), status, nullptr)},
        m_grid));
    // A work order without a closing time has two groups; a closed one gets a third, which at two
    // columns starts a new row.
    if (w.closedTime) {
        groups.push_back(
            group({field(t.woClosed(), dateLabel(workorderui::dateTimeText(*w.closedTime)), nullptr)}, m_grid));
    }
    m_grid->setGroups(std::move(groups));

    // The label is reused between renders, so both branches set the colour. Otherwise a
    // description added to an empty one would keep the placeholder colour.
    if (w.description.isEmpty()) {
        m_description->setText(t.noDetails());
        QPalette pal = m_description->palette();
        pal.setColor(QPalette::WindowText, st.secondaryText);
        m_description->setPalette(pal);
    } else {
        m_description->setText(w.description);
        QPalette pal = m_description->palette();
        pal.setColor(QPalette::WindowText, st.text);
        m_description->setPalette(pal);
    }
}

// Fills the menu with the statuses the rights offer, the present one checked and disabled. clear()
// deletes the former actions, and their connections go with them.
void WorkorderDetailPage::renderStatusMenu()
{
    const AppL10n& t = AppL10n::current();
    const QString current = detail().workorder.status;
    QMenu* menu = m_statusDropdown->menu();
    menu->clear();
    for (const QString& code : statusOptionCodes()) {
        QAction* action = menu->addAction(workorderStatusLabel(t, code));
        action->setCheckable(true);
        action->setChecked(code == current);
        action->setEnabled(code != current);
        action->setData(code);
        // The choice can lead to a new render, which clears this menu and deletes the action.
        // Waiting for the event loop lets the action's signal finish first, and with the page as
        // context the timer does nothing once the page is destroyed.
        connect(action, &QAction::triggered, this, [this, code] {
            // The menu has closed by now; the choice is confirmed after it.
            QTimer::singleShot(0, this, [this, code] { chooseStatus(code); });
        });
    }
    m_statusDropdown->setText(workorderStatusLabel(t, current) + QStringLiteral("  ▾"));
    // While a change is running the whole button is disabled, so the actions themselves need not
    // take it into account.
    m_statusDropdown->setEnabled(!statusChanging());
}

// Used by the first load, the sections' reload callback and the return from the editor.
QCoro::Task<> WorkorderDetailPage::load()
{
    return m_controller.load();
}

QCoro::Task<bool> WorkorderDetailPage::runAction(std::function<QCoro::Task<>()> step)
{
    return m_controller.runAction(std::move(step));
}

void WorkorderDetailPage::chooseStatus(const QString& code)
{
    // Checked again because the call comes later than the click: the status or the rights may have
    // changed meanwhile, or another change may have begun.
    if (!statusOptionEnabled(code) || !showsStatusDropdown()) {
        return;
    }
    m_calls.run(
        [&] { runInBackground(m_controller.chooseStatus(code), QStringLiteral("WorkorderDetailPage status")); });
}

// The question the controller was given at construction to put to the user. The codes are turned
// into quoted labels in the current language.
QCoro::Task<bool> WorkorderDetailPage::confirmStatus(QString from, QString to)
{
    const AppL10n& t = AppL10n::current();
    const QString fromText = QLatin1Char('"') + workorderStatusLabel(t, from) + QLatin1Char('"');
    const QString toText = QLatin1Char('"') + workorderStatusLabel(t, to) + QLatin1Char('"');
    return kitConfirm(this, t.woChangeStatusTitle(), t.woChangeStatusText(fromText, toText), t.confirm(), false);
}

// The draft the editor starts from. A missing type becomes "GENERAL". Just the references with the
// role "RELATED" are taken, converted by the sections when they supply a converter and otherwise
// built from the trimmed id and the type. One that yields no selection is dropped: of three
// references, two of them "RELATED" and one of these not convertible, the draft holds one.
WorkorderSaveDraft WorkorderDetailPage::editDraft() const
{
    const Workorder& w = detail().workorder;
    WorkorderSaveDraft draft;
    draft.title = w.title;
    draft.description = w.description;
    draft.workorderType = w.workorderType.value_or(QStringLiteral("GENERAL"));
    for (const auto& ref : detail().refs) {
        if (ref.refRole != QLatin1String("RELATED")) {
            continue;
        }
        std::optional<WorkorderRefSelection> selection;
        if (m_sections.relatedRefToSelection) {
            selection = m_sections.relatedRefToSelection(ref);
        } else {
            selection = workorderRefSelectionFrom(ref.entityId.trimmed(), ref.entityType, std::nullopt);
        }
        if (selection) {
            draft.refs.push_back(*selection);
        }
    }
    return draft;
}

void WorkorderDetailPage::openEditor()
{
    // The button is hidden without this right, but its visibility dates from the last render, so
    // the right is checked at the click too.
    if (!rights().edit()) {
        return;
    }
    m_calls.run([&] { runInBackground(runOpenEditor(), QStringLiteral("WorkorderDetailPage editor")); });
}

QCoro::Task<> WorkorderDetailPage::runOpenEditor()
{
    QPointer<WorkorderDetailPage> self(this);
    // Shared between this coroutine and the editor's callback, so the flag stays valid whichever
    // of them goes first.
    auto saved = std::make_shared<bool>(false);
    QWidget* page = workorders::makeEditorPage(*m_env, detail().workorder.id, editDraft(), [saved] { *saved = true; });
    QCoro::Task<> closing = workorders::pushAndWait(m_env, page);
    co_await std::move(closing);
    // The page may have been destroyed while the editor was open, so self is tested before any
    // member is used. Leaving the editor without saving keeps the flag false and skips the reload.
    if (self && *saved) {
        QCoro::Task<> reloading = load();
        co_await std::move(reloading);
    }
}
