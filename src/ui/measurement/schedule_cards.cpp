/*
 * Builds the two cards of the schedule panel, automatic measurement and low power, together with
 * the inputs they use. The state lives in the ScheduleEditor behind the ScheduleController:
 * handlers write to it through m_controller.edit() and then emit a signal. Control comes back
 * through render(), which reads the editor and pushes its state into the switches, rows, window
 * cards and time chips. m_windowCount and m_shownTimes remember what was last drawn, and resetting
 * them forces the window cards or chips to be built again. render() does not touch the text of the
 * number fields, so takeEditor() has to be called when the editor's content is replaced.
 */
#include "ui/measurement/schedule_cards.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_button.h"
#include "kit/kit_layout.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_switch.h"
#include "kit/kit_text.h"
#include "ui/measurement/logic/schedule_controller.h"
#include "ui/measurement/measurement_icons.h"
#include "ui/measurement/measurement_widgets.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// Passes clicks through to the row underneath.
template <typename W> W* inert(W* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

using kit::setTextColor;

// Sets a switch from the editor without reporting it as a user action. The signals are blocked
// because the toggled handlers call m_controller.edit() and emit userEdited(), so an unblocked
// change made by render() would count as an edit.
void setChecked(KitSwitch* s, bool on)
{
    if (s->isChecked() != on) {
        const QSignalBlocker block(s);
        s->setChecked(on);
        s->update();
    }
}

// The custom preset leaves the switch and shares the final return, which therefore also serves a
// value outside the enum.
QString presetLabel(WindowPreset preset)
{
    const AppL10n& t = AppL10n::current();
    switch (preset) {
    case WindowPreset::allDay:
        return t.presetAllDay();
    case WindowPreset::daytime:
        return t.presetDaytime();
    case WindowPreset::night:
        return t.presetNight();
    case WindowPreset::custom:
        break;
    }
    return t.presetCustomize();
}

// An unknown trigger type is shown as continuous. openChoice() makes the same choice when it
// preselects the first entry for a type that is not in its list, so the row and the picker agree.
QString triggerLabel(MeasureScheduleTriggerType type)
{
    const AppL10n& t = AppL10n::current();
    switch (type) {
    case MeasureScheduleTriggerType::interval:
        return t.triggerInterval();
    case MeasureScheduleTriggerType::times:
        return t.triggerTimes();
    case MeasureScheduleTriggerType::continuous:
    case MeasureScheduleTriggerType::unknown:
        break;
    }
    return t.triggerContinuous();
}

// An unknown mode is shown as synchronous, which matches the entry openChoice() preselects when
// the current mode is not in its list.
QString modeLabel(MeasureScheduleMode mode)
{
    const AppL10n& t = AppL10n::current();
    switch (mode) {
    case MeasureScheduleMode::roundRobin:
        return t.modePolling();
    case MeasureScheduleMode::cruise:
        return t.modeCruise();
    case MeasureScheduleMode::sync:
    case MeasureScheduleMode::unknown:
        break;
    }
    return t.modeSynchronous();
}

QString dayLabel(const QString& key)
{
    const AppL10n& t = AppL10n::current();
    // The labels are matched to dayKeys() by position, so this array must keep the same Monday to
    // Sunday order and dayKeys() must not grow beyond seven keys. A key that is not found is shown
    // as it is.
    const QString labels[7] = {
        t.weekdayMon(), t.weekdayTue(), t.weekdayWed(), t.weekdayThu(), t.weekdayFri(), t.weekdaySat(), t.weekdaySun()};
    const qsizetype i = dayKeys().indexOf(key);
    return i >= 0 ? labels[i] : key;
}

// The delay field takes the final return, so a new field added to the enum without a case here
// would show the delay label.
QString fieldLabel(ScheduleField field)
{
    const AppL10n& t = AppL10n::current();
    switch (field) {
    case ScheduleField::intervalMinutes:
        return t.measurementIntervalMin();
    case ScheduleField::durationSeconds:
        return t.measurementDurationSec();
    case ScheduleField::minRunSeconds:
        return t.minimumRunTime();
    case ScheduleField::pollingInterval:
        return t.schedulePollingInterval();
    case ScheduleField::wakeEarlySeconds:
        return t.wakeEarlySeconds();
    case ScheduleField::minSleepSeconds:
        return t.minimumSleepSeconds();
    case ScheduleField::delaySeconds:
        break;
    }
    return t.delayBeforeSleep();
}

QString fieldName(ScheduleField field)
{
    // Indexed by the numeric value of the enum, so the order and number of names must follow the
    // declaration of ScheduleField. The result becomes the object name of the number field, not a
    // text for the user.
    static const char* const names[] = {"intervalMinutes", "durationSeconds", "minRunSeconds", "pollingInterval",
        "wakeEarlySeconds", "minSleepSeconds", "delaySeconds"};
    return QString::fromLatin1(names[static_cast<int>(field)]);
}

} // namespace

// ---- AdaptiveRow --------------------------------------------------------------------

AdaptiveRow::AdaptiveRow(int threshold, QWidget* parent)
    : QWidget(parent)
    , m_threshold(threshold)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    // The row starts stacked. arrangementChanged is emitted on a change only, so a listener has to
    // start out in its own stacked state as well.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

// The position of a part in m_stretch must equal its position in the layout, because
// applyStretch() uses one index for both. Widgets therefore have to enter this layout through here
// and not by a direct addWidget().
void AdaptiveRow::addPart(QWidget* part, int stretch)
{
    m_layout->addWidget(part);
    m_stretch.append(stretch);
    applyStretch();
}

// The stretch factors given to addPart() describe widths. They are kept in m_stretch so that they
// can be set to zero while stacked and brought back when the row turns sideways again.
void AdaptiveRow::applyStretch()
{
    // One above the other, each part keeps its own height.
    const bool across = sideBySide();
    for (int i = 0; i < m_stretch.size(); ++i) {
        m_layout->setStretch(i, across ? m_stretch[i] : 0);
    }
}

