/*
 * Puts a panel over a whole window in which the user ticks targets and confirms them, and offers
 * two ready-made forms that differ in texts, icon and row status. The ticks live in the selection
 * object: a row or the "All" box changes it and queues a redraw, which throws the rows away and
 * builds them again from the selection and the status callback. Confirming and dismissing both end
 * in a deferred delete, so the dialog manages its own life once opened. An event filter tells it
 * of size changes in the window and in the selection header.
 */
#include "ui/targets/batch_dialogs.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_tag.h"
#include "state/target_bloc.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// SVG bodies without a root element; "C" is the colour, filled in when the icon is drawn.
const char* const kSettingsIcon
    = R"(<circle cx="12" cy="12" r="3" fill="none" stroke="C" stroke-width="2"/><path fill="none" stroke="C" )"
      R"(stroke-width="2" d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)";
const char* const kBeetleIcon
    = R"(<ellipse cx="12" cy="14" rx="5" ry="6" fill="none" stroke="C" stroke-width="2"/><path fill="none" )"
      R"(stroke="C" stroke-width="2" d="M9 6l-2-3M15 6l2-3M9 8h6M12 8v12M7 12H3M21 12h-4M7 16l-3 2M17 16l3 2"/>)";
const char* const kCloseIcon = R"(<path fill="none" stroke="C" stroke-width="2" d="M6 6l12 12M18 6L6 18"/>)";

// A target row: a tap anywhere toggles its box, unless the box is disabled.
class BatchRow : public QFrame {
public:
    using QFrame::QFrame;
    // Both fields are filled in by buildRow after construction; until then the row ignores
    // presses.
    QCheckBox* box = nullptr;
    std::function<void(bool)> onToggle;

protected:
    // Passes on the opposite of what the box shows without touching the box, which gets its new
    // tick when the rows are redrawn. A disabled box lets presses through to the row, hence the
    // test of isEnabled. The base handler is not called, so the event stays accepted and does not
    // travel up to the dialog.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && box && box->isEnabled() && onToggle)
            onToggle(!box->isChecked());
    }
};

// Returns null for a row without a chip, and buildRow then leaves the place out. The tooltip of
// the status is used for the failed chip alone.
KitStatusChip* chipFor(const BatchRowStatus& status, QWidget* parent)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    using Chip = BatchRowStatus::Chip;
    switch (status.chip) {
    case Chip::initializing:
        return new KitStatusChip(KitStatusChip::Icon::hourglass, t.chipInitializing(), style.primary, true, {}, parent);
    case Chip::failed:
        return new KitStatusChip(KitStatusChip::Icon::error, t.chipInitFailed(), kitColor(KitColor::chipInitFailed),
            false, status.tooltip, parent);
    case Chip::initializedThisTime:
        return new KitStatusChip(
            KitStatusChip::Icon::check, t.chipInitializedThisTime(), style.success, false, {}, parent);
    case Chip::initialized:
        return new KitStatusChip(KitStatusChip::Icon::check, t.chipInitialized(), style.success, false, {}, parent);
    case Chip::notInited:
        return new KitStatusChip(KitStatusChip::Icon::warning, t.chipNotInited(), style.warning, false, {}, parent);
    case Chip::none:
        break;
    }
    return nullptr;
}

} // namespace

BatchOperationDialog* BatchOperationDialog::open(QWidget* anchor, Config config, TargetBloc* redrawOn)
{
    // The parent is the window and not the anchor, so Qt's ownership would keep the dialog open
    // after the anchor is gone; the connection to destroyed closes it.
    auto* dialog = new BatchOperationDialog(anchor->window(), std::move(config));
    // The dialog belongs to the page that opened it.
    connect(anchor, &QObject::destroyed, dialog, &BatchOperationDialog::dismiss);
    // Several states arriving in one turn of the event loop cost one redraw, as scheduleRedraw
    // merges them.
    if (redrawOn)
        connect(redrawOn, &TargetBloc::stateChanged, dialog, &BatchOperationDialog::scheduleRedraw);
    dialog->show();
    dialog->raise();
    // Without the focus inside the dialog, Escape would not reach keyPressEvent.
    dialog->setFocus();
    return dialog;
}

