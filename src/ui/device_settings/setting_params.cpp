/*
 * Edits a device's measuring parameters in three tabs and writes the changes back on Confirm. Each
 * control signal goes through edit, which changes the draft and calls render to draw the draft
 * back into the controls, so render must not set off further edits. The frequency input reports
 * hertz by signal and shows a new value once the panel hands it back through setFrequency. On
 * Confirm the draft is compared with the attributes the panel was opened with. A problem gives a
 * toast and leaves the panel open; otherwise the changes are saved, the attributes are loaded
 * again and the panel closes.
 */
#include "ui/device_settings/setting_params.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_switch.h"
#include "kit/kit_tabs.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/settings_icons.h"

#include <nlohmann/json.hpp>

#include <QDoubleValidator>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// QSlider works in whole numbers, so the continuous range is cut into this many steps. Step 50000
// lies halfway between sliderMin and sliderMax, whichever unit is shown.
constexpr int kSliderSteps = 100000;

// With keyboard tracking off, valueChanged waits until typing is finished by Enter or loss of
// focus. Otherwise typing 250 would report 2, 25 and 250, and each would run an edit and a redraw.
QSpinBox* stepper(QWidget* parent, int min, int max, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    box->setKeyboardTracking(false);
    box->setMinimumWidth(110);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The button gets no icon here. The panel's style handler sets it, because its colour depends on
// the current style.
QToolButton* helpMark(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* scrolled(QWidget* content)
{
    return kitScrollArea(content);
}

} // namespace

// ---- FrequencyField ---------------------------------------------------------------------

FrequencyField::FrequencyField(double hz, QWidget* parent)
    : QWidget(parent)
    , m_hz(frequencyfield::clampHz(hz))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_input(new QLineEdit(this))
    , m_unit(new QLabel(this))
    , m_swap(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_slider->setRange(0, kSliderSteps);
    m_slider->setFixedWidth(180);
    m_slider->setObjectName(QStringLiteral("frequencySlider"));
    column->addWidget(m_slider, 0, Qt::AlignRight);
    auto* row = new QWidget(this);
    row->setFixedWidth(180);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_input->setObjectName(QStringLiteral("frequencyInput"));
    // The pattern allows digits with at most one point, so a minus sign or an exponent can't be
    // typed. Empty text and a lone point still pass, since they occur while typing; typedFrequency
    // decides whether the text counts as a frequency.
    m_input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([0-9]*\.?[0-9]*)")), m_input));
    line->addWidget(m_input, 1);
    line->addWidget(m_unit);
    m_swap->setObjectName(QStringLiteral("frequencyUnitSwap"));
    m_swap->setAutoRaise(true);
    m_swap->setIconSize(QSize(16, 16));
    line->addWidget(m_swap);
    column->addWidget(row, 0, Qt::AlignRight);

    connect(m_swap, &QToolButton::clicked, this, [this] { swapUnit(); });
    // Turns a step into a place within the unit's range and then into hertz: step 25000 gives min
    // plus a quarter of (max - min). m_hz is not changed here. The owner must answer the signal
    // with setFrequency, or the text would stay at the old value.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        const double min = frequencyfield::sliderMin(m_hertz);
        const double max = frequencyfield::sliderMax(m_hertz);
        const double hz = frequencyfield::frequencyAtSlider(min + (max - min) * step / kSliderSteps, m_hertz);
        debugLog(QStringLiteral("_FrequencyInputField change to :") + QString::number(hz));
        emit frequencyEdited(hz);
    });
    // textEdited reports typing but not setText, so writeText can't come back as an edit. Text
    // without an accepted value sends nothing, and the last accepted frequency stays in force.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<double> hz = frequencyfield::typedFrequency(text, m_hertz)) {
            emit frequencyEdited(*hz);
        }
    });
    KitResources::followStyle(
        this, [this] { m_swap->setIcon(settingsIcon(SettingsIcon::swapUnit, KitResources::style().primary)); });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // The first text has to be written here, because a setFrequency call with the same value
    // places the slider without touching the text.
    writeText();
    placeSlider();
}