bool AdaptiveRow::sideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

// Picks the direction from the new width, with the threshold itself counting as wide: for a
// threshold of 360, a width of 360 gives one line and 359 gives a stack. The direction is compared
// first, so that a resize on the same side of the threshold neither touches the layout nor emits a
// signal.
void AdaptiveRow::resizeEvent(QResizeEvent* event)
{
    const QBoxLayout::Direction wanted
        = event->size().width() >= m_threshold ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != wanted) {
        m_layout->setDirection(wanted);
        // This must follow setDirection(), since applyStretch() reads the current direction to
        // decide between the stored factors and zero.
        applyStretch();
        emit arrangementChanged(sideBySide());
    }
    QWidget::resizeEvent(event);
}

// ---- ScheduleNumberField --------------------------------------------------------------

ScheduleNumberField::ScheduleNumberField(
    ScheduleController& controller, ScheduleField field, Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_field(field)
    , m_kind(kind)
    , m_label(new QLabel(this))
    , m_input(new CappedNumberInput(scheduleFieldRange(field).max, this))
    , m_message(new QLabel(this))
{
    setObjectName(fieldName(field));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // The starting text is set before the edited signal is connected below, so filling in the
    // stored value cannot write back to the editor.
    m_input->setValueText(controller.editor().field(field));
    if (kind == Kind::compact) {
        // One line where it fits; long translations wrap instead of widening the panel.
        m_label->setWordWrap(true);
        m_input->setFixedSize(72, 32);
        m_input->setAlignment(Qt::AlignCenter);
        line->addWidget(m_label, 1);
        line->addWidget(m_input);
    } else {
        m_label->setFixedWidth(128);
        m_label->setWordWrap(true);
        m_input->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The unit label is created for the row kind only. Code that uses m_unit has to test it
        // first, as retranslate() does.
        m_unit = new QLabel(this);
        line->addWidget(m_label);
        line->addWidget(m_input, 1);
        line->addWidget(m_unit);
    }
    column->addLayout(line);
    m_message->setVisible(false);
    column->addWidget(m_message, 0, kind == Kind::compact ? Qt::AlignRight : Qt::AlignLeft);
    // The raw text goes into the editor even when it is out of range, and validate() judges it
    // later. The editor is updated before edited() is emitted, because ScheduleCards answers that
    // signal with markChanged(), which renders and validates from the editor.
    connect(m_input, &CappedNumberInput::edited, this, [this](const QString& text) {
        m_controller.edit([this, text](ScheduleEditor& e) { e.field(m_field) = text; });
        emit edited();
    });
    KitResources::followStyle(this, [this] { setTextColor(m_message, KitResources::style().danger); });
    retranslate();
}

void ScheduleNumberField::resizeEvent(QResizeEvent* event)
{
    // A full row's label column is 150 wide from a row of 340, else 128.
    if (m_kind == Kind::row) {
        m_label->setFixedWidth(event->size().width() >= 340 ? 150 : 128);
    }
    QWidget::resizeEvent(event);
}

// Sets the texts for the current language. A range message that is on screen is produced again
// through validate(), because its wording contains translated text around the limits.
void ScheduleNumberField::retranslate()
{
    m_label->setText(fieldLabel(m_field));
    if (m_unit) {
        m_unit->setText(AppL10n::current().secondsUnit());
    }
    if (m_message->isVisible()) {
        validate();
    }
}

// Checks the text held by the editor, not the text in the input, so the two must already be in
// step. The message shows the same limits that were tested, and it is emptied and hidden when the
// value fits.
bool ScheduleNumberField::validate()
{
    const FieldRange range = scheduleFieldRange(m_field);
    const bool ok = inRange(m_controller.editor().field(m_field), range);
    m_message->setText(ok ? QString() : AppL10n::current().enterNumberRange(range.min, range.max));
    m_message->setVisible(!ok);
    return ok;
}

// Hides the message without judging the value. validateShown() uses it for fields that do not
// apply at the moment, so that an old message does not reappear when such a field is shown again.
void ScheduleNumberField::clearMessage()
{
    m_message->clear();
    m_message->setVisible(false);
}

// Copies the editor's text into the input. It is kept out of render(), which also runs while the
// user is typing in one of these fields.
void ScheduleNumberField::takeText()
{
    m_input->setValueText(m_controller.editor().field(m_field));
}

// ---- ScheduleTimeInput ----------------------------------------------------------------

ScheduleTimeInput::ScheduleTimeInput(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout();
    m_label->setMinimumWidth(88);
    m_label->setWordWrap(true);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setPlaceholderText(QStringLiteral("HH:mm / HH:mm:ss"));
    m_edit->setInputMethodHints(Qt::ImhPreferNumbers);
    m_edit->setMinimumWidth(90);
    line->addWidget(m_label);
    line->addWidget(m_edit, 1);
    column->addLayout(line);
    m_message->setVisible(false);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    // textEdited fires for typing but not for setText(), so setValue() can fill the input without
    // emitting changed(). m_value is stored before the signal because the listener's render()
    // comes straight back into setValue() with this text.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_value = text;
        emit changed(text);
    });
    KitResources::followStyle(this, [this] { setTextColor(m_message, KitResources::style().danger); });
}

void ScheduleTimeInput::setLabel(const QString& label)
{
    m_label->setText(label);
}

// Writes to the input only when the value is new, so that the cursor stays where the user is
// typing. If the text becomes "12:3", m_value is already "12:3" when render() passes it back, and
// the input is left alone. A different value replaces the text and puts the cursor at its end.
void ScheduleTimeInput::setValue(const QString& value)
{
    if (value != m_value && value != m_edit->text()) {
        m_edit->setText(value);
        m_edit->setCursorPosition(static_cast<int>(value.size()));
    }
    m_value = value;
}