BatchOperationDialog::BatchOperationDialog(QWidget* window, Config config)
    : QWidget(window)
    , m_config(std::move(config))
    , m_selection([this] {
        // The parameter has been moved from by now, so the ids come from the member. This relies
        // on m_config being declared before m_selection in the class.
        QStringList ids;
        for (const Target& t : std::as_const(m_config.targets))
            ids << t.targetId;
        return ids;
    }())
    , m_panel(new QFrame(this))
{
    setObjectName(QStringLiteral("batchDialog"));
    setFocusPolicy(Qt::StrongFocus);
    const KitStyle& style = KitResources::style();
    m_panel->setObjectName(QStringLiteral("batchPanel"));
    // The id selector keeps the background and the round corners from spreading to the child
    // widgets.
    m_panel->setStyleSheet(
        QStringLiteral("QFrame#batchPanel{background:%1;border-radius:12px;}").arg(style.surface.name()));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header band.
    auto* header = new QFrame(m_panel);
    header->setObjectName(QStringLiteral("batchHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#batchHeader{background:%1;border-top-left-radius:12px;"
                                         "border-top-right-radius:12px;}")
                              .arg(style.brand.name()));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 8, 12);
    headerRow->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setPixmap(kitSvgPixmap(m_config.iconSvg ? m_config.iconSvg : kSettingsIcon, kitColor(KitColor::onAccent), 22,
        window ? window->devicePixelRatioF() : 1.0));
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;")
                            .arg(kitColor(KitColor::batchIconFill).name(QColor::HexArgb)));
    headerRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(m_config.title, header);
    title->setObjectName(QStringLiteral("batchTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(kitTextColorStyle(kitColor(KitColor::onAccent)));
    titles->addWidget(title);
    if (!m_config.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(header);
        subtitle->setObjectName(QStringLiteral("batchSubtitle"));
        subtitle->setStyleSheet(
            QStringLiteral("color:%1;").arg(kitColor(KitColor::batchSubtitle).name(QColor::HexArgb)));
        // The Ignored policy lets the label be narrower than its text, so a long subtitle is cut
        // instead of widening the panel; 40 pixels are kept at least, and the tooltip has the full
        // text.
        subtitle->setMinimumWidth(40);
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        subtitle->setText(m_config.subtitle);
        subtitle->setToolTip(m_config.subtitle);
        titles->addWidget(subtitle);
    }
    headerRow->addLayout(titles, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("batchClose"));
    close->setIcon(kitSvgIcon(kCloseIcon, kitColor(KitColor::onAccent), 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &BatchOperationDialog::dismiss);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);

    // Selection header.
    m_selectionHeader = new QWidget(m_panel);
    auto* selectionRow = new QHBoxLayout(m_selectionHeader);
    selectionRow->setContentsMargins(16, 8, 16, 8);
    m_all = new QCheckBox(AppL10n::current().batchAll(), m_selectionHeader);
    m_all->setObjectName(QStringLiteral("batchAll"));
    // Uses clicked and not toggled: redraw sets this box from the selection, and that must not
    // come back as a call of setAll.
    connect(m_all, &QCheckBox::clicked, this, &BatchOperationDialog::setAll);
    selectionRow->addWidget(m_all);
    selectionRow->addStretch();
    m_count = new QLabel(m_selectionHeader);
    m_count->setObjectName(QStringLiteral("batchCount"));
    m_count->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:10px;padding:2px 10px;")
                               .arg(style.brand.name(), kitWithAlpha(style.brand, 26).name(QColor::HexArgb)));
    selectionRow->addWidget(m_count);
    column->addWidget(m_selectionHeader);

    // The rows.
    auto* rowsBody = new QWidget;
    rowsBody->setObjectName(QStringLiteral("batchRows"));
    rowsBody->setStyleSheet(QStringLiteral("QWidget#batchRows{background:%1;}").arg(style.surface.name()));
    auto* scroll = kitScrollArea(nullptr, m_panel, {.background = KitScrollOptions::Background::clear});
    m_rows = new QVBoxLayout(rowsBody);
    m_rows->setContentsMargins(16, 4, 16, 4);
    m_rows->setSpacing(6);
    // The scroll area takes ownership of rowsBody, which was made without a parent.
    scroll->setWidget(rowsBody);
    column->addWidget(scroll, 1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 14);
    footer->setSpacing(10);
    m_cancel = new KitButton(KitButton::Kind::light, AppL10n::current().cancel(), m_panel);
    m_cancel->setObjectName(QStringLiteral("batchCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &BatchOperationDialog::dismiss);
    footer->addWidget(m_cancel, 1);
    m_confirm = new KitButton(KitButton::Kind::primary, QString(), m_panel);
    m_confirm->setObjectName(QStringLiteral("batchConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, &BatchOperationDialog::confirm);
    footer->addWidget(m_confirm, 1);
    column->addLayout(footer);

    // No layout of the window manages the dialog, so it has to watch the window for a new size.
    // The header is watched because the count text depends on its width.
    window->installEventFilter(this);
    m_selectionHeader->installEventFilter(this);
    // This first pass measures the header before the panel has its size. Once the layout resizes
    // the header, the event filter queues another pass with the real width.
    redraw();
    layoutPanel();
}

// Finds the row by the object name that buildRow gives it, null for an unknown id. Do not keep the
// pointer: the next redraw deletes the row.
QWidget* BatchOperationDialog::row(const QString& targetId) const
{
    return m_panel->findChild<QWidget*>(QStringLiteral("batchRow_") + targetId);
}

// Does not look at the row's status; a disabled row is held back earlier, where the press or click
// is taken.
void BatchOperationDialog::setRow(const QString& targetId, bool on)
{
    m_selection.setRow(targetId, on);
    scheduleRedraw();
}

// Changes the selection only; the boxes follow in the queued redraw.
void BatchOperationDialog::setAll(bool on)
{
    m_selection.setAll(on);
    scheduleRedraw();
}

void BatchOperationDialog::confirm()
{
    // The flag is also set by dismiss, so a click that arrives between closing and the deferred
    // deletion does nothing.
    if (m_done || m_selection.count() == 0)
        return;
    // Set before the callback runs, so that a nested call of confirm from inside it returns at
    // once.
    m_done = true;
    const QStringList ids = m_selection.selected();
    if (m_config.onConfirm)
        m_config.onConfirm(ids);
    dismiss();
}

// Hides at once but deletes later, because it is called from signals of the dialog's own buttons,
// and deleting here would destroy the sender during its signal. A second call does no harm.
void BatchOperationDialog::dismiss()
{
    m_done = true;
    hide();
    deleteLater();
}

void BatchOperationDialog::scheduleRedraw()
{
    // After the current event: the row that was tapped is among the rows redrawn.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // With the dialog as context object, Qt drops the queued call if the dialog is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the redraw, so that a change made during it can queue another one.
            m_redrawPending = false;
            redraw();
        },
        Qt::QueuedConnection);
}

void BatchOperationDialog::redraw()
{
    // Rows are deleted outright, which is why taps must come here through scheduleRedraw and not
    // directly. The stretch at the end has no widget, and deleting null is harmless.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Target& target : std::as_const(m_config.targets))
        m_rows->addWidget(buildRow(target));
    m_rows->addStretch();
    m_all->setChecked(m_selection.allTicked());
    const int n = m_selection.count();
    // The width the pill is offered: the header's, less the "All" box.
    const int offered = m_selectionHeader->width() - m_all->sizeHint().width() - 32 - 12;
    // A header 520 wide with an "All" box of 60 offers 520 - 60 - 32 - 12 = 416 pixels. The 32
    // matches the row's two side margins of 16, so keep them in step.
    m_count->setText(BatchSelection::countText(n, m_selection.total(), offered));
    m_confirm->setText(m_config.confirmLabel + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")"));
    m_confirm->setEnabled(n > 0);
}

// Builds the row for the state of this moment. Nothing in it is updated afterwards, since the next
// redraw replaces it.
QWidget* BatchOperationDialog::buildRow(const Target& target)
{
    const KitStyle& style = KitResources::style();
    const bool selected = m_selection.isSelected(target.targetId);
    // Without a status callback the row gets the defaults of BatchRowStatus.
    const BatchRowStatus status = m_config.rowStatus ? m_config.rowStatus(target) : BatchRowStatus {};
    auto* row = new BatchRow;
    row->setObjectName(QStringLiteral("batchRow_") + target.targetId);
    QColor fill = style.brand;
    fill.setAlphaF(0.06);
    QColor edge = style.brand;
    edge.setAlphaF(0.25);
    // The fill and edge carry their transparency in the HexArgb form; the plain name() would drop
    // it and paint a selected row in solid brand colour.
    row->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:10px;}")
                           .arg(row->objectName(), selected ? fill.name(QColor::HexArgb) : style.surface.name(),
                               selected ? edge.name(QColor::HexArgb) : style.divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(8);
    row->box = new QCheckBox(row);
    row->box->setChecked(selected);
    row->box->setEnabled(status.enabled);
    // A copy, because the callbacks run after the reference passed to this call has ended.
    const QString id = target.targetId;
    QPointer<BatchOperationDialog> self(this);
    row->onToggle = [self, id](bool on) {
        if (self)
            self->setRow(id, on);
    };
    // A click on the box has already flipped it, so the new state is passed as it is, whereas
    // onToggle works out the opposite state itself. Both ways end in setRow.
    connect(row->box, &QCheckBox::clicked, this, [this, id](bool on) { setRow(id, on); });
    line->addWidget(row->box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(row);
    QFont medium = name->font();
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(id);
    name->setToolTip(id);
    texts->addWidget(name);
    auto* camera = new QLabel(QStringLiteral("CAM: ") + QString::number(target.cameraId), row);
    camera->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(style.secondaryText.name()));
    texts->addWidget(camera);
    line->addLayout(texts, 1);
    if (KitStatusChip* chip = chipFor(status, row)) {
        chip->setObjectName(QStringLiteral("batchChip"));
        // Tops the gap before the chip up to 8; with the row spacing of 8 set above this adds 8 -
        // 8 = 0.
        line->addSpacing(8 - line->spacing());
        line->addWidget(chip);
    }
    return row;
}

// Covers the window and centres the panel in it. In a window of 1000 by 600 the width is min(900,
// 520) = 520 and the height min(510, 580) = 510, which puts the panel at (240, 45); in one 400
// wide the panel shrinks to 360.
void BatchOperationDialog::layoutPanel()
{
    const QWidget* window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    const int width = std::min(static_cast<int>(window->width() * 0.9), 520);
    const int height = std::min(static_cast<int>(window->height() * 0.85), 580);
    m_panel->setGeometry((window->width() - width) / 2, (window->height() - height) / 2, width, height);
}

// Returns false so that the watched widgets still handle their own events. A window resize is
// applied at once, while a header resize is queued, which keeps rows from being rebuilt in the
// middle of a layout pass.
bool BatchOperationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == parentWidget())
            layoutPanel();
        else if (watched == m_selectionHeader)
            scheduleRedraw();
    }
    return false;
}

