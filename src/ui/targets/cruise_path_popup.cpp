/*
 * Shows the cruise paths of a device as nested cards and turns taps on them into calls of a
 * controller, which holds the paths. When the controller reports a change, the whole list is
 * thrown away and built again, so no card is updated in place. Deleting a path or point and moving
 * to a point ask for confirmation in a dialog first, and adding a fallback asks what it stands in
 * for; the other actions start directly. Each task is started inside m_calls.run, and its outcome
 * comes back through the controller's signals.
 */
#include "ui/targets/cruise_path_popup.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_fit_scroll_area.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_switch.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "ui/targets/cruise_icons.h"
#include "ui/targets/cruise_sheet.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

QToolButton* iconButton(QWidget* parent, const char* svg, const QColor& color, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(kitSvgIcon(svg, color, 20));
    b->setIconSize(QSize(20, 20));
    return b;
}

// The dialog forms "Path 3" and "Path 3 - Point 2".
QString dialogPath(std::int64_t pathId)
{
    return l10n().cruisePopupDialogPath() + QLatin1Char(' ') + QString::number(pathId);
}
QString dialogPoint(std::int64_t pathId, std::int64_t pointId)
{
    return dialogPath(pathId) + QStringLiteral(" - ") + l10n().cruisePopupDialogPoint() + QLatin1Char(' ')
        + QString::number(pointId);
}

// Takes the list by value, so sorting leaves the caller's order alone. Points with equal ids keep
// their relative order.
QList<CruisePoint> pointsById(QList<CruisePoint> points)
{
    std::stable_sort(
        points.begin(), points.end(), [](const CruisePoint& a, const CruisePoint& b) { return a.id < b.id; });
    return points;
}

} // namespace