QString ScheduleTimeInput::text() const
{
    return m_edit->text();
}

// Judges the text in the input itself, unlike ScheduleNumberField::validate(), which reads the
// editor. render() therefore passes the drafts to setValue() before it validates.
bool ScheduleTimeInput::validate()
{
    const bool ok = isValidTime(m_edit->text());
    m_message->setText(ok ? QString() : AppL10n::current().enterTimeFormat());
    m_message->setVisible(!ok);
    return ok;
}

// ---- FixedTimePicker ------------------------------------------------------------------

FixedTimePicker::FixedTimePicker(QWidget* parent)
    : QDialog(parent)
    , m_hours(new QListWidget(this))
    , m_minutes(new QListWidget(this))
{
    setObjectName(QStringLiteral("fixedTimePicker"));
    auto* column = new QVBoxLayout(this);
    QLabel* title = kit::sectionTitle(this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* lists = new QHBoxLayout();
    // The entries are padded to two digits because selectedTime() joins their texts unchanged.
    // Rows 7 and 5 give "07:05".
    for (int h = 0; h < 24; ++h) {
        m_hours->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    }
    for (int m = 0; m < 60; ++m) {
        m_minutes->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    }
    for (QListWidget* list : {m_hours, m_minutes}) {
        // Preselecting the first row in both lists means that confirming without a choice yields
        // "00:00".
        list->setCurrentRow(0);
        list->setFixedHeight(200);
        lists->addWidget(list);
    }
    column->addLayout(lists);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new KitButton(KitButton::Kind::light, QString(), this);
    auto* ok = new KitButton(KitButton::Kind::primary, QString(), this);
    ok->setObjectName(QStringLiteral("confirmTime"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &FixedTimePicker::confirm);
    // The title and both buttons are created without text and get it in this callback, which looks
    // the strings up anew whenever it runs.
    AppLocalizer::bind(this, [title, cancel, ok] {
        title->setText(AppL10n::current().fixedTime());
        cancel->setText(AppL10n::current().cancel());
        ok->setText(AppL10n::current().confirm());
    });
    resize(300, 320);
}

// Returns the chosen time as HH:mm, or an empty string when either list has no valid current row.
// confirm() relies on the empty result to tell that there is nothing to add.
QString FixedTimePicker::selectedTime() const
{
    const int h = m_hours->currentRow();
    const int m = m_minutes->currentRow();
    if (h < 0 || h >= m_hours->count() || m < 0 || m >= m_minutes->count()) {
        return {};
    }
    return m_hours->item(h)->text() + QLatin1Char(':') + m_minutes->item(m)->text();
}

// Hands the time to the m_add callback before accept(). The order matters because openTimePicker()
// marks the dialog to be deleted when it closes. Without a selection neither step happens.
void FixedTimePicker::confirm()
{
    const QString time = selectedTime();
    if (time.isEmpty()) {
        return; // stays open
    }
    if (m_add) {
        m_add(time);
    }
    accept();
}

// ---- ScheduleCards --------------------------------------------------------------------

ScheduleCards::ScheduleCards(ScheduleController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Automatic measurement.
    auto* autoBody = new QWidget();
    auto* autoColumn = new QVBoxLayout(autoBody);
    autoColumn->setContentsMargins(0, 0, 0, 0);
    autoColumn->setSpacing(0);
    auto* enableControl = new QWidget();
    auto* enableRow = new QHBoxLayout(enableControl);
    enableRow->setContentsMargins(0, 0, 0, 0);
    m_enableLabel = new QLabel(enableControl);
    m_enable = new KitSwitch(enableControl);
    m_enable->setObjectName(QStringLiteral("scheduleEnabled"));
    enableRow->addWidget(m_enableLabel);
    enableRow->addWidget(m_enable);
    // The switch handlers only write to the editor and emit userEdited(). Unlike markChanged(),
    // they neither call render() nor set m_userChanged, so flipping a switch does not by itself
    // make range messages appear.
    connect(m_enable, &KitSwitch::toggled, this, [this](bool on) {
        m_controller.edit([on](ScheduleEditor& e) { e.enabled = on; });
        emit userEdited();
    });

    // The last argument tells openChoice() which list to offer: 0 for the preset, 1 for the
    // trigger and 2 for the mode.
    m_presetRow = choiceRow(QStringLiteral("presetRow"), &m_presetLabel, &m_presetValue, 0);
    autoColumn->addWidget(m_presetRow);
    m_windowsBox = new QWidget(autoBody);
    auto* windowsColumn = new QVBoxLayout(m_windowsBox);
    windowsColumn->setContentsMargins(0, 8, 0, 8);
    windowsColumn->setSpacing(8);
    // The cards sit in a layout of their own, so rebuildWindows() can append to it and they still
    // stay above the add button.
    m_windowsLayout = new QVBoxLayout();
    m_windowsLayout->setSpacing(8);
    windowsColumn->addLayout(m_windowsLayout);
    m_addWindow = new QToolButton(m_windowsBox);
    m_addWindow->setObjectName(QStringLiteral("addWindow"));
    m_addWindow->setAutoRaise(true);
    m_addWindow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    windowsColumn->addWidget(m_addWindow, 0, Qt::AlignLeft);
    connect(m_addWindow, &QToolButton::clicked, this, [this] {
        m_controller.edit([](ScheduleEditor& e) { e.addWindow(); });
        emit userEdited();
    });
    autoColumn->addWidget(m_windowsBox);

    m_triggerRow = choiceRow(QStringLiteral("triggerRow"), &m_triggerLabel, &m_triggerValue, 1);
    autoColumn->addWidget(m_triggerRow);
    // Creates a number field and enters it in m_fields. That list is what retranslate(),
    // takeEditor(), validateShown() and render() walk through, so a field left out of it would
    // miss its texts, its value, its check and its visibility.
    const auto addField = [this](QWidget* parent, QBoxLayout* layout, ScheduleField f, ScheduleNumberField::Kind kind) {
        auto* field = new ScheduleNumberField(m_controller, f, kind, parent);
        connect(field, &ScheduleNumberField::edited, this, [this] { markChanged(); });
        m_fields.append(field);
        layout->addWidget(field);
        return field;
    };
    addField(autoBody, autoColumn, ScheduleField::intervalMinutes, ScheduleNumberField::Kind::compact);

    m_timesBlock = new QWidget(autoBody);
    m_timesBlock->setObjectName(QStringLiteral("fixedTimes"));
    auto* timesColumn = new QVBoxLayout(m_timesBlock);
    timesColumn->setContentsMargins(0, 8, 0, 8);
    auto* emptyButton = new QPushButton(m_timesBlock);
    emptyButton->setObjectName(QStringLiteral("noFixedTimes"));
    emptyButton->setMinimumHeight(48);
    emptyButton->setCursor(Qt::PointingHandCursor);
    // The empty state is itself a button that opens the picker. render() shows either this or the
    // chips, depending on whether there are any fixed times.
    m_timesEmpty = emptyButton;
    m_timesEmptyText = inert(new QLabel(emptyButton));
    auto* emptyLayout = new QHBoxLayout(emptyButton);
    emptyLayout->addWidget(m_timesEmptyText, 0, Qt::AlignCenter);
    connect(emptyButton, &QPushButton::clicked, this, [this] { openTimePicker(); });
    timesColumn->addWidget(m_timesEmpty);
    m_timesChips = new QWidget(m_timesBlock);
    // No pointer is kept because the layout installs itself on m_timesChips. rebuildTimes()
    // fetches it from there and casts it back, so this widget must keep a FlowLayout.
    new FlowLayout(m_timesChips, 8, 8);
    timesColumn->addWidget(m_timesChips);
    autoColumn->addWidget(m_timesBlock);

    addField(autoBody, autoColumn, ScheduleField::durationSeconds, ScheduleNumberField::Kind::compact);

    // Catch up with the minimum run time: one line from 360 wide.
    auto* catchUpRow = new AdaptiveRow(360, autoBody);
    catchUpRow->setObjectName(QStringLiteral("catchUpRow"));
    auto* catchUpPart = new QWidget(catchUpRow);
    catchUpPart->setMinimumHeight(44);
    auto* catchUpLine = new QHBoxLayout(catchUpPart);
    catchUpLine->setContentsMargins(0, 0, 0, 0);
    m_catchUpLabel = new QLabel(catchUpPart);
    m_catchUpLabel->setWordWrap(true);
    m_catchUp = new KitSwitch(catchUpPart);
    m_catchUp->setObjectName(QStringLiteral("catchUp"));
    catchUpLine->addWidget(m_catchUpLabel, 1);
    catchUpLine->addWidget(m_catchUp);
    catchUpRow->addPart(catchUpPart, 8);
    connect(m_catchUp, &KitSwitch::toggled, this, [this](bool on) {
        m_controller.edit([on](ScheduleEditor& e) { e.catchUp = on; });
        emit userEdited();
    });
    // Built by hand instead of through addField, because it has to enter the row with addPart().
    // The connection and the entry in m_fields must therefore be repeated here.
    auto* minRun = new ScheduleNumberField(
        m_controller, ScheduleField::minRunSeconds, ScheduleNumberField::Kind::compact, catchUpRow);
    connect(minRun, &ScheduleNumberField::edited, this, [this] { markChanged(); });
    m_fields.append(minRun);
    catchUpRow->addPart(minRun, 12);
    autoColumn->addWidget(catchUpRow);

    m_modeRow = choiceRow(QStringLiteral("modeRow"), &m_modeLabel, &m_modeValue, 2);
    autoColumn->addWidget(m_modeRow);
    addField(autoBody, autoColumn, ScheduleField::pollingInterval, ScheduleNumberField::Kind::compact);
    column->addWidget(card(autoBody, QStringLiteral("autoMeasureCard"), static_cast<int>(MeasureIcon::clock),
        &m_autoTitle, enableControl));

    // Low power.
    auto* sleepBody = new QWidget();
    auto* sleepColumn = new QVBoxLayout(sleepBody);
    sleepColumn->setContentsMargins(0, 0, 0, 0);
    // An inner widget holds the contents so that render() can hide them while sleep is off. The
    // card and the switch in its header stay visible, otherwise sleep could not be turned on
    // again.
    m_sleepBody = new QWidget(sleepBody);
    auto* sleepInner = new QVBoxLayout(m_sleepBody);
    sleepInner->setContentsMargins(0, 0, 0, 0);
    auto* noteRow = new QHBoxLayout();
    m_wakeNote = new QLabel(m_sleepBody);
    m_wakeNote->setWordWrap(true);
    m_wake = new QToolButton(m_sleepBody);
    m_wake->setObjectName(QStringLiteral("wakeDevice"));
    m_wake->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_wake->setCursor(Qt::PointingHandCursor);
    noteRow->addWidget(m_wakeNote, 1);
    noteRow->addWidget(m_wake, 0, Qt::AlignTop);
    sleepInner->addLayout(noteRow);
    // Goes straight to the controller as a command. It changes nothing in the editor, so it emits
    // no userEdited().
    connect(m_wake, &QToolButton::clicked, this, [this] { m_controller.wakeDevice(); });
    for (ScheduleField f :
        {ScheduleField::wakeEarlySeconds, ScheduleField::minSleepSeconds, ScheduleField::delaySeconds}) {
        addField(m_sleepBody, sleepInner, f, ScheduleNumberField::Kind::row);
    }
    sleepColumn->addWidget(m_sleepBody);
    m_sleep = new KitSwitch();
    m_sleep->setObjectName(QStringLiteral("sleepEnabled"));
    connect(m_sleep, &KitSwitch::toggled, this, [this](bool on) {
        m_controller.edit([on](ScheduleEditor& e) { e.setSleepEnabled(on); });
        emit userEdited();
    });
    column->addWidget(card(
        sleepBody, QStringLiteral("lowPowerCard"), static_cast<int>(MeasureIcon::hourglass), &m_sleepTitle, m_sleep));

    // Registered after the widgets are built, because the callback colours them and then calls
    // render(), which reaches into the rows, switches, fields and chips created above.
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        m_addWindow->setIcon(measureIcon(MeasureIcon::add, s.brand));
        m_wake->setIcon(measureIcon(MeasureIcon::bell, s.warning, 16));
        m_wake->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:%2;border:none;border-radius:14px;"
                                             "padding:4px 10px;}")
                                  .arg(s.warning.name(), kitCssColor(shadeOf(s.warning, 0.12))));
        m_timesEmpty->setStyleSheet(QStringLiteral("QPushButton{border:1px dashed %1;border-radius:6px;background:%2;}")
                                        .arg(s.secondaryText.name(), s.background.name()));
        setTextColor(m_timesEmptyText, s.secondaryText);
        m_shownTimes.clear(); // chips take the new colours
        render();
    });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // Fills the number inputs from the editor and forces the window cards to be built once more
    // from the current drafts.
    takeEditor();
}

