/*
 * Builds the device settings tab: a status header that folds device information in and out, above
 * a grid of tappable entries. Changes in attributes, advanced mode, style or language lead to
 * render(), which works out the entries and replaces the grid cells when the list differs. Mouse
 * releases on the header and the cells arrive through one event filter, which flips the header or
 * hands the entry to activate(). Restart and shutdown run as coroutines started inside m_calls,
 * with guarded pointers because the tab or dialog can vanish while a reply is pending.
 */
#include "ui/device_settings/setting_tab.h"

#include "app/device_page/device_status_view_model.h"
#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "kit/popup_wrap.h"
#include "platform/tb_client_service.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/device_info.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/settings_icons.h"
#include "ui/device_settings/settings_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Waits for `step` (started in the tab's calls), then closes `dialog` when it is still
// open.
QCoro::Task<> acceptWhenDone(QPointer<KitDialog> dialog, QCoro::Task<> step)
{
    // The dialog stays open while the step runs. The steps passed here catch the errors of their
    // requests, so a failed request closes it too.
    co_await std::move(step);
    if (dialog) {
        dialog->accept();
    }
}

QString labelOf(SettingEntry entry)
{
    // The row holds a pointer to a member function of AppL10n. Calling it on the current texts
    // each time lets the label follow a language change.
    return (AppL10n::current().*settingEntryRow(entry).label)();
}

// One cell of the grid: a round icon and the label under it (two lines at most).
class EntryCell : public QWidget {
public:
    EntryCell(SettingEntry entry, QWidget* parent)
        : QWidget(parent)
        , m_entry(entry)
        , m_icon(new QLabel(this))
        , m_label(new QLabel(this))
    {
        setObjectName(QStringLiteral("settingEntry%1").arg(static_cast<int>(entry)));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 8, 4, 4);
        column->setSpacing(6);
        // The fixed size of 40 and the corner radius of 20 below make a circle together; change
        // one and the other must follow.
        m_icon->setFixedSize(40, 40);
        m_icon->setAlignment(Qt::AlignCenter);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_label->setWordWrap(true);
        column->addWidget(m_label, 1);
        KitResources::followStyle(this, [this] {
            const KitStyle& s = KitResources::style();
            // A copy, so lowering the alpha to 12 percent leaves the style's own colour untouched
            // for the icon drawn on top.
            QColor fill = s.primary;
            fill.setAlphaF(0.12);
            m_icon->setStyleSheet(
                QStringLiteral("QLabel{background:%1;border-radius:20px;}").arg(fill.name(QColor::HexArgb)));
            m_icon->setPixmap(kitSvgIcon(settingEntryRow(m_entry).icon, s.primary, 22).pixmap(22, 22));
        });
        AppLocalizer::bind(this, [this] { setLabel(labelOf(m_entry)); });
    }

    // Tells the tab's event filter which entry was tapped; the cell handles no mouse events
    // itself.
    SettingEntry entry() const { return m_entry; }

private:
    // At most two lines, cut with an ellipsis; a word wider than the cell is cut too.
    void setLabel(const QString& text)
    {
        // The tooltip keeps the full text, so a label that is cut below can still be read.
        setToolTip(text);
        const QFontMetrics fm(m_label->font());
        // The 8 is the column's left and right margins of 4 each: a cell 120 wide leaves 112 for
        // text. The floor of 40 keeps a usable measuring area while the cell is still very narrow.
        const QRect area(0, 0, std::max(40, this->width() - 8), 1000);
        // Two lines as this font sets them (its line spacing alone may be less).
        const int twoLines = fm.boundingRect(area, Qt::TextWordWrap, QStringLiteral("M\nM")).height();
        // Word wrap does not break inside a word, so a word that is too long shows up as a width
        // beyond the area. That is why the height alone is not enough.
        const auto fits = [&](const QString& candidate) {
            const QRect needed = fm.boundingRect(area, Qt::TextWordWrap, candidate);
            return needed.width() <= area.width() && needed.height() <= twoLines;
        };
        QString shown = text;
        if (!fits(text)) {
            // Drops one character at a time and measures with the ellipsis included. The loop
            // stops at one character even if that is still too wide, so the text never shrinks to
            // nothing.
            while (shown.size() > 1 && !fits(shown + QStringLiteral("…"))) {
                shown.chop(1);
            }
            // Trimming removes a space left by a cut between words, so that the ellipsis follows
            // the last letter directly.
            shown = shown.trimmed() + QStringLiteral("…");
        }
        m_label->setText(shown);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Starts again from the full label, because letters already cut from the shown text could
        // not come back when the cell grows wider.
        setLabel(labelOf(m_entry));
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            setLabel(labelOf(m_entry));
        }
    }

    SettingEntry m_entry;
    QLabel* m_icon;
    QLabel* m_label;
};

} // namespace