// Both the panel's geometry and the event position are in the dialog's coordinates. Presses that
// children inside the panel ignore also arrive here and are left without effect.
void BatchOperationDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void BatchOperationDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BatchOperationDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kitColor(KitColor::scrim));
}

BatchOperationDialog* showBatchInitializeDialog(
    QWidget* anchor, QList<Target> targets, TargetBloc* bloc, std::function<void(QStringList)> onConfirm)
{
    const AppL10n& t = AppL10n::current();
    BatchOperationDialog::Config config;
    config.title = t.batchInitTitle();
    config.subtitle = t.batchInitSubtitle();
    config.iconSvg = kSettingsIcon;
    config.targets = std::move(targets);
    config.onConfirm = std::move(onConfirm);
    config.confirmLabel = t.batchInitConfirm();
    // The holder may be destroyed while the dialog is open; the rows are then judged against an
    // empty state.
    QPointer<TargetBloc> holder(bloc);
    // The time is read anew for each row at each redraw, so a status that depends on it changes
    // only when something causes a redraw.
    config.rowStatus = [holder](const Target& target) {
        return initializeRowStatus(holder ? holder->state() : TargetState {}, target, QDateTime::currentDateTime());
    };
    return BatchOperationDialog::open(anchor, std::move(config), bloc);
}

BatchOperationDialog* showBatchDebugDialog(
    QWidget* anchor, QList<Target> targets, std::function<void(QStringList)> onConfirm)
{
    const AppL10n& t = AppL10n::current();
    BatchOperationDialog::Config config;
    config.title = t.batchTestTitle();
    config.subtitle = t.batchTestSubtitle();
    config.iconSvg = kBeetleIcon;
    config.targets = std::move(targets);
    config.onConfirm = std::move(onConfirm);
    config.confirmLabel = t.batchTestConfirm();
    config.rowStatus = [](const Target& target) { return debugRowStatus(target); };
    // No holder is passed, so after opening the rows are redrawn only for a changed tick or a
    // resized header.
    return BatchOperationDialog::open(anchor, std::move(config));
}