// The unit label depends on the language and on the chosen unit, so swapUnit calls this as well as
// the language binding.
void FrequencyField::retranslate()
{
    m_unit->setText(m_hertz ? QStringLiteral("Hz") : AppL10n::current().paramsSeconds());
    m_swap->setToolTip(AppL10n::current().paramsSwitchUnit());
}

void FrequencyField::setFrequency(double hz)
{
    // An equal value leaves the text as typed. If "1" and then "1." are read as the same number,
    // rewriting the text could take away the point just entered. The slider is still placed, as
    // its handle may have been dragged without changing the frequency.
    if (hz == m_hz) {
        placeSlider();
        return;
    }
    m_hz = hz;
    writeText();
    placeSlider();
}

// Changes the display and not the value: 0.5 Hz turns into a period of 2 seconds, while m_hz stays
// 0.5 and no edit is sent. The flag must flip first, because the three calls below read it.
void FrequencyField::swapUnit()
{
    m_hertz = !m_hertz;
    retranslate();
    writeText();
    placeSlider();
}

void FrequencyField::writeText()
{
    const QString text = frequencyfield::text(m_hz, m_hertz);
    // setText moves the cursor to the end and drops the selection, so text that already matches is
    // left alone.
    if (m_input->text() != text) {
        m_input->setText(text);
    }
}

void FrequencyField::placeSlider()
{
    const double min = frequencyfield::sliderMin(m_hertz);
    const double max = frequencyfield::sliderMax(m_hertz);
    const double position = frequencyfield::sliderPosition(m_hz, m_hertz);
    // Without the blocker, setValue would emit valueChanged and the handler would send back a
    // frequency rounded to a slider step, replacing the exact number that was typed.
    const QSignalBlocker quiet(m_slider);
    // The reverse of the slider handler: a position a quarter of the way along the range gives
    // 0.25 * 100000, so step 25000. QSlider holds a result outside its range at the nearest end.
    m_slider->setValue(static_cast<int>(std::lround((position - min) / (max - min) * kSliderSteps)));
}

// ---- SettingParams ----------------------------------------------------------------------

