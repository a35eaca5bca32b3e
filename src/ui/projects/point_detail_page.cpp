/*
 * Shows the measured values of a project's points as a chart, with the settings for them below.
 * m_telemetry holds the selection, metric, settings and series; the page's widgets only mirror it.
 * Input handlers copy the settings or selection, change the copy, give it back and then reload, or
 * refilter when only the realtime window changes. The telemetry's changed signal and the handlers
 * end in render(), which refreshes the rows and lets renderChart() pick what the top area shows.
 * Loading points and saving the CSV run as coroutines that check after waiting whether the page
 * still exists.
 */
#include "ui/projects/point_detail_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "kit/flow_layout.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_date_time_picker.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/logic/point_csv_download.h"
#include "ui/projects/logic/point_detail_rules.h"
#include "ui/projects/point_chart_view.h"
#include "ui/projects/projects_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using brenmor_client::MonitoringPoint;
using brenmor_client::ProjectInfo;

namespace {

// A metric code as the user reads it; a code without a label as it comes. The code
// itself stays in requests and exported files.
QString metricLabel(const AppL10n& t, const QString& code)
{
    const QString key = code.trimmed();
    if (key == u"displacementX") {
        return t.metricDisplacementX();
    }
    if (key == u"displacementY") {
        return t.metricDisplacementY();
    }
    if (key == u"displacementZ") {
        return t.metricDisplacementZ();
    }
    return code;
}

// Shared by the placeholder, the busy circle's page and the chart, so that the chart area keeps
// its height while they change.
constexpr int kTopHeight = 400;
constexpr int kRowLabelWidth = 230;

// A label with its controls beside it, aligned right, from `breakWidth` on and while the
// label's line and the controls fit side by side; narrower, the controls go under the
// label, aligned left.
class WrapRow : public QWidget {
public:
    // The trailing widget must already have its layout: it is looked at once, here, to learn
    // whether the controls are a FlowLayout that can wrap. Without one m_flow stays null and the
    // controls are placed as one block.
    WrapRow(QWidget* label, QWidget* trailing, int breakWidth, QWidget* parent)
        : QWidget(parent)
        , m_label(label)
        , m_trailing(trailing)
        , m_breakWidth(breakWidth)
        , m_grid(new QGridLayout(this))
        , m_flow(dynamic_cast<FlowLayout*>(trailing->layout()))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(6);
        arrange(true);
    }

