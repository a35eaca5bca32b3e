/*
 * Builds the measurement tab, with the data view on top, a row of operations and the query row
 * below, and connects it to the state holders in the device scope. A change of the chart holder
 * updates the query row at once, but the chart goes through scheduleChart, which merges quick
 * changes into one buildChart per frame. Target and attribute changes are rendered directly. Edits
 * in the query row go back to the chart holder. The chart, target and attribute holders can each
 * be absent, so they are tested before use.
 */
#include "ui/device_home/measurement_tab.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_icons.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/device_home/chart_query_row.h"
#include "ui/device_home/data_view.h"
#include "ui/device_home/logic/overview_rules.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the button neither icon nor tooltip: the icon depends on the style and the tooltip on the
// language, so the constructor's callbacks set them.
QToolButton* operationIcon(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Created with an empty text, which the language callback and renderDevice fill in.
KitButton* smallButton(KitButton::Kind kind, QWidget* parent, const char* name)
{
    auto* button = new KitButton(kind, QString(), parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont f = button->font();
    f.setPixelSize(13);
    button->setFont(f);
    return button;
}

} // namespace

// The data view and the query row are created without a parent, because the content widget they
// belong to is made in the body. The four buttons stay null until the operations row exists; the
// callbacks that use them are registered after that.
MeasurementTab::MeasurementTab(DeviceScope scope, std::function<void(QString)> navigate, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_navigate(std::move(navigate))
    , m_dataView(new DataView())
    , m_queryRow(new ChartQueryRow(m_scope.deviceId()))
    , m_initialize(nullptr)
    , m_measure(nullptr)
    , m_sync(nullptr)
    , m_export(nullptr)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = kitScrollArea(nullptr, this, {.horizontal = Qt::ScrollBarAlwaysOff});
    outer->addWidget(scroll);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("overviewContent"));
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    // From here the content widget owns the data view and deletes it.
    m_dataView->setParent(content);
    column->addWidget(m_dataView);

    auto* operations = new QWidget(content);
    auto* row = new QHBoxLayout(operations);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    m_initialize = smallButton(KitButton::Kind::primary, operations, "initialization");
    m_measure = smallButton(KitButton::Kind::light, operations, "measurement");
    m_sync = operationIcon(operations, "synchronize");
    m_export = operationIcon(operations, "export");
    row->addWidget(m_initialize);
    row->addSpacing(12);
    row->addWidget(m_measure);
    row->addStretch(1);
    row->addWidget(m_sync);
    row->addWidget(m_export);
    column->addWidget(operations);

    m_queryRow->setParent(content);
    column->addWidget(m_queryRow);
    column->addStretch(1);

    connect(m_initialize, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so a tab built without navigation ignores the
        // click.
        if (m_navigate) {
            m_navigate(QStringLiteral("targetManage"));
        }
    });
    connect(m_measure, &QPushButton::clicked, this, [this] {
        openDeviceView(deviceviews::startMeasure, DevicePopupArg {this, m_scope});
    });
    connect(m_sync, &QToolButton::clicked, this, [this] {
        // Read at each click rather than once, so a base address that is set or lost while the tab
        // is open counts.
        if (!canSynchronize(m_scope.settings().apiClient().baseUrl())) {
            KitToast::show(this, AppL10n::current().syncNeedsDeviceWifi());
            return;
        }
        // The title is passed as a function, not a string, so that the open sheet can ask for it
        // again after a language change.
        openPanel(
            openDeviceView(deviceviews::measurementSync, m_scope), [] { return AppL10n::current().opSynchronize(); });
    });
    connect(m_export, &QToolButton::clicked, this, [this] {
        openPanel(
            openDeviceView(deviceviews::measurementExport, m_scope), [] { return AppL10n::current().opExport(); });
    });

    connect(m_queryRow, &ChartQueryRow::updateChartQuery, this,
        [this](const ChartQueryData1& query, const QString& deviceId) {
            if (m_scope.chart) {
                m_scope.chart->updateChartQuery(query, deviceId);
            }
        });

    // One start gives one build; the next state change has to start the timer again.
    m_chartFrame.setSingleShot(true);
    connect(&m_chartFrame, &QTimer::timeout, this, [this] { buildChart(); });
    if (m_scope.chart) {
        connect(m_scope.chart, &MeasurementChartBloc::stateChanged, this, [this] {
            // The query row is cheap to update and should follow the user's choice at once, while
            // the chart waits for its frame.
            renderQuery();
            scheduleChart();
        });
    }
    if (m_scope.targets) {
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { renderTargets(); });
    }
    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { renderDevice(); });
    }
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_initialize->setText(t.opInitialization());
        m_sync->setToolTip(t.opSynchronize());
        m_export->setToolTip(t.opExport());
        // The measure button's text depends on both the language and the device status, so it is
        // rendered here as well as on attribute changes.
        renderDevice();
        buildChart();
    });
    KitResources::followStyle(this, [this] {
        // The icons are drawn in the brand colour, so they have to be made anew when the style
        // changes.
        m_sync->setIcon(homeIcon(HomeIcon::refresh, KitResources::style().brand, 24));
        m_export->setIcon(homeIcon(HomeIcon::download, KitResources::style().brand, 24));
    });
    // The series colours are the theme's.
    connect(&KitResources::instance(), &KitResources::styleChanged, this, [this] { buildChart(); });
    renderTargets();
    renderQuery();

    // Opening without a target: the first target is chosen after a moment, from the
    // query as it is now.
    if (m_scope.chart && !m_scope.chart->state().chartQuery.targetId) {
        const ChartQueryData1 opening = m_scope.chart->state().chartQuery;
        // With the tab as the timer's context, the call is dropped if the tab is destroyed before
        // the delay is over.
        QTimer::singleShot(
            m_scope.settings().timings.firstTargetDelay, this, [this, opening] { pickFirstTarget(opening); });
    }
}