SettingParams::SettingParams(DeviceScope scope, WyDeviceAttribute attributes, bool advancedMode, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_opened(std::move(attributes))
    , m_advanced(advancedMode)
    , m_draft(ParameterDraft::from(m_opened))
    , m_tabs(new KitTabs(this))
    , m_pages(new QStackedWidget(this))
{
    // m_opened stays unchanged as the baseline for confirm, and m_draft takes the edits. The draft
    // is built from m_opened because the attributes parameter has been moved from by then, so
    // m_opened must stay declared before m_draft.
    setObjectName(QStringLiteral("settingParams"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tabs start without titles; retranslate sets them by index. Tabs and pages are linked by
    // index alone, so the titles there and the pages added below must keep the same order.
    for (int i = 0; i < 3; ++i) {
        m_tabs->addTab(QString());
    }
    column->addWidget(m_tabs);
    // The three builders create the controls that render and retranslate use through plain
    // pointers, so they must run before the style handler, the language binding and the first
    // render.
    m_pages->addWidget(scrolled(buildMeasurementTab()));
    m_pages->addWidget(scrolled(buildVisionTab()));
    m_pages->addWidget(scrolled(buildEnvironmentTab()));
    m_pages->setFixedHeight(390);
    column->addWidget(m_pages);
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &KitTabs::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // A new style needs a full render too, since the chevron of the direction section is a pixmap
    // painted in a style colour.
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        m_uploadHelp->setIcon(settingsIcon(SettingsIcon::help, s.secondaryText));
        m_intervalHelp->setIcon(settingsIcon(SettingsIcon::help, s.secondaryText));
        render();
    });
    AppLocalizer::bind(this, [this] { retranslate(); });
    render();
}

// Builds the rows without captions, which retranslate fills in. Switches and number boxes get
// their state from render, while the upload interval gets its text here.
QWidget* SettingParams::buildMeasurementTab()
{
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);

    m_samplingLabel = new QLabel();
    m_sampling = new KitSwitch();
    m_sampling->setObjectName(QStringLiteral("stableSampleSwitch"));
    column->addWidget(settingsRow(page, m_samplingLabel, m_sampling));
    // The switches are connected through clicked, which setChecked doesn't emit. That lets render
    // set them from the draft without starting another edit.
    connect(
        m_sampling, &QAbstractButton::clicked, this, [this](bool on) { edit([on](auto& d) { d.stableSample = on; }); });

    m_frequencyLabel = new QLabel();
    m_frequency = new FrequencyField(m_draft.wyMaxSampleFreq);
    column->addWidget(settingsRow(page, m_frequencyLabel, m_frequency));
    // The edit ends in render, which calls setFrequency with the new value. This closes the loop
    // for the slider and the text.
    connect(m_frequency, &FrequencyField::frequencyEdited, this,
        [this](double hz) { edit([hz](auto& d) { d.wyMaxSampleFreq = hz; }); });

    // The vendor cloud's displacement upload (advanced mode only).
    m_uploadBlock = new QWidget(page);
    auto* upload = new QVBoxLayout(m_uploadBlock);
    upload->setContentsMargins(0, 0, 0, 0);
    upload->setSpacing(2);
    auto* uploadControls = new QWidget();
    auto* uploadLine = new QHBoxLayout(uploadControls);
    uploadLine->setContentsMargins(0, 0, 0, 0);
    m_uploadHelp = helpMark(uploadControls);
    m_upload = new KitSwitch(uploadControls);
    m_upload->setObjectName(QStringLiteral("observeDispSwitch"));
    uploadLine->addWidget(m_uploadHelp);
    uploadLine->addWidget(m_upload);
    m_uploadLabel = new QLabel();
    upload->addWidget(settingsRow(m_uploadBlock, m_uploadLabel, uploadControls));
    auto* intervalControls = new QWidget();
    auto* intervalLine = new QHBoxLayout(intervalControls);
    intervalLine->setContentsMargins(0, 0, 0, 0);
    m_intervalHelp = helpMark(intervalControls);
    m_interval = new QLineEdit(intervalControls);
    m_interval->setObjectName(QStringLiteral("observeDispIntervalInput"));
    m_interval->setFixedWidth(104);
    m_interval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_interval));
    // This is the one place where the panel writes the interval text; render leaves it alone so
    // that typing isn't disturbed. The draft holds it as a string, so an empty or half-typed
    // interval can stand until confirm checks it.
    m_interval->setText(m_draft.observeDispInterval);
    auto* seconds = new QLabel(QStringLiteral("s"), intervalControls);
    intervalLine->addWidget(m_intervalHelp);
    intervalLine->addWidget(m_interval);
    intervalLine->addWidget(seconds);
    m_intervalLabel = new QLabel();
    upload->addWidget(settingsRow(m_uploadBlock, m_intervalLabel, intervalControls));
    column->addWidget(m_uploadBlock);
    connect(
        m_upload, &QAbstractButton::clicked, this, [this](bool on) { edit([on](auto& d) { d.observeDisp = on; }); });
    connect(m_interval, &QLineEdit::textEdited, this,
        [this](const QString& text) { edit([text](auto& d) { d.observeDispInterval = text; }); });
    connect(m_uploadHelp, &QToolButton::clicked, this,
        [this] { showHelpPopover(m_uploadHelp, AppL10n::current().paramsDisplacementUploadHelp()); });
    connect(m_intervalHelp, &QToolButton::clicked, this,
        [this] { showHelpPopover(m_intervalHelp, AppL10n::current().paramsUploadIntervalHelp()); });

    // The average filter.
    column->addWidget(new KitDivider(Qt::Horizontal, page));
    m_filterLabel = new QLabel();
    m_filterNote = new QLabel();
    m_filter = new KitSwitch();
    m_filter->setObjectName(QStringLiteral("filterSwitch"));
    column->addWidget(settingsRow(page, m_filterLabel, m_filter, m_filterNote));
    // render asks the draft for filterOn after this call, so the two window rows appear or
    // disappear in the same pass.
    connect(m_filter, &QAbstractButton::clicked, this, [this](bool on) { edit([on](auto& d) { d.setFilterOn(on); }); });
    m_windows = new QWidget(page);
    auto* windows = new QVBoxLayout(m_windows);
    windows->setContentsMargins(0, 0, 0, 0);
    m_smallLabel = new QLabel();
    m_small = stepper(nullptr, 1, 1000, "filterSmall");
    m_largeLabel = new QLabel();
    m_large = stepper(nullptr, 1, 1000, "filterLarge");
    windows->addWidget(settingsRow(m_windows, m_smallLabel, m_small));
    windows->addWidget(settingsRow(m_windows, m_largeLabel, m_large));
    column->addWidget(m_windows);
    // Both setters are followed by render, which writes both boxes back. If the draft settles on
    // another value than the one entered, the boxes show what it holds.
    connect(m_small, &QSpinBox::valueChanged, this, [this](int v) { edit([v](auto& d) { d.setMinor(v); }); });
    connect(m_large, &QSpinBox::valueChanged, this, [this](int v) { edit([v](auto& d) { d.setMajor(v); }); });

    // The signs of the axes.
    column->addWidget(new KitDivider(Qt::Horizontal, page));
    m_directionLabel = new QLabel();
    m_directionNote = new QLabel();
    m_directionChevron = new QLabel();
    m_directionHeader = settingsRow(page, m_directionLabel, m_directionChevron, m_directionNote);
    m_directionHeader->setObjectName(QStringLiteral("directionHeader"));
    m_directionHeader->setCursor(Qt::PointingHandCursor);
    // The header is a plain widget without a clicked signal, so the panel watches its events and
    // eventFilter does the folding.
    m_directionHeader->installEventFilter(this);
    column->addWidget(m_directionHeader);
    m_directions = new QWidget(page);
    auto* directions = new QVBoxLayout(m_directions);
    directions->setContentsMargins(0, 0, 0, 0);
    m_xLabel = new QLabel();
    m_xNote = new QLabel();
    m_x = new KitSwitch();
    m_x->setObjectName(QStringLiteral("sigmaXSwitch"));
    m_yLabel = new QLabel();
    m_yNote = new QLabel();
    m_y = new KitSwitch();
    m_y->setObjectName(QStringLiteral("sigmaYSwitch"));
    directions->addWidget(settingsRow(m_directions, m_xLabel, m_x, m_xNote));
    directions->addWidget(settingsRow(m_directions, m_yLabel, m_y, m_yNote));
    column->addWidget(m_directions);
    // On means left is positive here and up is positive for the other axis; off means right and
    // down. render picks the note beside each switch from the same flags.
    connect(m_x, &QAbstractButton::clicked, this, [this](bool on) { edit([on](auto& d) { d.sigmaXDirection = on; }); });
    connect(m_y, &QAbstractButton::clicked, this, [this](bool on) { edit([on](auto& d) { d.sigmaYDirection = on; }); });
    column->addStretch(1);
    return page;
}