// The grid of entries: cells at most 120 wide and 100 high, as many per row as fit.
class SettingEntryGrid : public QWidget {
public:
    explicit SettingEntryGrid(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Takes over the new list without deleting the former cells; rebuildGrid() has already
    // scheduled that.
    void setCells(const QList<QWidget*>& cells)
    {
        m_cells = cells;
        for (QWidget* cell : m_cells) {
            cell->setParent(this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            cell->show();
        }
        place();
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = columnsFor(width);
        // Rounds up: 9 cells in 4 columns give (9 + 3) / 4 = 3 rows, so a height of 300. No cells
        // give a height of 0.
        const int rows = (static_cast<int>(m_cells.size()) + columns - 1) / columns;
        return rows * kCellHeight;
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static constexpr int kMaxCellWidth = 120;
    static constexpr int kCellHeight = 100;

    // Rounds up so that cells stay within the maximum: a width of 480 gives 4 columns, 481 gives 5
    // of about 96. The floor of 1 covers a width of 0 and keeps the divisions by the column count
    // valid.
    static int columnsFor(int width) { return std::max(1, (width + kMaxCellWidth - 1) / kMaxCellWidth); }

    void place()
    {
        const int columns = columnsFor(width());
        const double cellWidth = static_cast<double>(width()) / columns;
        for (int i = 0; i < m_cells.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            // Each left edge is rounded from the exact cell width, so errors do not add up along a
            // row. At a width of 481 the edges are 0, 96, 192, 289 and 385, where whole steps of
            // 96 would end at 384.
            m_cells[i]->setGeometry(static_cast<int>(std::lround(column * cellWidth)), row * kCellHeight,
                static_cast<int>(std::lround(cellWidth)), kCellHeight);
        }
        // Makes the scrolled content tall enough for all rows. The value depends on the width
        // alone, so a resize that changes just the height leads to the same value and settles.
        setMinimumHeight(heightForWidth(width()));
    }

    QList<QWidget*> m_cells;
};

// DeviceInfo takes m_scope because the parameter has been moved from by then. The status labels
// use m_header as their parent, so it must stay declared before them.
SettingTab::SettingTab(DeviceScope scope, std::function<void(QString)> navigate, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_navigate(std::move(navigate))
    , m_header(new QWidget())
    , m_statusMark(new QLabel(m_header))
    , m_statusText(new QLabel(m_header))
    , m_chevron(new QLabel(m_header))
    , m_info(new DeviceInfo(m_scope))
    , m_grid(new SettingEntryGrid(nullptr))
{
    setObjectName(QStringLiteral("settingTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With the vertical bar permanently on, the content width, and so the column count, does not
    // jump when the rows outgrow the view.
    auto* scroll = kitScrollArea(nullptr, this, {.vertical = Qt::ScrollBarAlwaysOn});
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_header->setObjectName(QStringLiteral("settingStatusHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    // Plain labels ignore mouse events, so a release over the text or the chevron travels up to
    // the header and reaches the filter.
    m_header->installEventFilter(this);
    auto* headerLine = new QHBoxLayout(m_header);
    headerLine->setContentsMargins(4, 6, 4, 6);
    headerLine->setSpacing(12);
    m_statusMark->setFixedSize(10, 10);
    QFont big = m_statusText->font();
    big.setPixelSize(18);
    big.setBold(true);
    m_statusText->setFont(big);
    m_statusText->setWordWrap(true);
    headerLine->addWidget(m_statusMark);
    headerLine->addWidget(m_statusText, 1);
    headerLine->addWidget(m_chevron);
    column->addWidget(m_header);
    m_info->setParent(content);
    m_info->setVisible(false);
    column->addWidget(m_info);
    m_grid->setParent(content);
    column->addWidget(m_grid);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    if (m_scope.attributes) {
        // Connected before the load starts, so a state change that comes at once still reaches
        // render().
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { render(); });
        m_scope.attributes->loadDeviceAttributes();
    }
    if (AppConfigBloc* bloc = AppConfigBloc::instance()) {
        bloc->watch(
            this, [](const AppConfig& c) { return c.advancedModeOn(); }, [this](const AppConfig&) { render(); });
    }
    KitResources::followStyle(this, [this] { render(); });
    AppLocalizer::bind(this, [this] { render(); });
    render();
}

bool SettingTab::advancedMode() const
{
    const AppConfigBloc* bloc = AppConfigBloc::instance();
    // Without a configuration bloc, advanced mode counts as off.
    return bloc && bloc->state().advancedModeOn();
}

std::optional<WyDeviceAttribute> SettingTab::attributes() const
{
    return m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
}

QString SettingTab::headerText() const
{
    return m_statusText->text();
}

void SettingTab::render()
{
    const std::optional<WyDeviceAttribute> a = attributes();
    // Until attributes have arrived, the header shows the idle status.
    const StatusItem status = findStatusItem(a ? a->wyDeviceStatus : WyDeviceStatus::idle);
    m_statusText->setText(AppL10n::current().settingsDeviceStatus() + QStringLiteral("：") + status.label);
    m_statusMark->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:5px;}").arg(status.color.name()));
    m_chevron->setPixmap(settingsIcon(
        m_expanded ? SettingsIcon::chevronUp : SettingsIcon::chevronDown, KitResources::style().secondaryText, 20)
                             .pixmap(20, 20));
    m_info->setVisible(m_expanded);

    SettingEntryConditions conditions;
    conditions.model = a ? std::optional<QString>(a->model) : std::nullopt;
    const std::optional<QString>& entity = m_scope.settings().apiClient().entityId();
    conditions.hasEntityId = entity.has_value();
    // Without a platform service the user counts as signed out, and the first test also guards the
    // call after it.
    conditions.signedIn = m_scope.settings().platform() && m_scope.settings().platform()->authenticated();
    conditions.advancedMode = advancedMode();
    const QList<SettingEntry> entries = settingEntries(conditions);
    // Attribute updates can come often. Comparing first keeps the existing cells, and with them a
    // press in progress, when the list stays the same.
    if (entries != m_entries) {
        m_entries = entries;
        rebuildGrid();
    }
}

void SettingTab::rebuildGrid()
{
    QList<QWidget*> cells;
    // The old cells are collected before new ones are created, since both are direct children of
    // the grid. Deletion is deferred because this can run while an old cell is still handling an
    // event.
    for (QWidget* old : m_grid->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->deleteLater();
    }
    for (SettingEntry entry : m_entries) {
        auto* cell = new EntryCell(entry, m_grid);
        cell->installEventFilter(this);
        cells << cell;
    }
    m_grid->setCells(cells);
}

bool SettingTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_header) {
            toggleExpanded();
            return true;
        }
        // EntryCell has no Q_OBJECT macro, so qobject_cast cannot be used on it.
        if (auto* cell = dynamic_cast<EntryCell*>(watched)) {
            activate(cell->entry());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingTab::toggleExpanded()
{
    // The flag drives both the chevron and the information block in render(), which keeps the two
    // in step.
    m_expanded = !m_expanded;
    render();
}

void SettingTab::activate(SettingEntry entry)
{
    const SettingEntryRow& row = settingEntryRow(entry);
    // A route wins over the row's other fields: such an entry skips the checks below and ends here
    // even when no navigate function was given.
    if (row.routeKey) {
        if (m_navigate) {
            m_navigate(QString::fromLatin1(row.routeKey));
        }
        return;
    }
    // Checked at the tap and not when the grid is built, so attributes or an address that arrived
    // later count without new cells.
    const bool missing = (row.needs == SettingNeeds::attributes && !attributes())
        || (row.needs == SettingNeeds::deviceAddress && m_scope.settings().apiClient().baseUrl().isEmpty());
    if (missing) {
        KitToast::show(this, AppL10n::current().settingsNeedDeviceWifi());
        return;
    }
    if (row.open) {
        row.open(*this);
    }
}

void SettingTab::openDeviceInfo()
{
    auto* panel = new SettingsPanel();
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 8);
    // A second DeviceInfo, separate from the one that folds out under the header, so opening the
    // panel leaves that block as it is.
    column->addWidget(new DeviceInfo(m_scope, panel));
    openSettingsPanel(
        this, panel, [] { return AppL10n::current().settingsDeviceInfo(); }, false);
}

KitDialog* SettingTab::askRestart()
{
    const AppL10n& t = AppL10n::current();
    auto* dialog = new KitDialog(t.settingsRestart(), this);
    dialog->setObjectName(QStringLiteral("restartDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(t.settingsRestartQuestion());
    // The confirm handler can outlive the tab, and the dialog deletes itself on close, so the
    // handler holds guarded pointers to both.
    QPointer<SettingTab> self(this);
    QPointer<KitDialog> guarded(dialog);
    dialog->addCancelConfirm([self, guarded] {
        if (self) {
            // Calls started while this object lives belong to the tab's scope. It must therefore
            // exist before restart() is called on the next line.
            const CallScope::Enter inTab(self->m_calls);
            acceptWhenDone(guarded, self->restart());
        }
    });
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the caller gets the dialog while the question is still on screen.
    dialog->open();
    return dialog;
}

KitDialog* SettingTab::askShutdown()
{
    const AppL10n& t = AppL10n::current();
    QPointer<SettingTab> self(this);
    KitDialog* dialog = openInputDialog(this, t.settingsShutdownTitle(), t.settingsShutdownHint(), QStringLiteral("20"),
        [self](KitDialog* dialog, QString text) {
            if (self) {
                const CallScope::Enter inTab(self->m_calls);
                // The text goes on as typed; shutdown() turns it into seconds and reports a text
                // it cannot use as a failure.
                acceptWhenDone(QPointer<KitDialog>(dialog), self->shutdown(text));
            }
        });
    dialog->setObjectName(QStringLiteral("shutdownDialog"));
    return dialog;
}

void SettingTab::showOutcome(bool ok)
{
    KitToast::show(this, ok ? AppL10n::current().measureSuccessful() : AppL10n::current().measureFailed(),
        ok ? KitToast::Kind::success : KitToast::Kind::failure);
}

QCoro::Task<> SettingTab::restart()
{
    QPointer<SettingTab> self(this);
    bool ok = false;
    try {
        QCoro::Task<DeviceHttpResponse> call = m_scope.settings().apiClient().reboot();
        const DeviceHttpResponse reply = co_await std::move(call);
        // Turns a refused reply into an exception, so refusals and connection errors share one
        // handler and ok is set only after an accepted request.
        throwIfRefused(reply);
        ok = true;
    } catch (...) {
        debugLog(QStringLiteral("reboot error: ") + exceptionText(std::current_exception()));
    }
    // The tab may be gone after the wait, so no member may be used before this test.
    if (self) {
        showOutcome(ok);
    }
}

QCoro::Task<> SettingTab::shutdown(QString minutesText)
{
    QPointer<SettingTab> self(this);
    bool ok = false;
    // Without a usable number of seconds nothing is sent, ok stays false and the user sees the
    // failure toast.
    if (const std::optional<int> seconds = shutdownSeconds(minutesText)) {
        try {
            QCoro::Task<DeviceHttpResponse> call = m_scope.settings().apiClient().shutdown(*seconds);
            const DeviceHttpResponse reply = co_await std::move(call);
            throwIfRefused(reply);
            ok = true;
        } catch (...) {
            debugLog(QStringLiteral("shutdown error: ") + exceptionText(std::current_exception()));
        }
    }
    if (self) {
        showOutcome(ok);
    }
}

QWidget* createDeviceSettingTab(const DeviceScope& scope, std::function<void(QString)> navigate)
{
    // The tab is returned without a parent, so the caller has to put it into a widget tree or
    // delete it.
    return new SettingTab(scope, std::move(navigate));
}
