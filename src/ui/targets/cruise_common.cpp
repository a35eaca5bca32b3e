/*
 * Builds a clickable card with an icon, a label and a chevron, behind a factory that returns a
 * plain QWidget so that callers need not know the class. The text and the pixmaps are set together
 * in one localizer binding.
 */
#include "ui/targets/cruise_common.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "ui/targets/cruise_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The tappable card.
class CruiseManagementCard : public QFrame {
public:
    CruiseManagementCard(QWidget* parent, std::function<void()> onTap)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("cruiseManagementCard"));
        setCursor(Qt::PointingHandCursor);
        setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        m_icon = new QLabel(this);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("cruiseManagementLabel"));
        row->addWidget(m_icon);
        row->addWidget(m_label, 1);
        auto* chevron = new QLabel(this);
        row->addWidget(chevron);
        // The pixmaps are rendered with the colours and pixel ratio in force when this runs, and
        // keep them until it runs again.
        AppLocalizer::bind(this, [this, chevron] {
            m_label->setText(AppL10n::current().cruiseManagement());
            m_icon->setPixmap(kitSvgPixmap(kRouteIcon, KitResources::style().brand, 20, devicePixelRatioF()));
            chevron->setPixmap(kitIconPixmap(KitIcon::chevronRight, palette().text().color(), 18, devicePixelRatioF()));
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acting on release with a bounds test lets the user call off a tap by dragging off the
        // card. An empty onTap is allowed.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_icon;
    QLabel* m_label;
};

} // namespace

QWidget* createCruiseManagementCard(QWidget* parent, std::function<void()> onTap)
{
    return new CruiseManagementCard(parent, std::move(onTap));
}