QWidget* SettingParams::buildVisionTab()
{
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    m_thresholdLabel = new QLabel();
    // The box itself keeps entries within 0 to 255, so the edit below needs no range check of its
    // own.
    m_threshold = stepper(nullptr, 0, 255, "brightnessThreshold");
    column->addWidget(settingsRow(page, m_thresholdLabel, m_threshold));
    column->addStretch(1);
    connect(
        m_threshold, &QSpinBox::valueChanged, this, [this](int v) { edit([v](auto& d) { d.wyBrightnessThr = v; }); });
    return page;
}

// Builds the environment rows. The report interval is limited by its box to 1 to 3600, while the
// target temperature is free text that is judged on Confirm.
QWidget* SettingParams::buildEnvironmentTab()
{
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    m_envLabel = new QLabel();
    m_envNote = new QLabel();
    m_env = stepper(nullptr, 1, 3600, "envReportInterval");
    column->addWidget(settingsRow(page, m_envLabel, m_env, m_envNote));
    connect(
        m_env, &QSpinBox::valueChanged, this, [this](int v) { edit([v](auto& d) { d.reportEnvStatusInterval = v; }); });
    m_thermostatLabel = new QLabel();
    m_thermostat = new KitSwitch();
    m_thermostat->setObjectName(QStringLiteral("thermostatSwitch"));
    column->addWidget(settingsRow(page, m_thermostatLabel, m_thermostat));
    connect(m_thermostat, &QAbstractButton::clicked, this,
        [this](bool on) { edit([on](auto& d) { d.thermostatEnabled = on; }); });
    m_targetLabel = new QLabel(page);
    column->addWidget(m_targetLabel);
    auto* targetRow = new QHBoxLayout();
    m_targetTemp = new QLineEdit(page);
    m_targetTemp->setObjectName(QStringLiteral("targetTempInput"));
    // The placeholder is a hint and not a value: with the input empty, the draft holds an empty
    // string.
    m_targetTemp->setPlaceholderText(QStringLiteral("2.0°C"));
    m_targetTemp->setClearButtonEnabled(true);
    // The hint affects on-screen keyboards and doesn't restrict the text. No validator is set, so
    // other characters can reach the draft.
    m_targetTemp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_targetTemp->setText(m_draft.targetTemp);
    targetRow->addWidget(m_targetTemp, 1);
    targetRow->addWidget(new QLabel(QStringLiteral("°C"), page));
    column->addLayout(targetRow);
    column->addStretch(1);
    // textChanged also reports text set by code, so such text reaches the draft too. The starting
    // text is set before this connection and render doesn't write to this input, so there is no
    // loop.
    connect(m_targetTemp, &QLineEdit::textChanged, this,
        [this](const QString& text) { edit([text](auto& d) { d.targetTemp = text; }); });
    return page;
}