// Wraps a body in a framed card with an icon, a title and a control in the header. The frame
// becomes the parent of both the body and the control and so owns them. The title label is
// returned through the pointer, without text, for retranslate() to fill. The icon travels as an
// int and is cast back to MeasureIcon when the badge is drawn.
QWidget* ScheduleCards::card(QWidget* body, const QString& objectName, int icon, QLabel** title, QWidget* headerControl)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(objectName);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    auto* badge = new QLabel(frame);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    *title = new QLabel(frame);
    QFont f = (*title)->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    (*title)->setFont(f);
    (*title)->setWordWrap(true);
    head->addWidget(badge);
    head->addWidget(*title, 1);
    headerControl->setParent(frame);
    head->addWidget(headerControl);
    column->addLayout(head);
    body->setParent(frame);
    column->addWidget(body);
    // Bound to the frame and not to the cards widget, since the callback uses the frame and its
    // badge. The values are captured by copy because it can run long after this method has
    // returned.
    KitResources::followStyle(frame, [frame, badge, icon, objectName] {
        const KitStyle& s = KitResources::style();
        frame->setStyleSheet(kitFrameStyle(QLatin1Char('#') + objectName, s.surface, s.divider, 8));
        badge->setStyleSheet(
            QStringLiteral("QLabel{background:%1;border-radius:16px;}").arg(kitCssColor(shadeOf(s.brand, 0.12))));
        badge->setPixmap(measureIcon(static_cast<MeasureIcon>(icon), s.brand, 18).pixmap(18, 18));
    });
    return frame;
}