    // As narrow as the controls, or the label's longest word, allow: the row must be
    // free to become narrower than its one-line form to go over to two lines.
    QSize minimumSizeHint() const override
    {
        int label = m_label->minimumSizeHint().width();
        // A label is measured by its longest word, since it may wrap: words of 60 and 35 pixels
        // ask for 60, and controls 80 wide raise the row's minimum to 80.
        if (auto* text = qobject_cast<QLabel*>(m_label)) {
            label = 0;
            for (const QString& word : text->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                label = std::max(label, text->fontMetrics().horizontalAdvance(word));
            }
        }
        return {std::max(label, m_trailing->minimumSizeHint().width()), QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // With a break width of 360 and 400 needed for one line, the row stays in two lines up to
        // 399 and goes wide at 400.
        const bool wide = width() >= std::max(m_breakWidth, oneLineWidth());
        // Acts only on a change of form, so ordinary resizes queue nothing. The timer is tied to
        // the row and is dropped if the row is destroyed first.
        if (wide != m_wide) {
            // Re-placing the items from inside a resize would recurse; once settled.
            QTimer::singleShot(0, this, [this, wide] { arrange(wide); });
        }
    }

private:
    // The label on one line and the controls beside it.
    int oneLineWidth() const
    {
        // Measured from the text: the size hint of a label with word wrap describes its wrapped
        // form, so the width needed would change with the form and the row could flip back and
        // forth.
        const auto* text = qobject_cast<const QLabel*>(m_label);
        const int label = text ? text->fontMetrics().horizontalAdvance(text->text()) + 2 * text->margin()
                               : m_label->sizeHint().width();
        return label + m_grid->horizontalSpacing() + m_trailing->sizeHint().width();
    }

    void arrange(bool wide)
    {
        // Set at once, so that resize events caused by the new placing compare against the new
        // form.
        m_wide = wide;
        // Beside the controls the label keeps its one line; above them it may wrap.
        if (auto* text = qobject_cast<QLabel*>(m_label)) {
            text->setWordWrap(!wide);
        }
        if (m_flow) {
            m_flow->setAlignment(wide ? Qt::AlignRight : Qt::AlignLeft);
        }
        m_grid->removeWidget(m_label);
        m_grid->removeWidget(m_trailing);
        if (wide) {
            m_grid->addWidget(m_label, 0, 0, Qt::AlignLeft | Qt::AlignTop);
            // Wrapping controls get the whole cell, for they need its width to break into lines
            // and align themselves at the right; a plain block is kept at its own size and pushed
            // right by the grid.
            if (m_flow) {
                m_grid->addWidget(m_trailing, 0, 1);
            } else {
                m_grid->addWidget(m_trailing, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
            }
            m_grid->setColumnStretch(1, 1);
        } else {
            m_grid->addWidget(m_label, 0, 0, 1, 2);
            m_grid->addWidget(m_trailing, 1, 0, 1, 2, m_flow ? Qt::Alignment() : Qt::AlignLeft);
            // The stretch belongs to the grid's column, not to the item, and would outlast the
            // wide form if it were not taken back.
            m_grid->setColumnStretch(1, 0);
        }
    }

    QWidget* m_label;
    QWidget* m_trailing;
    int m_breakWidth;
    QGridLayout* m_grid;
    FlowLayout* m_flow; // choices that wrap, when the controls are those
    bool m_wide = false;
};

QString dateText(const QDateTime& time)
{
    return QLocale(AppL10n::current().localeName()).toString(time.date(), QStringLiteral("yyyy-MM-dd"));
}

QString durationText(std::int64_t ms)
{
    const pointdata::DurationLabel label = pointdata::durationLabel(ms);
    return label.days ? AppL10n::current().pointDataDays(label.count) : AppL10n::current().pointDataHours(label.count);
}

// An interval sent to the platform: whole days or hours as the offered ones read, else
// hours and minutes.
QString intervalText(std::int64_t ms)
{
    constexpr std::int64_t hour = 3'600'000;
    if (ms % hour == 0) {
        return durationText(ms);
    }
    const AppL10n& t = AppL10n::current();
    // 5,400,000 ms leaves 1,800,000 over a full hour and reads as 1 hour and 30 minutes; 600,000
    // ms has no hour part and reads as 10 minutes. Seconds are cut off.
    const QString minutes = t.pointDataMinutes(ms % hour / 60'000);
    return ms < hour ? minutes : t.pointDataHours(ms / hour) + QLatin1Char(' ') + minutes;
}

QString aggregationText(PointAggregation type)
{
    const AppL10n& t = AppL10n::current();
    switch (type) {
    case PointAggregation::none:
        return t.pointDataAggNone();
    case PointAggregation::average:
        return t.pointDataAggAverage();
    case PointAggregation::max:
        return t.pointDataAggMax();
    case PointAggregation::min:
        return t.pointDataAggMin();
    }
    return {};
}

QString realtimeText(RealtimeMode mode)
{
    const AppL10n& t = AppL10n::current();
    switch (mode) {
    case RealtimeMode::latest:
        return t.pointDataLatest();
    case RealtimeMode::last1Min:
        return t.pointDataOneMinute();
    case RealtimeMode::last3Min:
        return t.pointDataThreeMinutes();
    }
    return {};
}

// A selectable tag of the aggregation dialog.
QPushButton* tagButton(QWidget* parent)
{
    auto* tag = new QPushButton(parent);
    tag->setCheckable(true);
    tag->setCursor(Qt::PointingHandCursor);
    // The colours are read once, as the tag is built; the dialog builds new tags each time it
    // opens, so they match the style of that moment.
    const KitStyle& s = KitResources::style();
    tag->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:4px;background:%2;color:%3;"
                                      "padding:4px 12px;min-height:20px;}"
                                      "QPushButton:checked{border-color:%4;color:%4;font-weight:bold;}")
                           .arg(s.divider.name(), s.surface.name(), s.text.name(), s.brand.name()));
    return tag;
}

QLabel* rowLabel(QWidget* parent)
{
    // Created empty; retranslate() fills in the text, and WrapRow takes over the word wrap.
    QLabel* label = projects::textLabel(QString(), 14, false, KitResources::style().text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds both sections before anything can call render(), which writes to their widgets without
// checks, then connects the telemetry and starts loading the points.
PointDetailPage::PointDetailPage(ProjectsEnvPtr env, ProjectInfo project, QStringList pointIds, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_pointIds(std::move(pointIds))
    , m_telemetry(std::make_unique<PointTelemetry>(m_env->context->login->client()))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    body->setAutoFillBackground(true);
    KitResources::followStyle(body, [body] {
        QPalette pal = body->palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        body->setPalette(pal);
    });
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    column->addWidget(buildTopSection());
    column->addSpacing(10);
    auto* band = new QWidget(body);
    band->setFixedHeight(8);
    band->setAutoFillBackground(true);
    KitResources::followStyle(band, [band] {
        QPalette pal = band->palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        band->setPalette(pal);
    });
    column->addWidget(band);
    column->addWidget(buildTableSection());
    column->addStretch();
    scroll->setWidget(body);
    s.body->addWidget(scroll, 1);

    // render() runs on each change of the telemetry, so it must only read from it: a reload from
    // there could raise this signal again.
    connect(m_telemetry.get(), &PointTelemetry::changed, this, [this] { render(); });
    connect(m_telemetry.get(), &PointTelemetry::problem, this,
        [this](PointTelemetry::Problem problem, const QString& detail) {
            const AppL10n& t = AppL10n::current();
            switch (problem) {
            case PointTelemetry::Problem::historyFailed:
                KitToast::showFailure(this, t.pointDataHistoryFailed());
                break;
            case PointTelemetry::Problem::subscriptionFailed:
                KitToast::showFailure(this, t.pointDataSubscriptionFailed(detail));
                break;
            case PointTelemetry::Problem::connectionFailed:
                KitToast::showFailure(this, t.pointDataConnectionFailed(detail));
                break;
            case PointTelemetry::Problem::reconnected:
                KitToast::show(this, t.pointDataReconnected());
                break;
            }
        });
    AppLocalizer::bind(this, [this, bar = s.bar] {
        bar->setTitle(AppL10n::current().pointDataTitle(m_project.name));
        retranslate();
    });
    render();
    // The page does not wait for the load: a QCoro task starts when called and runs on without its
    // Task object, so letting that go out of scope cancels nothing.
    QCoro::Task<> loading = m_calls.run([&] { return loadPoints(); });
    Q_UNUSED(loading);
}

PointDetailPage::~PointDetailPage()
{
    // Ends every subscription and the flush timer before the widgets go.
    m_telemetry->clear(std::nullopt, false);
    // Qt would cut these connections only in the base class destructor, after this class's members
    // are gone; until then a late signal could still reach render().
    disconnect(m_telemetry.get(), nullptr, this, nullptr);
}

QWidget* PointDetailPage::buildTopSection()
{
    // The order of adding sets the page numbers that renderChart() and the getters use: 0 the
    // message, 1 the busy circle, 2 the chart with its legend and notes.
    m_top = new QStackedWidget(this);
    const KitStyle& style = KitResources::style();
    m_placeholder = projects::textLabel(QString(), 12, false, style.secondaryText, m_top);
    m_placeholder->setObjectName(QStringLiteral("pointDataPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFixedHeight(kTopHeight);
    m_top->addWidget(m_placeholder);

    auto* loading = new QWidget(m_top);
    loading->setFixedHeight(kTopHeight);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new KitBusyCircle(28, loading), 0, Qt::AlignCenter);
    m_top->addWidget(loading);

    auto* chartPage = new QWidget(m_top);
    auto* chartColumn = new QVBoxLayout(chartPage);
    chartColumn->setContentsMargins(16, 0, 16, 0);
    chartColumn->setSpacing(0);
    m_chart = new PointChartView(chartPage);
    m_chart->setFixedHeight(kTopHeight);
    chartColumn->addWidget(m_chart);
    chartColumn->addSpacing(6);
    m_legend = new QWidget(chartPage);
    m_legendLayout = new FlowLayout(m_legend, 12, 6);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    chartColumn->addWidget(m_legend);
    chartColumn->addSpacing(10);
    m_currentMetric = projects::textLabel(QString(), 12, false, style.text, chartPage);
    chartColumn->addWidget(m_currentMetric);
    m_intervalNote = projects::textLabel(QString(), 12, false, style.secondaryText, chartPage);
    m_intervalNote->setObjectName(QStringLiteral("pointDataIntervalNote"));
    m_intervalNote->setWordWrap(true);
    // Stays hidden until renderChart() finds that the platform was asked for another interval than
    // the chosen one.
    m_intervalNote->hide();
    chartColumn->addSpacing(4);
    chartColumn->addWidget(m_intervalNote);
    m_top->addWidget(chartPage);
    return m_top;
}

// Creates the controls without texts and ticks; retranslate() and render() supply them, so a
// control added here needs a line there too.
QWidget* PointDetailPage::buildTableSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    const KitStyle& style = KitResources::style();

    // Header: icon and title, the two buttons on its row when there is room.
    auto* titleBox = new QWidget(section);
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    auto* icon = new QLabel(titleBox);
    KitResources::followStyle(icon, [icon] {
        icon->setPixmap(
            kitSvgPixmap(projects::icons::lineChart, KitResources::style().success, 20, icon->devicePixelRatioF()));
    });
    titleRow->addWidget(icon);
    m_tableTitle = projects::textLabel(QString(), 16, true, KitResources::style().success, titleBox);
    titleRow->addWidget(m_tableTitle);
    m_headerButtons = new QWidget(section);
    auto* buttons = new QHBoxLayout(m_headerButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_aggregationButton = new KitButton(KitButton::Kind::light, QString(), m_headerButtons);
    m_aggregationButton->setObjectName(QStringLiteral("pointDataAggregation"));
    m_downloadButton = new KitButton(KitButton::Kind::light, QString(), m_headerButtons);
    m_downloadButton->setObjectName(QStringLiteral("pointDataDownload"));
    buttons->addWidget(m_aggregationButton);
    buttons->addWidget(m_downloadButton);
    // Neither side is a QLabel or a FlowLayout here, so WrapRow goes by their size hints and moves
    // the two buttons as one block.
    m_header = new WrapRow(titleBox, m_headerButtons, 360, section);
    column->addWidget(m_header);

    // The panel of five rows.
    auto* panel = new QFrame(section);
    // The name lets the style rule match this frame alone; a rule for QFrame would also catch the
    // labels inside, since a QLabel is a QFrame.
    panel->setObjectName(QStringLiteral("pointDataPanel"));
    KitResources::followStyle(panel, [panel] {
        panel->setStyleSheet(QStringLiteral("QFrame#pointDataPanel{background:%1;border-radius:8px;}")
                                 .arg(KitResources::style().background.name()));
    });
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 8, 12, 12);
    rows->setSpacing(16);
    m_pointRow = new projects::SelectorRow(kRowLabelWidth, panel);
    m_pointRow->setObjectName(QStringLiteral("pointDataPointRow"));
    rows->addWidget(m_pointRow);
    m_metricRow = new projects::SelectorRow(kRowLabelWidth, panel);
    m_metricRow->setObjectName(QStringLiteral("pointDataMetricRow"));
    rows->addWidget(m_metricRow);

    // Builds one labelled row of radio buttons. The label goes out through the pointer for
    // retranslate(), and the FlowLayout is set on the choices before WrapRow is made, which looks
    // for it only in its constructor.
    const auto radioRow = [&](QLabel** label, const std::function<void(FlowLayout*)>& fill) {
        *label = rowLabel(panel);
        auto* choices = new QWidget(panel);
        auto* flow = new FlowLayout(choices, 12, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        fill(flow);
        rows->addWidget(new WrapRow(*label, choices, 300, panel));
    };
    radioRow(&m_realtimeLabel, [&](FlowLayout* flow) {
        for (RealtimeMode mode : {RealtimeMode::latest, RealtimeMode::last1Min, RealtimeMode::last3Min}) {
            auto* radio = new QRadioButton(panel);
            // Qt's automatic exclusion groups radios by parent and does not let code untick the
            // ticked one, yet a whole row must go blank when the choice moves to another row. With
            // it off render() decides, and ticks again a radio that a second click has cleared.
            radio->setAutoExclusive(false);
            flow->addWidget(radio);
            m_realtimeRadios.emplace_back(mode, radio);
            // Bound to clicked and not toggled: render() sets the ticks with setChecked(), which
            // emits toggled and would start a reload from there.
            connect(radio, &QRadioButton::clicked, this, [this, mode] { chooseRealtime(mode); });
        }
    });
    radioRow(&m_historyLabel, [&](FlowLayout* flow) {
        for (const QString& key : pointdata::kPresetKeys) {
            auto* radio = new QRadioButton(panel);
            radio->setAutoExclusive(false);
            flow->addWidget(radio);
            m_presetRadios.emplace_back(key, radio);
            connect(radio, &QRadioButton::clicked, this, [this, key] { choosePreset(key); });
        }
    });

    // The custom range, aligned right.
    auto* custom = new QHBoxLayout();
    custom->setSpacing(6);
    custom->addStretch();
    m_customRadio = new QRadioButton(panel);
    m_customRadio->setAutoExclusive(false);
    custom->addWidget(m_customRadio);
    const auto dateButton = [&](const char* name) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:4px;background:%2;"
                                             "color:%3;padding:4px 8px;}")
                                  .arg(style.divider.name(), style.surface.name(), style.text.name()));
        button->setLayoutDirection(Qt::RightToLeft); // the chevron after the date
        KitResources::followStyle(button, [button] {
            button->setIcon(QIcon(
                kitIconPixmap(KitIcon::chevronRight, kitColor(KitColor::mutedText), 14, button->devicePixelRatioF())));
        });
        custom->addWidget(button);
        return button;
    };
    m_startButton = dateButton("pointDataStart");
    custom->addWidget(projects::textLabel(QStringLiteral("-"), 14, false, style.text, panel));
    m_endButton = dateButton("pointDataEnd");
    rows->addLayout(custom);
    column->addWidget(panel);

    connect(m_pointRow, &projects::SelectorRow::clicked, this, &PointDetailPage::openPointPicker);
    connect(m_metricRow, &projects::SelectorRow::clicked, this, &PointDetailPage::openMetricPicker);
    // Ticking the custom range loads the dates already set; the date buttons choose it by
    // themselves through applyDate().
    connect(m_customRadio, &QRadioButton::clicked, this, &PointDetailPage::chooseCustom);
    connect(m_startButton, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(m_aggregationButton, &QPushButton::clicked, this, &PointDetailPage::openAggregation);
    connect(m_downloadButton, &QPushButton::clicked, this, &PointDetailPage::download);
    return section;
}

void PointDetailPage::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_tableTitle->setText(t.pointDataTable());
    m_aggregationButton->setText(t.pointDataAggregation());
    m_downloadButton->setText(t.pointDataDownload());
    m_pointRow->label()->setText(t.pointDataCurrentPoint());
    m_metricRow->label()->setText(t.pointDataMetricRow());
    m_realtimeLabel->setText(t.pointDataRealtimeRow());
    m_historyLabel->setText(t.pointDataHistoryRow());
    for (const auto& [mode, radio] : m_realtimeRadios) {
        radio->setText(realtimeText(mode));
    }
    for (const auto& [key, radio] : m_presetRadios) {
        radio->setText(t.pointDataDays(pointdata::presetDays(key)));
    }
    m_chart->setTimeTitle(t.pointDataTime());
    // The row values, dates and chart texts are translated as well but belong to render().
    render();
}

QCoro::Task<> PointDetailPage::loadPoints()
{
    // A load already under way is left to finish; this second call ends without pointsLoaded.
    if (m_pointsLoading) {
        co_return;
    }
    // Set before the wait, so that openPointPicker() can tell a running load from a project
    // without points.
    m_pointsLoading = true;
    render();
    // The page can be destroyed while the coroutine waits. After the wait self is tested before a
    // member is touched, in the failure path too.
    QPointer<PointDetailPage> self(this);
    try {
        QCoro::Task<std::vector<MonitoringPoint>> loading
            = MonitoringPoint::loadPointsForProject(m_project.id, *m_env->context->login);
        std::vector<MonitoringPoint> points = co_await std::move(loading);
        if (!self) {
            co_return;
        }
        // Empty ids are dropped and repeated ones fall together in the set.
        QSet<QString> wanted;
        for (const QString& id : std::as_const(m_pointIds)) {
            if (!id.isEmpty()) {
                wanted.insert(id);
            }
        }
        std::vector<MonitoringPoint> selected;
        // The selection follows the order of the loaded list, not that of m_pointIds, and ids that
        // are not in the list are passed over.
        for (const MonitoringPoint& point : points) {
            if (wanted.contains(point.id.id())) {
                selected.push_back(point);
            }
        }
        m_points = std::move(points);
        // Goes before reloadTelemetry(), which works on the selection set here; the metric is
        // passed through unchanged.
        m_telemetry->setSelection(std::move(selected), m_telemetry->metric());
        m_pointsLoading = false;
        render();
        reloadTelemetry();
    } catch (...) {
        // With the page gone the failure is dropped: there is no window for the toast and the flag
        // no longer exists.
        if (self) {
            m_pointsLoading = false;
            render();
            KitToast::showFailure(this, AppL10n::current().pointDataPointsFailed());
        }
    }
    // Reached after success and failure alike, so a listener learns that loading has ended, not
    // that there are points.
    if (self) {
        emit pointsLoaded();
    }
}

void PointDetailPage::reloadTelemetry()
{
    m_telemetry->reload();
    // Follows directly instead of waiting for the changed signal, so the top area shows the new
    // state at once.
    render();
}

// Takes a complete settings object: callers start from a copy of the current one, so fields they
// do not touch stay as they are.
void PointDetailPage::settingsChanged(PointTelemetrySettings settings)
{
    m_telemetry->setSettings(std::move(settings));
    reloadTelemetry();
}

void PointDetailPage::render()
{
    const AppL10n& t = AppL10n::current();
    const auto& selected = m_telemetry->selected();
    const QString points = pointdata::pointSelectionText(
        selected, t.pointDataNotSelected(), [&t](int count) { return t.pointDataPointsSelected(count); });
    m_pointRow->setValue(points, selected.empty());
    const std::optional<QString>& metric = m_telemetry->metric();
    m_metricRow->setValue(metric ? metricLabel(t, *metric) : t.pointDataPleaseSelect(), !metric);

    const PointTelemetrySettings& settings = m_telemetry->settings();
    // The mode decides which rows may show a tick. The preset is kept during realtime, so it
    // counts only in history mode; otherwise two radios would be ticked.
    const bool realtime = settings.mode == PointViewMode::realtime;
    for (const auto& [mode, radio] : m_realtimeRadios) {
        radio->setChecked(realtime && settings.realtimeMode == mode);
    }
    for (const auto& [key, radio] : m_presetRadios) {
        radio->setChecked(!realtime && settings.preset == key);
    }
    m_customRadio->setChecked(!realtime && settings.preset == pointdata::kCustomPreset);
    // Shown in every mode, since a date picked with either button switches to the custom range.
    m_startButton->setText(dateText(settings.customStart));
    m_endButton->setText(dateText(settings.customEnd));
    renderChart();
}

void PointDetailPage::renderChart()
{
    const AppL10n& t = AppL10n::current();
    const auto& selected = m_telemetry->selected();
    const QString metric = m_telemetry->metric().value_or(QString()).trimmed();
    const auto withValues = pointdata::pointsWithValues(selected, m_telemetry->series());
    // While loading, missing values do not count as no data, so the busy circle is shown instead.
    // Missing points or a blank metric come first and hide even a running load.
    if (selected.empty() || metric.isEmpty() || (!m_telemetry->loading() && withValues.empty())) {
        m_placeholder->setText(selected.empty() ? t.pointDataSelectPoints()
                : metric.isEmpty()              ? t.pointDataSelectMetric()
                                                : t.pointDataNoData());
        m_top->setCurrentIndex(0);
        return;
    }
    if (m_telemetry->loading()) {
        m_top->setCurrentIndex(1);
        return;
    }
    std::vector<PointChartView::Line> lines;
    QStringList keys;
    for (std::size_t i = 0; i < withValues.size(); ++i) {
        const MonitoringPoint& point = withValues[i];
        // Both at() and front() rely on pointsWithValues(): the first throws for an unknown id,
        // the second needs at least one value.
        const std::vector<TelemetryPoint>& values = m_telemetry->series().at(point.id.id());
        // The colour goes by the place among the points with values, so a point's index shifts
        // when a point before it gets its first value. The pointer into the telemetry's series has
        // to last just for the render() call below.
        lines.push_back({values.front().pointKey, pointdata::pointColor(static_cast<int>(i)), &values});
        keys << values.front().pointKey;
    }
    m_top->setCurrentIndex(2);
    m_chart->render(lines, metricLabel(t, metric),
        pointdata::chartTimeFormat(m_telemetry->settings().mode, m_telemetry->lastQuery()));
    // Same keys in the same order mean the same colours, so the legend's widgets are rebuilt only
    // when the keys differ and not at each new value.
    if (keys != m_legendKeys) {
        m_legendKeys = keys;
        m_legendLayout->clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* entry = new QWidget(m_legend);
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            auto* swatch = new QLabel(entry);
            swatch->setFixedSize(10, 10);
            swatch->setStyleSheet(kitRoundedFillStyle(lines[i].color, 2));
            row->addWidget(swatch);
            row->addWidget(projects::textLabel(lines[i].key, 12, false, KitResources::style().text, entry));
            m_legendLayout->addWidget(entry);
        }
    }
    m_currentMetric->setText(t.pointDataCurrentMetric(metricLabel(t, metric)));
    const PointTelemetrySettings& settings = m_telemetry->settings();
    const std::optional<std::int64_t>& used = m_telemetry->intervalUsedMs();
    // The note needs history mode and an interval actually sent: with 3,600,000 ms chosen and
    // 7,200,000 sent it appears, with equal ones it stays hidden.
    const bool adjusted = settings.mode == PointViewMode::history && used && *used != settings.intervalMs;
    m_intervalNote->setText(
        adjusted ? t.pointDataIntervalUsed(intervalText(*used), durationText(settings.intervalMs)) : QString());
    m_intervalNote->setVisible(adjusted);
}