// The draft isn't checked here and nothing is sent to the device; both wait for confirm. The full
// redraw keeps dependent parts in step, such as the interval input that follows the upload switch.
void SettingParams::edit(const std::function<void(ParameterDraft&)>& change)
{
    change(m_draft);
    render();
}

void SettingParams::showTab(int index)
{
    // Going through the tabs also turns the page, by way of currentChanged. Changing m_pages
    // directly would leave the wrong tab marked.
    m_tabs->setCurrentIndex(index);
}

bool SettingParams::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the header folds or unfolds the axis rows. Returning true ends the handling of
    // that event; other events go on to the base class.
    if (watched == m_directionHeader && event->type() == QEvent::MouseButtonRelease) {
        m_directionsOpen = !m_directionsOpen;
        render();
        return true;
    }
    return SettingsPanel::eventFilter(watched, event);
}

// Draws the draft into the controls and can be called at any time after construction, with the
// same result for the same draft. The interval and target temperature texts are left out, because
// writing them would move the cursor while the user types.
void SettingParams::render()
{
    const ParameterDraft& d = m_draft;
    const auto setChecked = [](QAbstractButton* button, bool on) {
        if (button->isChecked() != on) {
            button->setChecked(on);
        }
    };
    setChecked(m_sampling, d.stableSample);
    m_frequency->setFrequency(d.wyMaxSampleFreq);
    // Without advanced mode the upload rows are hidden, but their values stay in the draft.
    // confirm passes the same flag to parameterChanges.
    m_uploadBlock->setVisible(m_advanced);
    setChecked(m_upload, d.observeDisp);
    // Switching the upload off locks the interval but keeps its text, so it is there again when
    // the upload is switched back on.
    m_interval->setReadOnly(!d.observeDisp);
    m_interval->setEnabled(d.observeDisp);
    setChecked(m_filter, d.filterOn());
    m_windows->setVisible(d.filterOn());
    for (const auto& [box, value] : {std::pair {m_small, d.minor}, std::pair {m_large, d.major}}) {
        // setValue emits valueChanged, which would start an edit and a nested render. A number
        // outside the box's range is shown at the nearest limit while the draft keeps its own: a 0
        // in a box from 1 to 1000 reads 1.
        const QSignalBlocker quiet(box);
        box->setValue(static_cast<int>(value));
    }
    m_directions->setVisible(m_directionsOpen);
    m_directionChevron->setPixmap(
        settingsIcon(m_directionsOpen ? SettingsIcon::chevronDown : SettingsIcon::chevronRight,
            KitResources::style().secondaryText, 18)
            .pixmap(18, 18));
    setChecked(m_x, d.sigmaXDirection);
    setChecked(m_y, d.sigmaYDirection);
    const AppL10n& t = AppL10n::current();
    m_xNote->setText(d.sigmaXDirection ? t.paramsLeftPositive() : t.paramsRightPositive());
    m_yNote->setText(d.sigmaYDirection ? t.paramsUpPositive() : t.paramsDownPositive());
    for (const auto& [box, value] :
        {std::pair {m_threshold, d.wyBrightnessThr}, std::pair {m_env, d.reportEnvStatusInterval}}) {
        const QSignalBlocker quiet(box);
        box->setValue(static_cast<int>(value));
    }
    setChecked(m_thermostat, d.thermostatEnabled);
}