// Builds a clickable row out of a flat button with labels laid out inside it. The labels ignore
// the mouse, otherwise a click on the text would land on a label and not on the button. The label
// and value pointers are returned empty: retranslate() fills the first and render() the second.
QWidget* ScheduleCards::choiceRow(const QString& objectName, QLabel** label, QLabel** value, int which)
{
    auto* row = new QPushButton(this);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setMinimumHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    *label = inert(new QLabel(row));
    (*label)->setWordWrap(true);
    *value = inert(new QLabel(row));
    (*value)->setMaximumWidth(150);
    auto* chevron = inert(new QLabel(row));
    chevron->setObjectName(QStringLiteral("chevron"));
    line->addWidget(*label, 1);
    line->addWidget(*value);
    line->addWidget(chevron);
    // Only the mode row's chevron is remembered, because render() hides it for rotatable models.
    if (which == 2) {
        m_modeChevron = chevron;
    }
    connect(row, &QPushButton::clicked, this, [this, which] { openChoice(which); });
    KitResources::followStyle(row, [row, chevron] {
        const KitStyle& s = KitResources::style();
        row->setStyleSheet(QStringLiteral("QPushButton{border:none;border-bottom:1px solid %1;text-align:left;}")
                               .arg(s.divider.name()));
        chevron->setPixmap(measureIcon(MeasureIcon::chevronRight, s.secondaryText, 16).pixmap(16, 16));
    });
    return row;
}

void ScheduleCards::openChoice(int which)
{
    const ScheduleEditor& e = m_controller.editor();
    // The choice can arrive after this widget is gone, so the callbacks hold a QPointer and test
    // it before they touch the controller.
    QPointer<ScheduleCards> self(this);
    const AppL10n& t = AppL10n::current();
    if (which == 0) {
        // The same list supplies the labels and translates the chosen index back, so the two
        // cannot drift apart. It is captured by copy because the callback outlives this scope.
        const QList<WindowPreset> presets {
            WindowPreset::allDay, WindowPreset::daytime, WindowPreset::night, WindowPreset::custom};
        QStringList labels;
        for (WindowPreset p : presets) {
            labels << presetLabel(p);
        }
        KitOptionPicker::pick(this, t.measurementTime(), labels, static_cast<int>(presets.indexOf(e.windowPreset)),
            [self, presets](int index) {
                // An index outside the list changes nothing and emits nothing.
                if (self && index >= 0 && index < presets.size()) {
                    self->m_controller.edit([preset = presets[index]](ScheduleEditor& x) { x.choosePreset(preset); });
                    emit self->userEdited();
                }
            });
    } else if (which == 1) {
        const QList<MeasureScheduleTriggerType> types {MeasureScheduleTriggerType::continuous,
            MeasureScheduleTriggerType::interval, MeasureScheduleTriggerType::times};
        QStringList labels;
        for (MeasureScheduleTriggerType type : types) {
            labels << triggerLabel(type);
        }
        const qsizetype current = types.indexOf(e.triggerType);
        // A trigger type missing from the list gives -1, which becomes 0 and so preselects
        // continuous.
        KitOptionPicker::pick(
            this, t.scheduleTrigger(), labels, current < 0 ? 0 : static_cast<int>(current), [self, types](int index) {
                if (self && index >= 0 && index < types.size()) {
                    self->m_controller.edit([type = types[index]](ScheduleEditor& x) { x.triggerType = type; });
                    emit self->userEdited();
                }
            });
    } else if (!m_controller.rotatable()) {
        // A rotatable model's row is inert: it always measures in cruise mode.
        const QList<MeasureScheduleMode> modes {MeasureScheduleMode::sync, MeasureScheduleMode::roundRobin};
        QStringList labels;
        for (MeasureScheduleMode mode : modes) {
            labels << modeLabel(mode);
        }
        // displayMode() gets false because this branch is reached only for models that are not
        // rotatable. A mode that is not offered here, such as cruise, gives -1 and preselects the
        // synchronous entry.
        const qsizetype current = modes.indexOf(e.displayMode(false));
        KitOptionPicker::pick(
            this, t.measurementMode(), labels, current < 0 ? 0 : static_cast<int>(current), [self, modes](int index) {
                if (self && index >= 0 && index < modes.size()) {
                    self->m_controller.edit([mode = modes[index]](ScheduleEditor& x) { x.measureMode = mode; });
                    emit self->userEdited();
                }
            });
    }
}