// Gives the message only while its page is in front; the label keeps its old text when the chart
// replaces it.
QString PointDetailPage::chartMessage() const
{
    return m_top->currentIndex() == 0 ? m_placeholder->text() : QString();
}

bool PointDetailPage::chartLoading() const
{
    return m_top->currentIndex() == 1;
}

QStringList PointDetailPage::legendKeys() const
{
    return m_top->currentIndex() == 2 ? m_legendKeys : QStringList();
}

QString PointDetailPage::pointRowValue() const
{
    return m_pointRow->value();
}

QString PointDetailPage::metricRowValue() const
{
    return m_metricRow->value();
}

QString PointDetailPage::currentMetricText() const
{
    return m_currentMetric->text();
}

QString PointDetailPage::intervalNoteText() const
{
    // isHidden() reflects setVisible() on the note itself; isVisible() would also be false while
    // the window is not shown.
    return m_top->currentIndex() == 2 && !m_intervalNote->isHidden() ? m_intervalNote->text() : QString();
}

QString PointDetailPage::startDateText() const
{
    return m_startButton->text();
}

QString PointDetailPage::endDateText() const
{
    return m_endButton->text();
}

bool PointDetailPage::realtimeChecked(RealtimeMode mode) const
{
    for (const auto& [m, radio] : m_realtimeRadios) {
        if (m == mode) {
            return radio->isChecked();
        }
    }
    return false;
}

