/*
 * Draws what PathPointSheetController holds and turns clicks into calls on it. The controller's
 * changed signal leads to a full redraw in render(), which drops the old rows and builds new ones
 * for the current view, while its notice signal becomes a toast. The row buttons carry the ids or
 * the point they act on and start their work through m_calls. The constructor connects the signals
 * and creates the list before it starts the first fetch, since the answer is drawn through both.
 */
#include "ui/targets/path_point_sheet.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_fit_scroll_area.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "ui/targets/cruise_icons.h"
#include "ui/targets/cruise_sheet.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

QLabel* iconLabel(QWidget* parent, const char* svg, const QColor& color, int size)
{
    auto* label = new QLabel(parent);
    label->setPixmap(kitSvgPixmap(svg, color, size, parent->devicePixelRatioF()));
    return label;
}

} // namespace

PathPointSheet::PathPointSheet(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(scope), std::move(inputs))
{
    setObjectName(QStringLiteral("PathPointSheet"));
    connect(&m_controller, &PathPointSheetController::changed, this, [this] { render(); });
    connect(&m_controller, &PathPointSheetController::notice, this, [this](const QString& text, bool ok) {
        KitToast::show(this, text, ok ? KitToast::Kind::success : KitToast::Kind::failure);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    const CruiseSheetHeader header = addCruiseSheetHeader(this, column);
    header.close->setObjectName(QStringLiteral("closeSheet"));
    connect(header.close, &QToolButton::clicked, this, [this] { emit closeRequested(); });

    // As tall as the paths and points need, up to the sheet's limit; beyond it scrolls.
    m_list = addCruiseSheetList(this, column, &m_body);

    // header is a local of the constructor, so the closure keeps its own copy. The rows hold
    // finished texts, so new words need a whole render(), not just a new title.
    AppLocalizer::bind(this, [this, header] {
        header.show(l10n().pathSheetTitle());
        render();
    });
    // Comes last, when the signals are connected and the list exists, so that even a change
    // reported during this call is drawn.
    m_calls.run([this] { fetch(); });
}

// Members are destroyed in reverse order of declaration: m_calls goes before m_controller, so the
// controller still exists while the running calls are ended.
PathPointSheet::~PathPointSheet() = default;

// This method and the three after it contain no co_await, so they are plain functions that hand on
// the controller's task.
QCoro::Task<> PathPointSheet::fetch()
{
    return m_controller.fetch();
}

QCoro::Task<> PathPointSheet::deletePath(std::int64_t pathId)
{
    return m_controller.deletePath(pathId);
}

QCoro::Task<> PathPointSheet::deletePoint(std::int64_t pathId, std::int64_t pointId)
{
    return m_controller.deletePoint(pathId, pointId);
}

QCoro::Task<> PathPointSheet::moveToPoint(CruisePoint point)
{
    return m_controller.moveToPoint(std::move(point));
}

void PathPointSheet::render()
{
    // changed is connected before the constructor has created the list, so a redraw that early has
    // nothing to fill.
    if (!m_list)
        return;
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old row would
            // show among the new ones until then. A direct delete could destroy the very button
            // whose click led to this redraw.
            w->hide();
            w->deleteLater();
        }
        // takeAt gives up ownership of the layout item. The closing stretch of the previous redraw
        // has no widget, so for it this is the whole removal.
        delete item;
    }
    const KitStyle& style = KitResources::style();
    auto centred = [this](QWidget* w) { m_list->addWidget(w, 0, Qt::AlignHCenter); };
    switch (view()) {
    case View::loading: {
        centred(new KitBusyCircle(32, m_body));
        auto* label = new QLabel(l10n().pathSheetLoading(), m_body);
        label->setObjectName(QStringLiteral("loadingView"));
        centred(label);
        break;
    }
    case View::failed: {
        centred(iconLabel(m_body, kErrorIcon, style.danger, 48));
        auto* label = new QLabel(l10n().pathSheetLoadFailed(), m_body);
        label->setObjectName(QStringLiteral("failedView"));
        centred(label);
        centred(new QLabel(l10n().pathSheetNetworkError(), m_body));
        break;
    }
    case View::empty: {
        centred(iconLabel(m_body, kRouteIcon, palette().placeholderText().color(), 48));
        auto* label = new QLabel(l10n().pathSheetEmpty(), m_body);
        label->setObjectName(QStringLiteral("emptyView"));
        centred(label);
        break;
    }
    case View::list:
        for (const CruisePath& path : paths()) {
            auto* card = new QFrame(m_body);
            card->setObjectName(QStringLiteral("pathCard_%1").arg(path.id));
            card->setFrameShape(QFrame::StyledPanel);
            auto* row = new QHBoxLayout(card);
            row->addWidget(iconLabel(card, kTimelineIcon, style.brand, 20));
            auto* texts = new QVBoxLayout;
            texts->addWidget(new QLabel(l10n().pathSheetPath() + QLatin1Char(' ') + QString::number(path.id), card));
            auto* count = new QLabel(l10n().pathSheetContains(int(path.cruisePoints.size())), card);
            count->setObjectName(QStringLiteral("pointCount"));
            texts->addWidget(count);
            row->addLayout(texts, 1);
            auto* remove = new KitButton(KitButton::Kind::text, l10n().pathSheetDeletePath(), card);
            remove->setObjectName(QStringLiteral("deletePath"));
            remove->setStyleSheet(QStringLiteral("color: %1;").arg(style.danger.name()));
            // The id is copied into the closure: at the time of the click the loop variable is
            // gone and the controller's list may have been replaced.
            connect(
                remove, &QPushButton::clicked, this, [this, id = path.id] { m_calls.run([&] { deletePath(id); }); });
            row->addWidget(remove);
            m_list->addWidget(card);
            // A path without points keeps its card, with a count of 0 and its delete button, and
            // gets this line where the point rows would be.
            if (path.cruisePoints.isEmpty()) {
                auto* none = new QLabel(l10n().pathSheetNoPoints(), m_body);
                none->setObjectName(QStringLiteral("noPoints_%1").arg(path.id));
                none->setContentsMargins(32, 4, 0, 4);
                m_list->addWidget(none);
            }
            for (const CruisePoint& point : path.cruisePoints) {
                auto* pointCard = new QFrame(m_body);
                // Both ids go into the name: point 7 of path 3 becomes "pointCard_3_7".
                pointCard->setObjectName(QStringLiteral("pointCard_%1_%2").arg(path.id).arg(point.id));
                auto* line = new QHBoxLayout(pointCard);
                line->setContentsMargins(32, 2, 8, 2);
                line->addWidget(iconLabel(pointCard, kLocationIcon, style.brand, 18));
                line->addWidget(
                    new QLabel(l10n().pathSheetPoint() + QLatin1Char(' ') + QString::number(point.id), pointCard), 1);
                auto* move = new KitButton(KitButton::Kind::light, l10n().pathSheetMove(), pointCard);
                move->setObjectName(QStringLiteral("move"));
                connect(move, &QPushButton::clicked, this, [this, point] { m_calls.run([&] { moveToPoint(point); }); });
                auto* del = new KitButton(KitButton::Kind::text, l10n().pathSheetDeletePoint(), pointCard);
                del->setObjectName(QStringLiteral("deletePoint"));
                del->setStyleSheet(QStringLiteral("color: %1;").arg(style.danger.name()));
                connect(del, &QPushButton::clicked, this,
                    [this, id = path.id, pointId = point.id] { m_calls.run([&] { deletePoint(id, pointId); }); });
                // The two stack at the right where the row is too narrow for both.
                auto* actions = new QWidget(pointCard);
                auto* actionRow = new FlowLayout(actions, 6, 4);
                actionRow->setContentsMargins(0, 0, 0, 0);
                actionRow->setAlignment(Qt::AlignRight);
                actionRow->addWidget(move);
                actionRow->addWidget(del);
                line->addWidget(actions);
                m_list->addWidget(pointCard);
            }
        }
        break;
    }
    // Takes the spare height so that a short list stays at the top; the next redraw removes it
    // together with the rows.
    m_list->addStretch(1);
}

// Returns the host, not the PathPointSheet. The inner widget has no way to close its host, so its
// closeRequested signal is connected to the host's dismiss here.
KitBottomSheet* showPathPointSheet(QWidget* anchor, const DeviceScope& scope, PathPointSheet::Inputs inputs)
{
    auto* sheet = new PathPointSheet(scope, std::move(inputs));
    KitBottomSheet* host = KitBottomSheet::open(anchor, sheet, 0.85);
    QObject::connect(sheet, &PathPointSheet::closeRequested, host, &KitBottomSheet::dismiss);
    return host;
}