// Opens the dialog and returns at once; the time arrives later through the callback. The dialog
// belongs to the top-level window and deletes itself when it closes, so a caller must not hold on
// to the returned pointer beyond that.
FixedTimePicker* ScheduleCards::openTimePicker()
{
    auto* picker = new FixedTimePicker(window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    QPointer<ScheduleCards> self(this);
    picker->setOnTime([self](const QString& time) {
        if (self) {
            self->m_controller.edit([time](ScheduleEditor& e) { e.addFixedTime(time); });
            emit self->userEdited();
        }
    });
    picker->open();
    return picker;
}

// Runs after typing in a number or time input. The flag is set before render(), because render()
// validates only while it is set: messages stay away until the user has typed something, and then
// follow each change.
void ScheduleCards::markChanged()
{
    m_userChanged = true;
    emit userEdited();
    render();
}

void ScheduleCards::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_autoTitle->setText(t.autoMeasurement());
    m_enableLabel->setText(t.scheduleEnable());
    m_presetLabel->setText(t.measurementTime());
    m_triggerLabel->setText(t.scheduleTrigger());
    m_modeLabel->setText(t.measurementMode());
    m_addWindow->setText(t.scheduleAdd());
    m_timesEmptyText->setText(t.pleaseAddTime());
    m_catchUpLabel->setText(t.catchUp());
    m_sleepTitle->setText(t.lowPower());
    m_wakeNote->setText(t.wakeUpNote());
    m_wake->setText(t.wakeDevice());
    for (ScheduleNumberField* f : m_fields) {
        f->retranslate();
    }
    // A count is never negative, so -1 cannot equal the number of drafts and the next render() has
    // to rebuild the cards.
    m_windowCount = -1; // the window cards carry texts too
    // The remove buttons of the chips carry a translated tooltip, so the chips need a rebuild as
    // well.
    m_shownTimes.clear();
    render();
}

// Returns nullptr when no field of that kind was added.
ScheduleNumberField* ScheduleCards::numberField(ScheduleField field) const
{
    for (ScheduleNumberField* f : m_fields) {
        if (f->field() == field) {
            return f;
        }
    }
    return nullptr;
}

// Finds an input of a window card by the object name given in rebuildWindows(). The search starts
// at that card, so "start" and "stop" may repeat from card to card. An index out of range gives
// nullptr, but render() and validateShown() use the result without a test, so the names in both
// places must stay the same.
ScheduleTimeInput* ScheduleCards::windowTime(int window, bool start) const
{
    if (window < 0 || window >= m_windowCards.size()) {
        return nullptr;
    }
    return m_windowCards[window]->findChild<ScheduleTimeInput*>(
        start ? QStringLiteral("start") : QStringLiteral("stop"));
}

QToolButton* ScheduleCards::windowDelete(int window) const
{
    return window >= 0 && window < m_windowCards.size()
        ? m_windowCards[window]->findChild<QToolButton*>(QStringLiteral("deleteWindow"))
        : nullptr;
}

QLabel* ScheduleCards::windowNextDay(int window) const
{
    return window >= 0 && window < m_windowCards.size()
        ? m_windowCards[window]->findChild<QLabel*>(QStringLiteral("nextDay"))
        : nullptr;
}

// The window number is part of the name, so the name set in rebuildWindows() and the one built
// here must use the same zero-based index and the same day key.
QToolButton* ScheduleCards::weekdayChip(int window, const QString& day) const
{
    return window >= 0 && window < m_windowCards.size()
        ? m_windowCards[window]->findChild<QToolButton*>(QStringLiteral("weekday-%1-%2").arg(window).arg(day))
        : nullptr;
}