// Runs after the delay, so the holders are tested again here. The target list is read now rather
// than at opening, which lets targets that arrived during the delay count.
void MeasurementTab::pickFirstTarget(ChartQueryData1 openingQuery)
{
    if (!m_scope.chart || !m_scope.targets || !m_scope.attributes) {
        return;
    }
    const std::optional<ChartQueryData1> query = firstTargetQuery(openingQuery, m_scope.targets->state().targets);
    if (query) {
        m_scope.chart->updateChartQuery(*query, m_scope.attributes->state().deviceId);
    }
}

void MeasurementTab::scheduleChart()
{
    if (m_chartFrame.isActive()) {
        return; // the newest state is taken when the frame comes
    }
    // Waits for the rest of the frame since the last build. If a frame were 40 ms and the last
    // build 15 ms ago, the wait would be 25 ms; after 100 ms it is 0. Before the first build a
    // full frame counts as passed. Even a wait of 0 goes through the event loop, so several
    // changes made in one go cause one build.
    const qint64 since = m_sinceChart.isValid() ? m_sinceChart.elapsed() : DataView::kFrameMs;
    m_chartFrame.start(static_cast<int>(std::max<qint64>(0, DataView::kFrameMs - since)));
}

// Brings a waiting build forward instead of leaving it to the timer. The build comes before the
// data view's own flush, so that the flush covers the new input.
void MeasurementTab::flushChart()
{
    if (m_chartFrame.isActive()) {
        m_chartFrame.stop();
        buildChart();
    }
    m_dataView->flush();
}

void MeasurementTab::buildChart()
{
    // Language and style changes call this directly. The build takes the newest state, so a frame
    // still waiting would just repeat it.
    m_chartFrame.stop();
    m_sinceChart.restart();
    if (!m_scope.chart) {
        return;
    }
    ++m_chartBuilds;
    // The clear actions below are kept in the data view's input and can outlive the holder. The
    // QPointer becomes null when the holder is destroyed, and a late refresh then does nothing.
    QPointer<MeasurementChartBloc> chart = m_scope.chart;
    // Another query (kind, target, window, range, aggregation): the chart follows the
    // new data rather than a time window the user zoomed to for the old one.
    const ChartQueryData1& query = chart->state().chartQuery;
    // On the first build no query has been shown yet, so there is no zoom to give up. The
    // comparison has to come before the new query is stored, or it would never find a difference.
    if (m_shownQuery && *m_shownQuery != query) {
        m_dataView->followNewest();
    }
    m_shownQuery = query;
    m_dataView->setInput(overviewChartInput(
        chart->state(), m_scope.settings().nowMs(),
        [chart] {
            if (chart) {
                chart->clearChartData();
            }
        },
        [chart] {
            if (chart) {
                chart->clearEnvChartData();
            }
        }));
}

void MeasurementTab::renderDevice()
{
    // A missing holder is treated like unknown attributes, so the button reads as stop.
    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    m_measure->setText(
        measurementButtonStarts(attributes) ? AppL10n::current().opMeasurement() : AppL10n::current().opStop());
}

void MeasurementTab::renderTargets()
{
    // Without a target holder the row receives an empty list, which replaces earlier choices.
    QList<TargetChoice> choices;
    if (m_scope.targets) {
        for (const Target& t : m_scope.targets->state().targets) {
            choices.append(TargetChoice {t.targetId, t.name});
        }
    }
    m_queryRow->setTargets(choices);
}

void MeasurementTab::renderQuery()
{
    if (m_scope.chart) {
        m_queryRow->setQuery(m_scope.chart->state().chartQuery);
    }
}

void MeasurementTab::openPanel(QWidget* content, const std::function<QString()>& title)
{
    // Guards against a view that could not be created; no empty sheet is opened for it.
    if (!content) {
        return;
    }
    // The kit's sheet: as wide as the window but at most 450, with the title and a close
    // control that pops it.
    KitBottomSheet* sheet = KitBottomSheet::open(this, content, title(), 0.6);
    // The title function is captured by value, because the parameter is a reference to a temporary
    // of the caller that is gone when the language changes later.
    AppLocalizer::bind(sheet, [sheet, title] { sheet->setTitle(title()); });
}