void SettingParams::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_tabs->setTabText(0, t.paramsTabMeasurement());
    m_tabs->setTabText(1, t.paramsTabVisionSensor());
    m_tabs->setTabText(2, t.paramsTabEnvironment());
    m_samplingLabel->setText(t.paramsSampling());
    m_frequencyLabel->setText(t.paramsSamplingFrequency());
    m_uploadLabel->setText(t.paramsDisplacementUpload());
    m_intervalLabel->setText(t.paramsUploadInterval());
    m_filterLabel->setText(t.paramsFilterSettings());
    m_filterNote->setText(t.paramsEnableAverageFilter());
    m_smallLabel->setText(t.paramsSmall());
    m_largeLabel->setText(t.paramsLarge());
    m_directionLabel->setText(t.paramsDirectionSetting());
    m_directionNote->setText(t.paramsDirectionNote());
    m_xLabel->setText(t.paramsLeftRight());
    m_yLabel->setText(t.paramsUpDown());
    m_thresholdLabel->setText(t.paramsThreshold());
    m_envLabel->setText(t.paramsEnvInterval());
    m_envNote->setText(t.paramsEnvIntervalRange());
    m_thermostatLabel->setText(t.paramsThermostat());
    m_targetLabel->setText(t.paramsTargetTemperature());
    // The notes beside the axis switches depend on the language as well as on the draft, and
    // render is what writes them.
    render();
}

QCoro::Task<> SettingParams::confirm()
{
    const AppL10n& t = AppL10n::current();
    // Checking and comparing are one step: the result holds either the first obstacle to saving or
    // the JSON to send. It is a local of the coroutine, so it lives on while the save is awaited.
    const std::variant<ParameterProblem, Json> result = parameterChanges(m_draft, m_opened, m_advanced);
    if (const ParameterProblem* problem = std::get_if<ParameterProblem>(&result)) {
        // There is no default case. A new kind of problem needs its own message here, or Confirm
        // would end with the panel open and no explanation.
        switch (*problem) {
        case ParameterProblem::uploadInterval:
            toast(t.paramsIntervalInvalid());
            break;
        case ParameterProblem::notANumber:
            toast(t.paramsEnterValidNumber());
            break;
        case ParameterProblem::targetTempRange:
            toast(t.paramsTargetTemperatureRange());
            break;
        case ParameterProblem::hysteresisRange:
            toast(t.paramsHysteresisRange());
            break;
        }
        co_return;
    }
    // The panel can be closed and deleted while the save is running. After the await, self must be
    // tested before any member is used, and holder is tracked in the same way.
    QPointer<SettingParams> self(this);
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    if (!holder) {
        co_return;
    }
    // The repository object is a local in the coroutine's frame, so it outlasts the wait even if
    // the holder goes away. An unchanged draft isn't singled out: whatever parameterChanges
    // returned is passed on.
    WyDeviceRepository repository = holder->repository();
    try {
        QCoro::Task<> save = repository.saveDeviceAttributes(std::get<Json>(result));
        co_await std::move(save);
    } catch (...) {
        debugLog(QStringLiteral("保存设备属性失败: ") + exceptionText(std::current_exception()));
        // A failed save leaves the panel open with the draft intact, so the user can press Confirm
        // again. The text is fetched anew, as the language may have changed during the wait.
        if (self) {
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
        co_return;
    }
    // The reload depends on the holder and not on the panel, so the new attributes are requested
    // even if the panel was closed during the save. Its outcome isn't awaited here.
    if (holder) {
        holder->loadDeviceAttributes();
    }
    if (self) {
        closeWithSuccess();
    }
}

// The panel takes its own copy of the attributes, so later changes to the caller's object don't
// reach an open panel. The title is passed as a function that reads the language in force when it
// is called.
void openSettingParams(QWidget* anchor, const DeviceScope& scope, const WyDeviceAttribute& attributes, bool advanced)
{
    openSettingsPanel(
        anchor, new SettingParams(scope, attributes, advanced), [] { return AppL10n::current().paramsTitle(); }, true);
}