// Replaces all window cards with new ones for the current drafts. It builds the structure and the
// fixed texts only; times, check marks, the next-day badge and the enabled state are filled in by
// render() right after.
void ScheduleCards::rebuildWindows()
{
    for (QWidget* card : m_windowCards) {
        // Deletion waits for the event loop, so a rebuild reached from a signal of a button or
        // input inside a card does not destroy the sender while it is still emitting. Hiding the
        // card keeps it from showing beside its replacement until then.
        card->deleteLater();
        card->hide();
    }
    m_windowCards.clear();
    const KitStyle& s = KitResources::style();
    const AppL10n& t = AppL10n::current();
    const int count = static_cast<int>(m_controller.editor().windowDrafts.size());
    for (int i = 0; i < count; ++i) {
        QFrame* card = kitFramedBox(m_windowsBox, QStringLiteral("windowCard"), s.background, s.divider, 6);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(6);
        auto* head = new QHBoxLayout();
        // The title counts from one for the user, while the handlers and object names below use
        // the zero-based index.
        head->addWidget(new QLabel(t.allowedMeasurementTime(i + 1), card), 1);
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteWindow"));
        remove->setAutoRaise(true);
        remove->setToolTip(t.scheduleDelete());
        remove->setIcon(measureIcon(MeasureIcon::remove, s.danger, 18));
        head->addWidget(remove);
        column->addLayout(head);
        // The handler keeps the index and not the card. This holds because a change in the number
        // of drafts rebuilds the cards: when window 1 of 0 to 2 is deleted, the former window 2
        // gets a new card with index 1.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_controller.edit([i](ScheduleEditor& e) { e.deleteWindow(i); });
            emit userEdited();
        });

        auto* times = new AdaptiveRow(500, card);
        auto* startInput = new ScheduleTimeInput(times);
        startInput->setObjectName(QStringLiteral("start"));
        startInput->setLabel(t.windowStartTime());
        auto* endPart = new QWidget(times);
        // Starts stacked like the AdaptiveRow around it, because no arrangementChanged arrives
        // until that row first turns sideways.
        auto* endLine = new QBoxLayout(QBoxLayout::TopToBottom, endPart);
        endLine->setContentsMargins(0, 0, 0, 0);
        auto* stopInput = new ScheduleTimeInput(endPart);
        stopInput->setObjectName(QStringLiteral("stop"));
        stopInput->setLabel(t.windowEndTime());
        auto* nextDay = new QLabel(t.windowNextDay(), endPart);
        nextDay->setObjectName(QStringLiteral("nextDay"));
        nextDay->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 8px;}")
                                   .arg(s.warning.name(), kitCssColor(shadeOf(s.warning, 0.12))));
        endLine->addWidget(stopInput, 1);
        endLine->addWidget(nextDay, 0, Qt::AlignLeft);
        // "Next day" follows the end time side by side, and sits under it when stacked.
        connect(times, &AdaptiveRow::arrangementChanged, endPart, [endLine, nextDay](bool across) {
            endLine->setDirection(across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            endLine->setAlignment(nextDay, across ? Qt::AlignVCenter : Qt::AlignLeft);
        });
        times->addPart(startInput, 1);
        times->addPart(endPart, 1);
        column->addWidget(times);
        for (ScheduleTimeInput* input : {startInput, stopInput}) {
            const bool start = input == startInput;
            // The role is captured as a bool, so one handler serves both inputs and picks the
            // start or the stop of its draft.
            connect(input, &ScheduleTimeInput::changed, this, [this, i, start](const QString& text) {
                m_controller.edit([i, start, text](ScheduleEditor& e) {
                    // Guards against an index that no longer exists in the draft list; the text is
                    // then dropped.
                    if (i < e.windowDrafts.size()) {
                        (start ? e.windowDrafts[i].start : e.windowDrafts[i].stop) = text;
                    }
                });
                // Typing leaves the number of drafts as it was, so the render() inside keeps this
                // card and the input that is emitting.
                markChanged();
            });
        }

        auto* chips = new QWidget(card);
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(4);
        for (const QString& day : dayKeys()) {
            auto* chip = new QToolButton(chips);
            chip->setObjectName(QStringLiteral("weekday-%1-%2").arg(i).arg(day));
            chip->setCheckable(true);
            chip->setText(dayLabel(day));
            chip->setMinimumSize(32, 28);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(
                QStringLiteral("QToolButton{border:1px solid %1;border-radius:14px;background:%2;color:%3;padding:2px "
                               "6px;}QToolButton:checked{border-color:%4;background:%5;color:%4;}")
                    .arg(s.divider.name(), s.surface.name(), s.text.name(), s.brand.name(),
                        kitCssColor(shadeOf(s.brand, 0.12))));
            chipRow->addWidget(chip);
            // A click has already flipped the chip's own check mark. The editor has the last word,
            // as render() sets the mark again from the draft's days. That cannot loop, because
            // setChecked() does not emit clicked.
            connect(chip, &QToolButton::clicked, this, [this, i, day] {
                m_controller.edit([i, day](ScheduleEditor& e) { e.toggleDay(i, day); });
                emit userEdited();
            });
        }
        chipRow->addStretch(1);
        column->addWidget(chips);
        m_windowsLayout->addWidget(card);
        m_windowCards.append(card);
    }
    // Recorded last, so that the next render() sees the cards as matching the drafts.
    m_windowCount = count;
}

// Draws one chip per fixed time and, below the limit, a round add button. As with the windows, the
// remove handlers hold an index, which stays right because a changed list leads to a rebuild.
void ScheduleCards::rebuildTimes()
{
    auto* flow = static_cast<FlowLayout*>(m_timesChips->layout());
    flow->clear();
    const KitStyle& s = KitResources::style();
    const QStringList& times = m_controller.editor().fixedTimes;
    for (int i = 0; i < times.size(); ++i) {
        auto* chip = new QFrame(m_timesChips);
        chip->setObjectName(QStringLiteral("timeChip"));
        // The rule selects the chip by its id. QLabel derives from QFrame, so a rule for QFrame
        // would draw the border around the text inside as well.
        chip->setStyleSheet(QStringLiteral("#timeChip{border:1px solid %1;border-radius:14px;background:%2;}")
                                .arg(s.brand.name(), kitCssColor(shadeOf(s.brand, 0.08))));
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 2, 4, 2);
        line->setSpacing(2);
        auto* text = new QLabel(times[i], chip);
        setTextColor(text, s.brand);
        auto* remove = new QToolButton(chip);
        remove->setAutoRaise(true);
        remove->setToolTip(AppL10n::current().scheduleDelete());
        remove->setIcon(measureIcon(MeasureIcon::close, s.brand, 14));
        line->addWidget(text);
        line->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_controller.edit([i](ScheduleEditor& e) { e.removeFixedTime(i); });
            emit userEdited();
        });
        flow->addWidget(chip);
    }
    // Cleared first because the former button went with the old contents. It stays null once
    // kMaxFixedTimes is reached, which leaves the user without an add button until a time is
    // removed.
    m_addTime = nullptr;
    if (times.size() < kMaxFixedTimes) {
        m_addTime = new QToolButton(m_timesChips);
        m_addTime->setObjectName(QStringLiteral("addFixedTime"));
        m_addTime->setFixedSize(32, 32);
        m_addTime->setIcon(measureIcon(MeasureIcon::add, s.surface, 18));
        m_addTime->setStyleSheet(
            QStringLiteral("QToolButton{background:%1;border:none;border-radius:16px;}").arg(s.brand.name()));
        connect(m_addTime, &QToolButton::clicked, this, [this] { openTimePicker(); });
        flow->addWidget(m_addTime);
    }
    m_shownTimes = times;
}