bool PointDetailPage::presetChecked(const QString& key) const
{
    for (const auto& [k, radio] : m_presetRadios) {
        if (k == key) {
            return radio->isChecked();
        }
    }
    return false;
}

bool PointDetailPage::customChecked() const
{
    return m_customRadio->isChecked();
}

// Edits a temporary selection in a dialog; the telemetry gets it only on confirm, and cancelling
// drops it with the dialog.
void PointDetailPage::openPointPicker()
{
    const AppL10n& t = AppL10n::current();
    // Checked before the empty list, for m_points is empty during the first load as well.
    if (m_pointsLoading) {
        KitToast::show(this, t.pointDataLoadingPoints());
        return;
    }
    if (m_points.empty()) {
        KitToast::show(this, t.pointDataNoPoints());
        return;
    }
    // Shared between the handlers below, which run after this function has returned, since open()
    // does not wait for the answer. The last of them to go, with the dialog, frees it.
    auto selection = std::make_shared<pointdata::PointPickerSelection>(m_points, m_telemetry->selected());
    auto* dialog = new KitDialog(t.pointDataPickerTitle(), this);
    dialog->setObjectName(QStringLiteral("pointPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* scroll = kitScrollArea(nullptr);
    scroll->setMaximumHeight(360);
    auto* content = new QWidget();
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const auto checkRow = [&](const QString& text, QWidget* trailing) {
        auto* row = new QWidget(content);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(8);
        auto* box = new QCheckBox(text, row);
        QFont f = box->font();
        f.setPixelSize(14);
        box->setFont(f);
        layout->addWidget(box, 1);
        if (trailing) {
            trailing->setParent(row);
            layout->addWidget(trailing);
        }
        list->addWidget(row);
        return box;
    };
    QLabel* count = projects::textLabel(QString(), 12, false, KitResources::style().secondaryText);
    QCheckBox* all = checkRow(t.pointDataAll(), count);
    all->setObjectName(QStringLiteral("pointPickerAll"));
    std::vector<std::pair<QString, QCheckBox*>> boxes;
    for (const MonitoringPoint& point : m_points) {
        QCheckBox* box = checkRow(point.label, nullptr);
        box->setObjectName(QStringLiteral("pointPicker_") + point.id.id());
        boxes.emplace_back(point.id.id(), box);
    }
    list->addStretch();
    scroll->setWidget(content);
    dialog->setBody(scroll);

    // Redraws the ticks from the temporary selection.
    auto redraw = [selection, all, count, boxes] {
        // Without the blockers a tick set here would count as a click: unticking one point clears
        // the All box, whose toggled(false) would then call setAll(false) and clear the rest.
        const QSignalBlocker blockAll(all);
        all->setChecked(selection->allTicked());
        count->setText(AppL10n::current().pointDataSelectedCount(selection->count(), selection->total()));
        for (const auto& [id, box] : boxes) {
            const QSignalBlocker block(box);
            box->setChecked(selection->ticked(id));
        }
    };
    redraw();
    connect(all, &QCheckBox::toggled, dialog, [selection, redraw](bool on) {
        selection->setAll(on);
        redraw();
    });
    for (const auto& [id, box] : boxes) {
        // The id is copied into the handler, because the boxes list ends with this function.
        connect(box, &QCheckBox::toggled, dialog, [selection, redraw, id = id](bool on) {
            selection->toggle(id, on);
            redraw();
        });
    }
    QPointer<PointDetailPage> self(this);
    dialog->addCancelConfirm([self, dialog, selection] {
        // accept() may come first: a dialog set to delete on close is deleted later from the event
        // loop, so the captured selection is still there for the next lines.
        dialog->accept();
        if (self) {
            self->m_telemetry->setSelection(selection->confirmed(), self->m_telemetry->metric());
            self->reloadTelemetry();
        }
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void PointDetailPage::openMetricPicker()
{
    const AppL10n& t = AppL10n::current();
    if (m_telemetry->selected().empty()) {
        KitToast::show(this, t.pointDataSelectPointFirst());
        return;
    }
    const QStringList choices = pointdata::metricChoices(m_telemetry->selected());
    if (choices.isEmpty()) {
        KitToast::show(this, t.pointDataNoMetrics());
        return;
    }
    // Runs parallel to choices, since the picker answers with an index: the labels are only for
    // show.
    QStringList labels;
    for (const QString& code : choices) {
        labels << metricLabel(t, code);
    }
    projects::pickRow(this, t.pointDataMetricPickerTitle(), labels,
        pointdata::metricStartIndex(choices, m_telemetry->metric()), &PointDetailPage::chooseMetric);
}

// The index refers to the choices computed anew here, so it holds only as long as the selection is
// the one the picker was opened with.
void PointDetailPage::chooseMetric(int index)
{
    const QStringList choices = pointdata::metricChoices(m_telemetry->selected());
    if (index >= 0 && index < choices.size()) {
        m_telemetry->setSelection(m_telemetry->selected(), choices.at(index));
    }
    reloadTelemetry();
}

void PointDetailPage::chooseRealtime(RealtimeMode mode)
{
    PointTelemetrySettings settings = m_telemetry->settings();
    // Read before the mode is overwritten: a change of window within realtime is just a cut, while
    // coming from history takes the reload at the end.
    const bool wasRealtime = settings.mode == PointViewMode::realtime;
    settings.mode = PointViewMode::realtime;
    settings.realtimeMode = mode;
    m_telemetry->setSettings(settings);
    if (wasRealtime) {
        // The buffers cut to the new window; the subscriptions stay.
        m_telemetry->refilter();
        render();
        return;
    }
    reloadTelemetry();
}

// The stored realtime window is left as it is, and choosing the preset already in use loads its
// values again.
void PointDetailPage::choosePreset(const QString& key)
{
    PointTelemetrySettings settings = m_telemetry->settings();
    settings.mode = PointViewMode::history;
    settings.preset = key;
    settingsChanged(std::move(settings));
}

void PointDetailPage::chooseCustom()
{
    choosePreset(pointdata::kCustomPreset);
}

void PointDetailPage::pickDate(bool isStart)
{
    const AppL10n& t = AppL10n::current();
    const PointTelemetrySettings& settings = m_telemetry->settings();
    const QDateTime current = isStart ? settings.customStart : settings.customEnd;
    QPointer<PointDetailPage> self(this);
    KitDateTimePicker* picker = KitDateTimePicker::pick(
        this, current, QDate(2000, 1, 1), QDate(2100, 12, 31), false, [self, isStart](QDateTime chosen) {
            if (self) {
                // Only the date goes on; the time of day of the range is left to pickCustomDate().
                self->applyDate(isStart, chosen.date());
            }
        });
    picker->setObjectName(QStringLiteral("pointDataDatePicker"));
    picker->setWindowTitle(isStart ? t.pointDataStartDate() : t.pointDataEndDate());
}

void PointDetailPage::applyDate(bool isStart, const QDate& date)
{
    PointTelemetrySettings settings = m_telemetry->settings();
    // Both ends are taken from the result, not just the picked one, so a change it makes to the
    // other end is not lost.
    const pointdata::CustomRange range
        = pointdata::pickCustomDate({settings.customStart, settings.customEnd}, isStart, date);
    // Picking a date also selects the custom range, so no click on its radio is needed, and it
    // leaves realtime mode.
    settings.mode = PointViewMode::history;
    settings.preset = pointdata::kCustomPreset;
    settings.customStart = range.start;
    settings.customEnd = range.end;
    settingsChanged(std::move(settings));
}

void PointDetailPage::openAggregation()
{
    const AppL10n& t = AppL10n::current();
    if (m_telemetry->settings().mode == PointViewMode::realtime) {
        KitToast::show(this, t.pointDataRealtimeNoAggregation());
        return;
    }
    auto* dialog = new KitDialog(t.pointDataAggregation(), this);
    dialog->setObjectName(QStringLiteral("aggregationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Builds a titled set of tags of which one can be chosen. Button ids equal the positions in
    // labels, which the confirm handler uses to look up the value; a checked index of -1 ticks
    // none.
    const auto tagGroup = [&](const QString& title, const QStringList& labels, int checked, const char* name) {
        column->addWidget(projects::textLabel(title, 14, true, KitResources::style().text, body));
        auto* tags = new QWidget(body);
        auto* flow = new FlowLayout(tags, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(tags);
        for (int i = 0; i < labels.size(); ++i) {
            QPushButton* tag = tagButton(tags);
            tag->setText(labels.at(i));
            // Wide enough for the bold text it shows while chosen: the text, the padding
            // and border of both sides, a little slack.
            tag->ensurePolished();
            QFont bold = tag->font();
            bold.setBold(true);
            // For bold text 50 wide this gives 50 + 26 + 4 = 80. The 12 and 1 repeat the padding
            // and border in the style sheet of tagButton() and must change with them.
            const int boldWidth = QFontMetrics(bold).horizontalAdvance(labels.at(i)) + 2 * (12 + 1) + 4;
            tag->setMinimumWidth(std::max(tag->sizeHint().width(), boldWidth));
            tag->setObjectName(QString::fromLatin1(name) + QString::number(i));
            tag->setChecked(i == checked);
            group->addButton(tag, i);
            flow->addWidget(tag);
        }
        column->addWidget(tags);
        return group;
    };
    const PointTelemetrySettings& settings = m_telemetry->settings();
    // The order defines the button ids: the confirm handler reads the type back from a copy of
    // this same array.
    const std::array<PointAggregation, 4> types {
        PointAggregation::none, PointAggregation::average, PointAggregation::max, PointAggregation::min};
    QStringList typeLabels;
    int typeIndex = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        typeLabels << aggregationText(types[i]);
        if (types[i] == settings.aggregation) {
            typeIndex = static_cast<int>(i);
        }
    }
    QStringList intervalLabels;
    // Stays -1 when the stored interval is not among the offered ones; then no tag is ticked and a
    // confirm without a choice keeps the interval.
    int intervalIndex = -1;
    for (std::size_t i = 0; i < pointdata::kIntervalsMs.size(); ++i) {
        intervalLabels << durationText(pointdata::kIntervalsMs[i]);
        if (pointdata::kIntervalsMs[i] == settings.intervalMs) {
            intervalIndex = static_cast<int>(i);
        }
    }
    QButtonGroup* typeGroup = tagGroup(t.pointDataAggregationType(), typeLabels, typeIndex, "aggregationType");
    QButtonGroup* intervalGroup = tagGroup(t.pointDataInterval(), intervalLabels, intervalIndex, "aggregationInterval");
    dialog->setBody(body);
    QPointer<PointDetailPage> self(this);
    dialog->addCancelConfirm([self, dialog, typeGroup, intervalGroup, types] {
        const int type = typeGroup->checkedId();
        const int interval = intervalGroup->checkedId();
        dialog->accept();
        if (!self) {
            return;
        }
        // Starts from the settings at the time of confirming, not those at opening, so changes
        // made meanwhile are kept.
        PointTelemetrySettings next = self->m_telemetry->settings();
        if (type >= 0) {
            next.aggregation = types[static_cast<std::size_t>(type)];
        }
        if (interval >= 0) {
            next.intervalMs = pointdata::kIntervalsMs[static_cast<std::size_t>(interval)];
        }
        self->settingsChanged(std::move(next));
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void PointDetailPage::download()
{
    QCoro::Task<> running = m_calls.run([&] { return runDownload(); });
    Q_UNUSED(running);
}

// Refuses with a notice or writes the shown series to a CSV file. downloadFinished follows in both
// cases, and after a failed save; it is left out when the page has gone.
QCoro::Task<> PointDetailPage::runDownload()
{
    const AppL10n& t = AppL10n::current();
    const std::optional<QString> metric
        = m_telemetry->metric() ? std::optional<QString>(m_telemetry->metric()->trimmed()) : std::nullopt;
    // Has to come first: the save below dereferences metric and relies on a missing one having
    // been turned away here.
    if (const auto problem = checkPointDownload(m_telemetry->loading(), metric, m_telemetry->series())) {
        switch (*problem) {
        case PointDownloadProblem::loading:
            KitToast::show(this, t.pointDataLoadingWait());
            break;
        case PointDownloadProblem::noMetric:
            KitToast::show(this, t.pointDataSelectMetric());
            break;
        case PointDownloadProblem::noData:
            KitToast::show(this, t.pointDataNoDownloadable());
            break;
        }
        emit downloadFinished();
        co_return;
    }
    KitToast::show(this, t.pointDataExporting());
    QPointer<PointDetailPage> self(this);
    // What is shown now is what is written, whatever arrives meanwhile.
    QCoro::Task<CsvSaveResult> saving = downloadPointCsv(m_env->context->saveDirectory(), m_project.id.id(),
        m_project.name, *metric, m_telemetry->series(), QDateTime::currentDateTime());
    const CsvSaveResult result = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    if (result.success) {
        // The text is fetched anew, since the language may have changed during the wait.
        KitToast::showSuccess(this, AppL10n::current().pointDataExported());
    } else {
        KitToast::showFailure(this, result.message);
    }
    emit downloadFinished();
}
