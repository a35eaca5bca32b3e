/*
 * Puts either a chart or a label with the load error into a page's layout. placeChart() decides
 * which, and the pointer it sets tells viewport() and unavailableText() what to return. Both
 * pointers stay null until then.
 */
#include "app/pages/time_chart_host.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/chart_canvas.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"

#include <QBoxLayout>
#include <QLabel>

TimeChartHost::TimeChartHost(QWidget* parent)
    : QWidget(parent)
{
}

void TimeChartHost::dropChart()
{
    if (m_canvas) {
        delete m_canvas->widget();
        // Clearing the pointer turns a second call into a no-op and lets viewport() fall back to
        // the host.
        m_canvas = nullptr;
    }
}

QWidget* TimeChartHost::viewport() const
{
    return m_canvas ? m_canvas->viewport() : const_cast<TimeChartHost*>(this);
}

QString TimeChartHost::unavailableText() const
{
    return m_unavailable ? m_unavailable->text() : QString();
}

void TimeChartHost::placeChart(ChartModuleView::Events events, QBoxLayout* layout, std::function<QColor()> noteColor)
{
    QString error;
    m_canvas = createChartCanvas(std::move(events), this, &error);
    if (m_canvas) {
        layout->addWidget(m_canvas->widget());
        return;
    }
    m_unavailable = new QLabel(this);
    m_unavailable->setObjectName(QStringLiteral("chartUnavailable"));
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->setWordWrap(true);
    // The reason is captured by value because the local string is gone once placeChart() returns.
    AppLocalizer::bind(
        m_unavailable, [this, error] { m_unavailable->setText(AppL10n::current().chartUnavailable(error)); });
    KitResources::followStyle(
        m_unavailable, [this, noteColor] { m_unavailable->setStyleSheet(kitTextColorStyle(noteColor())); });
    layout->addWidget(m_unavailable);
}