ViewPathPopup::ViewPathPopup(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(scope), std::move(inputs))
{
    setObjectName(QStringLiteral("ViewPathPopup"));
    // Connected before the first load starts at the end of the constructor, so that its changes
    // and notices are not missed.
    connect(&m_controller, &CruisePathController::changed, this, [this] { rebuild(); });
    connect(&m_controller, &CruisePathController::notice, this, [this](const QString& text, bool ok) {
        KitToast::show(this, text, ok ? KitToast::Kind::success : KitToast::Kind::failure);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    const CruiseSheetHeader header = addCruiseSheetHeader(this, column);
    header.title->setObjectName(QStringLiteral("popupTitle"));
    header.close->setObjectName(QStringLiteral("closePopup"));
    // The popup does not close itself; showCruisePathPopup connects this signal to the sheet
    // around it.
    connect(header.close, &QToolButton::clicked, this, [this] { emit closeRequested(); });

    auto* create = new KitButton(KitButton::Kind::primary, {}, this);
    create->setObjectName(QStringLiteral("createPath"));
    column->addWidget(create);
    connect(create, &QPushButton::clicked, this, [this] { m_calls.run([this] { createPath(); }); });

    // As tall as the paths need, up to the sheet's limit; beyond it scrolls.
    m_list = addCruiseSheetList(this, column, &m_body);
    m_list->setSpacing(10);

    // The list is rebuilt here as well because the cards take their texts when they are made and
    // do not follow a language change by themselves.
    AppLocalizer::bind(this, [this, header, create] {
        header.show(l10n().cruisePopupTitle());
        create->setText(l10n().cruisePopupCreate());
        rebuild();
    });
    m_calls.run([this] { loadData(); });
}

ViewPathPopup::~ViewPathPopup() = default;

// Like the methods after it, this forwards to the controller and hands back its task, which
// carries no value; the list is refreshed through the changed signal.
QCoro::Task<> ViewPathPopup::loadData()
{
    return m_controller.load();
}

QCoro::Task<> ViewPathPopup::createPath()
{
    return m_controller.createPath();
}

QCoro::Task<> ViewPathPopup::addPoint(std::int64_t pathId)
{
    return m_controller.addPoint(pathId);
}

QCoro::Task<> ViewPathPopup::addFallbackPath(FallbackForRef reference)
{
    return m_controller.addFallbackPath(reference);
}

QCoro::Task<> ViewPathPopup::switchPath(std::int64_t pathId, bool enabled)
{
    return m_controller.switchPath(pathId, enabled);
}

// The last argument is empty when two primaries change places, and holds the primary's id when two
// of its fallbacks do.
QCoro::Task<> ViewPathPopup::swapPathOrder(std::int64_t a, std::int64_t b, std::optional<std::int64_t> primaryPathId)
{
    return m_controller.swapPathOrder(a, b, primaryPathId);
}

QCoro::Task<> ViewPathPopup::deletePath(std::int64_t pathId)
{
    return m_controller.deletePath(pathId);
}

QCoro::Task<> ViewPathPopup::deletePoint(std::int64_t pathId, std::int64_t pointId)
{
    return m_controller.deletePoint(pathId, pointId);
}

// Starts the move without asking; moveToPoint is the step that shows the confirmation first.
QCoro::Task<> ViewPathPopup::executeMoveToPoint(CruisePoint point)
{
    return m_controller.moveToPoint(point);
}

// Returns as soon as the dialog is open and gives the answer through `done`, which runs at most
// once: with a reference on confirm, or with nullopt when the dialog is cancelled or closed
// another way. An empty `done` is skipped.
QWidget* ViewPathPopup::showFallbackForDialog(
    std::int64_t pathId, std::function<void(std::optional<FallbackForRef>)> done)
{
    auto* dialog = new KitDialog(l10n().cruisePopupAddFallback(), this);
    dialog->setObjectName(QStringLiteral("fallbackForDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(dialog);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(dialogPath(pathId), body));
    auto* group = new QButtonGroup(body);
    auto* whole = new QRadioButton(l10n().cruisePopupWholePath(), body);
    whole->setObjectName(QStringLiteral("wholePath"));
    // For -1 QButtonGroup assigns a negative id of its own, so a negative id marks the whole path
    // and ids from 0 up are left for points.
    group->addButton(whole, -1);
    column->addWidget(whole);
    // Each id is taken once, since it serves as both button id and object name; sorting then puts
    // the buttons in ascending order.
    QList<std::int64_t> pointIds;
    for (const CruisePath& p : std::as_const(m_controller.paths()))
        if (p.id == pathId)
            for (const CruisePoint& point : p.cruisePoints)
                if (!pointIds.contains(point.id))
                    pointIds.append(point.id);
    std::sort(pointIds.begin(), pointIds.end());
    for (std::int64_t id : pointIds) {
        auto* radio = new QRadioButton(l10n().cruisePopupCruisePoint() + QString::number(id), body);
        radio->setObjectName(QStringLiteral("fallbackPoint_%1").arg(id));
        group->addButton(radio, int(id));
        column->addWidget(radio);
    }
    dialog->setBody(body);
    // Shared by the two buttons and the finished handler: whichever comes first takes the callback
    // out and leaves it empty for the others. The explicit reset is needed because a moved-from
    // std::function has no specified state.
    auto finish = std::make_shared<std::function<void(std::optional<FallbackForRef>)>>(std::move(done));
    dialog->addButton(int(KitButton::Kind::light), l10n().cruisePopupCancel(), [dialog, finish] {
        // Has to be taken before close(), which emits finished and would otherwise run the
        // callback from there.
        auto f = std::move(*finish);
        *finish = nullptr;
        dialog->close();
        if (f)
            f(std::nullopt);
    });
    dialog->addButton(int(KitButton::Kind::primary), l10n().cruisePopupConfirm(), [dialog, finish, group, pathId] {
        // Confirming for path 3 with point 2 chosen gives {3, 2}. With the whole-path button, or
        // with no button chosen, pointId stays empty.
        FallbackForRef ref {pathId, std::nullopt};
        if (QAbstractButton* chosen = group->checkedButton(); chosen && group->id(chosen) >= 0)
            ref.pointId = group->id(chosen);
        // Taken out before close() here too, or the finished handler would report a cancel in
        // place of the choice.
        auto f = std::move(*finish);
        *finish = nullptr;
        dialog->close();
        if (f)
            f(ref);
    });
    // Covers closing without a button, such as by Escape. After a button the callback is already
    // empty and nothing runs.
    connect(dialog, &QDialog::finished, dialog, [finish] {
        if (auto f = std::move(*finish)) {
            *finish = nullptr;
            f(std::nullopt);
        }
    });
    dialog->open();
    return dialog;
}

namespace {

// Opens a confirmation and returns at once. `onDelete` runs only from the danger button, after the
// dialog has closed, and is called without a test, so it must not be empty. The dialog deletes
// itself on closing, so the returned pointer is short-lived.
KitDialog* deleteDialog(QWidget* parent, const QString& content, std::function<void()> onDelete)
{
    auto* dialog = new KitDialog(l10n().cruisePopupDelete(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(content);
    dialog->addButton(int(KitButton::Kind::light), l10n().cruisePopupCancel(), [dialog] { dialog->close(); });
    dialog->addButton(int(KitButton::Kind::danger), l10n().cruisePopupDelete(), [dialog, onDelete] {
        dialog->close();
        onDelete();
    });
    dialog->open();
    return dialog;
}

} // namespace

QWidget* ViewPathPopup::showDeletePathDialog(std::int64_t pathId)
{
    QPointer<ViewPathPopup> self(this);
    KitDialog* dialog = deleteDialog(this, dialogPath(pathId), [self, pathId] {
        // The inner lambda captures by reference, which relies on run calling it before it
        // returns. The same holds for the other [&] lambdas given to m_calls.run.
        if (self)
            self->m_calls.run([&] { self->deletePath(pathId); });
    });
    dialog->setObjectName(QStringLiteral("deletePathDialog"));
    return dialog;
}

QWidget* ViewPathPopup::showDeletePointDialog(std::int64_t pathId, std::int64_t pointId)
{
    // The answer comes after this method has returned, so the popup is held by a guarded pointer
    // and the ids by value.
    QPointer<ViewPathPopup> self(this);
    KitDialog* dialog = deleteDialog(this, dialogPoint(pathId, pointId), [self, pathId, pointId] {
        if (self)
            self->m_calls.run([&] { self->deletePoint(pathId, pointId); });
    });
    dialog->setObjectName(QStringLiteral("deletePointDialog"));
    return dialog;
}

// The point is a copy, so the dialog keeps the one that was tapped even if a rebuild replaces its
// card in the meantime.
QWidget* ViewPathPopup::moveToPoint(std::int64_t pathId, CruisePoint point)
{
    QPointer<ViewPathPopup> self(this);
    auto* dialog = new KitDialog(l10n().cruisePopupMove(), this);
    dialog->setObjectName(QStringLiteral("moveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(dialogPoint(pathId, point.id));
    dialog->addButton(int(KitButton::Kind::light), l10n().cruisePopupCancel(), [dialog] { dialog->close(); });
    dialog->addButton(int(KitButton::Kind::primary), l10n().cruisePopupConfirm(), [dialog, self, point] {
        dialog->close();
        if (self)
            self->m_calls.run([&] { self->executeMoveToPoint(point); });
    });
    dialog->open();
    return dialog;
}

void ViewPathPopup::rebuild()
{
    // The list does not exist until the constructor has made it; an earlier call has nothing to
    // fill.
    if (!m_list)
        return;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden now and deleted later, because a rebuild can start from a click on one of
            // these very cards, and the clicked button must outlive its handler.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over to the caller. The stretch is an item without a widget, so
        // this is all there is to free for it.
        delete item;
    }
    const QColor muted = palette().placeholderText().color();
    // Tested before the empty case, so that a list still being loaded is not shown as having no
    // paths.
    if (m_controller.loading()) {
        m_list->addWidget(new KitBusyCircle(32, m_body), 0, Qt::AlignHCenter);
        auto* label = new QLabel(l10n().cruisePopupLoading(), m_body);
        label->setObjectName(QStringLiteral("loadingState"));
        label->setAlignment(Qt::AlignCenter);
        m_list->addWidget(label);
        m_list->addStretch(1);
        return;
    }
    if (m_controller.paths().isEmpty()) {
        auto* icon = new QLabel(m_body);
        icon->setPixmap(kitSvgPixmap(kRouteIcon, muted, 48, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(l10n().cruisePopupEmpty(), m_body);
        label->setObjectName(QStringLiteral("emptyState"));
        label->setAlignment(Qt::AlignCenter);
        m_list->addWidget(icon);
        m_list->addWidget(label);
        m_list->addStretch(1);
        return;
    }
    const motortargets::PathLayout layout = motortargets::layoutPaths(m_controller.paths());
    // Gathered before any card is built, because each primary card looks up its neighbours in the
    // full list to set its arrows.
    QList<CruisePath> primaries;
    for (const motortargets::PathGroup& g : layout.groups)
        primaries.append(g.primary);
    for (const motortargets::PathGroup& g : layout.groups)
        m_list->addWidget(buildPathCard(g.primary, g.fallbacks, true, std::nullopt, primaries));
    // Drawn as neither a primary nor a member of a group, an orphan gets no arrows and no buttons
    // for adding, and its points cannot be deleted. Its switch, its delete button and the move
    // buttons stay.
    for (const CruisePath& orphan : layout.orphans)
        m_list->addWidget(buildPathCard(orphan, {}, false, std::nullopt, {}));
    m_list->addStretch(1);
}

// Builds one card with its points. A primary calls this again for each of its fallbacks, which are
// passed no fallbacks of their own, so the nesting ends after one level. `groupOf` is the
// primary's id on a fallback's card, and `group` is the ordered list in which the arrows find
// their neighbours.
QWidget* ViewPathPopup::buildPathCard(const CruisePath& path, const QList<CruisePath>& fallbackPaths, bool primary,
    std::optional<std::int64_t> groupOf, const QList<CruisePath>& group)
{
    const KitStyle& style = KitResources::style();
    auto* card = new QFrame(m_body);
    card->setObjectName(QStringLiteral("pathCard_%1").arg(path.id));
    // The selector names this one card, because labels, the divider and the nested cards are
    // QFrames too and would take on the border. The colour follows the path's own reference and
    // not `primary`, so an orphan that has one is marked as a fallback as well.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; }")
                            .arg(card->objectName(), path.fallbackFor ? style.warning.name() : style.brand.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(l10n().cruisePopupPath() + QLatin1Char(' ') + QString::number(path.id), card);
    title->setObjectName(QStringLiteral("pathTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titles->addWidget(title);
    if (path.fallbackFor) {
        // A reference without a point id stands for the whole path.
        const QString target = path.fallbackFor->pointId
            ? l10n().cruisePopupPointOf() + QString::number(*path.fallbackFor->pointId)
            : l10n().cruisePopupWholePath();
        auto* line = new QLabel(l10n().cruisePopupFallback() + QStringLiteral("·") + target, card);
        line->setObjectName(QStringLiteral("fallbackLine"));
        titles->addWidget(line);
    }
    top->addLayout(titles, 1);

    // Arrows: primaries always; a fallback group's cards when it holds more than one.
    const int index = int(
        std::find_if(group.begin(), group.end(), [&](const CruisePath& p) { return p.id == path.id; }) - group.begin());
    const bool arrows = primary || (groupOf && group.size() > 1);
    if (arrows) {
        // In a group with ids 4, 7 and 9, path 7 has index 1, so up swaps it with 4 and down with
        // 9; path 4 has only down and path 9 only up. A path that is not in the group gets the
        // group's size as index, and both tests then fail.
        const bool hasUp = index > 0 && index < group.size();
        const bool hasDown = index + 1 < group.size();
        auto* up = iconButton(
            card, kArrowUpIcon, hasUp ? style.brand : kitColor(KitColor::mutedText), QStringLiteral("moveUp"));
        auto* down = iconButton(
            card, kArrowDownIcon, hasDown ? style.brand : kitColor(KitColor::mutedText), QStringLiteral("moveDown"));
        up->setEnabled(hasUp);
        down->setEnabled(hasDown);
        const std::int64_t id = path.id;
        if (hasUp) {
            // Only the id is kept, since `group` is a reference that may not outlast this call.
            const std::int64_t other = group[index - 1].id;
            connect(up, &QToolButton::clicked, this,
                [this, id, other, groupOf] { m_calls.run([&] { swapPathOrder(id, other, groupOf); }); });
        }
        if (hasDown) {
            const std::int64_t other = group[index + 1].id;
            connect(down, &QToolButton::clicked, this,
                [this, id, other, groupOf] { m_calls.run([&] { swapPathOrder(id, other, groupOf); }); });
        }
        top->addWidget(up);
        top->addWidget(down);
    }
    auto* toggle = new KitSwitch(card);
    toggle->setObjectName(QStringLiteral("enabledSwitch"));
    toggle->setCheckable(true);
    toggle->setChecked(path.enabled);
    {
        const std::int64_t id = path.id;
        // The flag as it was when the card was built. A click asks for its opposite, and a rebuild
        // after a change brings a new switch with the new flag.
        const bool stored = path.enabled;
        // Setting the switch back in the handler does not call it again, as setChecked does not
        // emit clicked.
        connect(toggle, &QAbstractButton::clicked, this, [this, toggle, id, stored] {
            // The switch shows the stored flag until the device has taken the change.
            toggle->setChecked(stored);
            m_calls.run([&] { switchPath(id, !stored); });
        });
    }
    top->addWidget(toggle);
    auto* remove = iconButton(card, kDeleteIcon, style.danger, QStringLiteral("deletePath"));
    remove->setToolTip(l10n().cruisePopupDeletePath());
    connect(remove, &QToolButton::clicked, this, [this, id = path.id] { showDeletePathDialog(id); });
    top->addWidget(remove);
    column->addLayout(top);

    if (primary) {
        // The two wrap onto a second line where the card is too narrow for both.
        auto* buttonRow = new QWidget(card);
        buttonRow->setObjectName(QStringLiteral("pathActions"));
        auto* buttons = new FlowLayout(buttonRow, 8, 4);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* fallback = new KitButton(KitButton::Kind::text, l10n().cruisePopupAddFallback(), card);
        fallback->setObjectName(QStringLiteral("addFallback"));
        auto* point = new KitButton(KitButton::Kind::text, l10n().cruisePopupAddPoint(), card);
        point->setObjectName(QStringLiteral("addPoint"));
        // Needed for the dialog's answer, which arrives after the click handler has returned; a
        // cancelled dialog answers nullopt and starts nothing.
        QPointer<ViewPathPopup> self(this);
        connect(fallback, &QPushButton::clicked, this, [this, self, id = path.id] {
            showFallbackForDialog(id, [self](std::optional<FallbackForRef> ref) {
                if (ref && self)
                    self->m_calls.run([&] { self->addFallbackPath(*ref); });
            });
        });
        connect(point, &QPushButton::clicked, this, [this, id = path.id] { m_calls.run([&] { addPoint(id); }); });
        buttons->addWidget(fallback);
        buttons->addWidget(point);
        column->addWidget(buttonRow);
    }
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // Shown by ascending id, whatever order the path stores them in.
    const QList<CruisePoint> points = pointsById(path.cruisePoints);
    if (points.isEmpty()) {
        auto* hint = new QLabel(l10n().cruisePopupNoPoints(), card);
        hint->setObjectName(QStringLiteral("noPoints"));
        column->addWidget(hint);
    }
    for (const CruisePoint& p : points)
        column->addWidget(buildPointCard(path, p, primary));
    // Fallback cards follow the primary's own points inside its card. Passing path.id makes their
    // arrows swap within this primary's group.
    if (primary) {
        for (const CruisePath& f : fallbackPaths)
            column->addWidget(buildPathCard(f, {}, false, path.id, fallbackPaths));
    }
    return card;
}

QWidget* ViewPathPopup::buildPointCard(const CruisePath& path, const CruisePoint& point, bool primary)
{
    auto* card = new QFrame(m_body);
    card->setObjectName(QStringLiteral("pointCard_%1_%2").arg(path.id).arg(point.id));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 4, 8, 4);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(l10n().cruisePopupPoint() + QLatin1Char(' ') + QString::number(point.id), card));
    // Motor 2 brings the H line from xAngle and motor 1 the V line from yAngle, so an axis whose
    // motor is not in the inputs is left out. An angle of 12.346 reads 12.35°.
    if (m_controller.inputs().motorIds.contains(2)) {
        auto* h = new QLabel(QStringLiteral("H: ") + QString::number(point.xAngle, 'f', 2) + QStringLiteral("°"), card);
        h->setObjectName(QStringLiteral("hAngle"));
        texts->addWidget(h);
    }
    if (m_controller.inputs().motorIds.contains(1)) {
        auto* v = new QLabel(QStringLiteral("V: ") + QString::number(point.yAngle, 'f', 2) + QStringLiteral("°"), card);
        v->setObjectName(QStringLiteral("vAngle"));
        texts->addWidget(v);
    }
    row->addLayout(texts, 1);
    auto* move = new KitButton(KitButton::Kind::light, l10n().cruisePopupMove(), card);
    move->setObjectName(QStringLiteral("move"));
    // The click opens the confirmation dialog with a copy of the point; the device is not asked to
    // move yet.
    connect(move, &QPushButton::clicked, this, [this, id = path.id, point] { moveToPoint(id, point); });
    row->addWidget(move);
    // Points can be deleted on a primary's card only, and there only if canDeletePoint agrees.
    // Otherwise the button stays in place, muted, disabled and without a connection, so the rows
    // keep the same shape.
    const bool deletable = primary && motortargets::canDeletePoint(path, point.id);
    auto* remove = iconButton(card, kDeleteIcon,
        deletable ? KitResources::style().danger : kitColor(KitColor::mutedText), QStringLiteral("deletePoint"));
    remove->setToolTip(l10n().cruisePopupDelete());
    remove->setEnabled(deletable);
    if (deletable)
        connect(remove, &QToolButton::clicked, this,
            [this, id = path.id, pointId = point.id] { showDeletePointDialog(id, pointId); });
    row->addWidget(remove);
    return card;
}

// Makes the popup without a parent and hands it to the sheet. The connection lets the popup's
// close button dismiss the sheet without the popup knowing what contains it.
KitBottomSheet* showCruisePathPopup(QWidget* anchor, const DeviceScope& scope, ViewPathPopup::Inputs inputs)
{
    auto* popup = new ViewPathPopup(scope, std::move(inputs));
    KitBottomSheet* sheet = KitBottomSheet::open(anchor, popup, 0.85);
    QObject::connect(popup, &ViewPathPopup::closeRequested, sheet, &KitBottomSheet::dismiss);
    return sheet;
}