// Loads the whole editor into the widgets, for use when its content was replaced and not typed
// here. The number fields are filled one by one because render() leaves their text alone, and the
// two resets make the stored picture of windows and times count as outdated.
void ScheduleCards::takeEditor()
{
    for (ScheduleNumberField* f : m_fields) {
        f->takeText();
    }
    m_windowCount = -1;
    m_shownTimes.clear();
    render();
}

// Checks the fields that apply at the moment and shows their messages. Returns true only if they
// are valid, and hidden fields cannot make it fail. The window times count for the custom preset
// alone.
bool ScheduleCards::validateShown()
{
    bool ok = true;
    const ScheduleEditor& e = m_controller.editor();
    for (ScheduleNumberField* f : m_fields) {
        if (e.shows(f->field())) {
            // The call stands to the left of && so that it runs even when an earlier field has
            // failed. The other way round, the first bad field would keep later ones from showing
            // their messages.
            ok = f->validate() && ok;
        } else {
            f->clearMessage();
        }
    }
    if (e.windowPreset == WindowPreset::custom) {
        for (int i = 0; i < m_windowCards.size(); ++i) {
            ok = windowTime(i, true)->validate() && ok;
            ok = windowTime(i, false)->validate() && ok;
        }
    }
    return ok;
}

// Brings the widgets in line with the editor and may be called at any time, since nothing it sets
// is reported as an edit. The order matters: the window cards must match the drafts before they
// are filled, and validation comes last, on values already shown.
void ScheduleCards::render()
{
    const ScheduleEditor& e = m_controller.editor();
    const KitStyle& s = KitResources::style();
    const bool rotatable = m_controller.rotatable();
    setChecked(m_enable, e.enabled);
    const auto elided = [](QLabel* label, const QString& text) {
        // The width of 150 equals the maximum width choiceRow() gives the value label, so a long
        // translation ends in an ellipsis and is not cut off.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 150));
        label->setToolTip(text);
    };
    elided(m_presetValue, presetLabel(e.windowPreset));
    setTextColor(m_presetValue, s.brand);
    const bool custom = e.windowPreset == WindowPreset::custom;
    m_windowsBox->setVisible(custom);
    // Compares the number only, because changed contents are written into the existing cards by
    // the loop below. Rebuilding for those would destroy the input the user is typing in.
    if (m_windowCount != e.windowDrafts.size()) {
        rebuildWindows();
    }
    for (int i = 0; i < m_windowCards.size(); ++i) {
        // Indexing the drafts by card is valid because the rebuild above has just made both lists
        // the same length.
        const WindowDraft& d = e.windowDrafts[i];
        windowTime(i, true)->setValue(d.start);
        windowTime(i, false)->setValue(d.stop);
        windowDelete(i)->setEnabled(e.canDeleteWindow());
        // Worked out anew on each pass, so the badge comes and goes while a time is being typed.
        windowNextDay(i)->setVisible(isCrossMidnight(d.start, d.stop));
        const QStringList days = d.normalizedDays();
        for (const QString& day : dayKeys()) {
            weekdayChip(i, day)->setChecked(days.contains(day));
        }
    }
    m_addWindow->setEnabled(e.canAddWindow());
    elided(m_triggerValue, triggerLabel(e.triggerType));
    setTextColor(m_triggerValue, s.brand);
    const bool times = e.triggerType == MeasureScheduleTriggerType::times;
    m_timesBlock->setVisible(times);
    m_timesEmpty->setVisible(e.fixedTimes.isEmpty());
    m_timesChips->setVisible(!e.fixedTimes.isEmpty());
    // The second test covers the case where m_shownTimes was cleared to force a rebuild and there
    // are no fixed times. Both lists are then empty and compare equal, although the layout may
    // still hold items drawn with the old colours or texts.
    if (m_shownTimes != e.fixedTimes || (e.fixedTimes.isEmpty() && m_timesChips->layout()->count() > 0)) {
        rebuildTimes();
    }
    setChecked(m_catchUp, e.catchUp);
    elided(m_modeValue, modeLabel(e.displayMode(rotatable)));
    // For a rotatable model the grey text, the missing chevron and the arrow cursor show that the
    // row does nothing when clicked; openChoice() ignores it in that case.
    setTextColor(m_modeValue, rotatable ? s.secondaryText : s.brand);
    m_modeChevron->setVisible(!rotatable);
    m_modeRow->setCursor(rotatable ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setChecked(m_sleep, e.sleepEnabled);
    m_sleepBody->setVisible(e.sleepEnabled);
    for (ScheduleNumberField* f : m_fields) {
        // The editor decides which fields apply, and validateShown() asks the same question, so a
        // field that is checked is also one that is meant to be visible.
        f->setVisible(e.shows(f->field()));
    }
    if (m_userChanged) {
        validateShown();
    }
}
