/*
 * Builds the controls that edit a chart query and keeps them in step with one stored query. build
 * creates the widgets once, and render fills in texts, checked states and visibility from m_query.
 * User input goes the other way: a handler asks m_model for a ChartQueryEdit, and apply turns that
 * into a toast, an updateChartQuery signal or both. apply leaves m_query as it is, so the row goes
 * on rendering the old query until the receiver passes the new one back through setQuery. The
 * target and time pickers answer later through callbacks, which hold guarded pointers to the row.
 */
#include "ui/device_home/chart_query_row.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_colors.h"
#include "kit/kit_date_time_picker.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// The label starts without text because render sets it in the active language.
QLabel* sectionLabel(QWidget* parent, bool heading = false)
{
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(heading ? 15 : 13);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The row's style sheet selects on the queryTag property, so a button without it loses the pill
// look. No button group ties the tags together; render decides from the query which ones are
// checked.
QPushButton* tag(QWidget* parent, const QString& key)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("queryTag", true);
    return button;
}

// setParent hands the buttons, created as children of the row, over to the holder, so hiding or
// deleting the holder takes them along.
QWidget* flowOf(QWidget* parent, const QList<QPushButton*>& tags)
{
    auto* holder = new QWidget(parent);
    auto* flow = new FlowLayout(holder, 8, 8);
    for (QPushButton* t : tags) {
        t->setParent(holder);
        flow->addWidget(t);
    }
    return holder;
}

// The default target picker: the targets area's picker.
void pickTargetInPopup(QWidget* anchor, const QList<TargetChoice>& targets, const std::optional<QString>& current,
    std::function<void(QString)> picked)
{
    openDeviceView(deviceviews::targetPicker, TargetPickerArg {anchor, targets, current, std::move(picked)});
}

// A time of day (hours and minutes) in a small dialog.
void pickTimeOfDay(QWidget* anchor, const QTime& initial, std::function<void(QTime)> picked)
{
    auto* dialog = new KitDialog(AppL10n::current().selectTimeOfDay(), anchor->window());
    auto* body = new QWidget(dialog);
    auto* row = new QHBoxLayout(body);
    auto* hour = new QSpinBox(body);
    hour->setRange(0, 23);
    // Wrapping lets the arrows run past the ends: one step up from 23 gives 0. The minute box
    // wraps from 59 to 0 in the same way, without carrying into the hour.
    hour->setWrapping(true);
    hour->setValue(initial.hour());
    auto* minute = new QSpinBox(body);
    minute->setRange(0, 59);
    minute->setWrapping(true);
    minute->setValue(initial.minute());
    row->addStretch();
    row->addWidget(hour);
    row->addWidget(new QLabel(KitResources::texts().hour, body));
    row->addWidget(minute);
    row->addWidget(new QLabel(KitResources::texts().minute, body));
    row->addStretch();
    dialog->setBody(body);
    QPointer<KitDialog> guard(dialog);
    // The time is read before accept, because accept closes the dialog and WA_DeleteOnClose then
    // disposes of it together with the spin boxes. Seconds are left at zero, so 14 and 30 give
    // 14:30:00.
    dialog->addCancelConfirm([guard, hour, minute, picked] {
        const QTime time(hour->value(), minute->value());
        if (guard) {
            guard->accept();
        }
        picked(time);
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open returns at once, so the chosen time reaches the caller through `picked` and not as a
    // result of this function.
    dialog->open();
}

// Chains two pickers: the day picker's callback opens the time dialog, and the time dialog's
// callback reports both parts together. The anchor may be destroyed while the day picker is open,
// so it is held in a QPointer and the chain ends quietly if it is gone.
void pickDayThenTime(QWidget* anchor, const QDateTime& initial, const QDate& first, const QDate& last,
    std::function<void(QDate, QTime)> picked)
{
    QPointer<QWidget> guard(anchor);
    KitDateTimePicker::pick(anchor, initial, first, last, false, [guard, initial, picked](const QDateTime& day) {
        if (!guard) {
            return;
        }
        // The day picker contributes the date alone; the time boxes start from the time of
        // `initial`, so changing just the day keeps the hour and minute on offer.
        pickTimeOfDay(guard, initial.time(), [date = day.date(), picked](QTime time) { picked(date, time); });
    });
}

} // namespace

// The stored query starts as the initial one for the current time, so render has something to show
// before the first setQuery.
ChartQueryRow::ChartQueryRow(QString deviceId, QWidget* parent, ChartQueryRowModel model)
    : QWidget(parent)
    , m_deviceId(std::move(deviceId))
    , m_model(std::move(model))
    , m_query(ChartQueryData1::initial(QDateTime::currentDateTime()))
    , m_targetPicker(pickTargetInPopup)
    , m_timePicker(pickDayThenTime)
{
    // Must come first: render and the style callback below dereference widget pointers that have
    // no value until build has run.
    build();
    AppLocalizer::bind(this, [this] { render(); });
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        // The arguments fill the places in order: %1 border, %2 background, %3 text, %4 the
        // checked tag's fill and border, %5 the checked tag's text.
        setStyleSheet(
            QStringLiteral("QPushButton[queryTag=\"true\"]{border:1px solid %1;border-radius:13px;padding:4px 12px;"
                           "background:%2;color:%3;}"
                           "QPushButton[queryTag=\"true\"]:checked{background:%4;border-color:%4;color:%5;}"
                           "QPushButton[queryField=\"true\"]{border:1px solid %1;border-radius:6px;padding:6px 10px;"
                           "text-align:left;background:%2;color:%3;}")
                .arg(s.divider.name(), s.surface.name(), s.text.name(), s.brand.name(),
                    kitColor(KitColor::onAccent).name()));
        m_target->setIcon(kitIcon(KitIcon::chevronRight, kitColor(KitColor::mutedText), 16));
    });
    // render has to run on a style change too, because it writes the target button's text colour
    // as a fixed value into that button's own style sheet.
    connect(&KitResources::instance(), &KitResources::styleChanged, this, [this] { render(); });
}

// Runs once, from the constructor. The order of creation is the order on screen, and each tag list
// is filled in the order of its option list, which render relies on when it matches them by index.
void ChartQueryRow::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);

    // Puts a label and a control side by side, stores the label through the reference and returns
    // the row widget, so that a caller can later hide label and control as one.
    const auto labelledRow = [this, column](QLabel*& label, QWidget* control) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        label = sectionLabel(row);
        layout->addWidget(label);
        layout->addWidget(control, 1);
        column->addWidget(row);
        return row;
    };

    m_type = new QComboBox(this);
    labelledRow(m_typeLabel, m_type);
    // activated reports a choice made by the user and not one set by code, so filling the box in
    // render does not come back as an edit. The enum value travels as the item's data, which keeps
    // it independent of the item's position.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        apply(m_model.pickChartType(m_query, static_cast<MeasurementType>(m_type->itemData(index).toInt())));
    });

    m_group = new QComboBox(this);
    m_groupRow = labelledRow(m_groupLabel, m_group);
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        apply(m_model.pickMetricGroup(m_query, static_cast<MeasurementMetricGroup>(m_group->itemData(index).toInt())));
    });

    m_target = new QPushButton(this);
    m_target->setObjectName(QStringLiteral("selectTarget"));
    m_target->setProperty("queryField", true);
    m_target->setCursor(Qt::PointingHandCursor);
    m_target->setLayoutDirection(Qt::RightToLeft); // chevron at the right
    m_targetRow = labelledRow(m_targetLabel, m_target);
    connect(m_target, &QPushButton::clicked, this, [this] {
        QPointer<ChartQueryRow> guard(this);
        // The picker may answer much later. The callback therefore works on the query the row
        // holds at that moment, not on the one from the click, and edits made in between are kept.
        m_targetPicker(this, m_targets, m_query.targetId, [guard](const QString& id) {
            if (guard) {
                guard->apply(guard->m_model.pickTarget(guard->m_query, id));
            }
        });
    });

    m_realtimeLabel = sectionLabel(this);
    column->addWidget(m_realtimeLabel);
    for (const TimeOption& option : getRealTimeOptions()) {
        // Each live option must have a duration, as it is dereferenced unchecked. The name carries
        // the seconds: a 10 minute option gives "realtime_600".
        QPushButton* t = tag(this, QStringLiteral("realtime_") + QString::number(option.duration->count()));
        // The size is taken before the append below, so i is this tag's own index: 0 for the
        // first, 1 for the second. The option is looked up again on each click by that index.
        connect(t, &QPushButton::clicked, this,
            [this, i = m_realtimeTags.size()] { apply(m_model.pickRealtime(m_query, getRealTimeOptions().at(i))); });
        m_realtimeTags.append(t);
    }
    column->addWidget(flowOf(this, m_realtimeTags));

    m_historyLabel = sectionLabel(this);
    column->addWidget(m_historyLabel);
    for (const TimeOption& option : getHistoryTimeOptions()) {
        // The option without a duration is the custom range, which has no number of seconds to put
        // in its name.
        QPushButton* t = tag(this,
            option.duration ? QStringLiteral("history_") + QString::number(option.duration->count())
                            : QStringLiteral("history_custom"));
        connect(t, &QPushButton::clicked, this, [this, i = m_historyTags.size()] {
            const QList<TimeOption> options = getHistoryTimeOptions();
            const ChartQueryEdit edit = m_model.pickHistory(m_query, options.at(i));
            apply(edit);
        });
        m_historyTags.append(t);
    }
    column->addWidget(flowOf(this, m_historyTags));

    // Both time fields sit in one widget, so render can show or hide them together.
    m_timeRow = new QWidget(this);
    auto* times = new QHBoxLayout(m_timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    m_start = new QPushButton(m_timeRow);
    m_end = new QPushButton(m_timeRow);
    for (QPushButton* field : {m_start, m_end}) {
        field->setProperty("queryField", true);
        field->setCursor(Qt::PointingHandCursor);
        times->addWidget(field, 1);
    }
    m_start->setObjectName(QStringLiteral("startTime"));
    m_end->setObjectName(QStringLiteral("endTime"));
    column->addWidget(m_timeRow);
    connect(m_start, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(m_end, &QPushButton::clicked, this, [this] { pickTime(false); });

    m_aggregationLabel = sectionLabel(this, true);
    column->addWidget(m_aggregationLabel);
    m_filterLabel = sectionLabel(this);
    column->addWidget(m_filterLabel);
    for (FilterMethod filter : allFilterMethods()) {
        QPushButton* t = tag(this, QStringLiteral("filter_") + filterName(filter));
        connect(t, &QPushButton::clicked, this, [this, filter] { apply(m_model.pickFilter(m_query, filter)); });
        m_filterTags.append(t);
    }
    column->addWidget(flowOf(this, m_filterTags));

    m_intervalRow = new QWidget(this);
    auto* intervals = new QVBoxLayout(m_intervalRow);
    intervals->setContentsMargins(0, 0, 0, 0);
    m_intervalLabel = sectionLabel(m_intervalRow);
    intervals->addWidget(m_intervalLabel);
    for (const IntervalOption& option : getIntervalOptions()) {
        QPushButton* t = tag(this, QStringLiteral("interval_") + QString::number(option.milliseconds));
        connect(t, &QPushButton::clicked, this,
            [this, ms = option.milliseconds] { apply(m_model.pickInterval(m_query, ms)); });
        m_intervalTags.append(t);
    }
    // The tags move into m_intervalRow here, so hiding that row hides the label and its tags at
    // once.
    intervals->addWidget(flowOf(m_intervalRow, m_intervalTags));
    column->addWidget(m_intervalRow);

    m_maxData = new QLineEdit(this);
    m_maxData->setObjectName(QStringLiteral("maxDataCount"));
    m_maxData->setFixedWidth(200);
    // This is a hint for input methods such as on-screen keyboards and does not filter what a
    // hardware keyboard types, so the text goes to the model as typed.
    m_maxData->setInputMethodHints(Qt::ImhDigitsOnly);
    m_maxData->installEventFilter(this);
    auto* maxRow = new QWidget(this);
    auto* maxLayout = new QHBoxLayout(maxRow);
    maxLayout->setContentsMargins(0, 0, 0, 0);
    m_maxDataLabel = sectionLabel(maxRow);
    maxLayout->addWidget(m_maxDataLabel);
    maxLayout->addWidget(m_maxData);
    maxLayout->addStretch(1);
    column->addWidget(maxRow);
    // textEdited fires for typing and not for setText, so writing the amount in render or
    // eventFilter does not cause another edit.
    connect(m_maxData, &QLineEdit::textEdited, this,
        [this](const QString& text) { apply(m_model.editMaxDataCount(m_query, text)); });
}

bool ChartQueryRow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field shows the query's amount again (a rejected text is dropped).
    if (watched == m_maxData && event->type() == QEvent::FocusOut) {
        m_maxData->setText(QString::number(m_query.maxDataCount));
    }
    // The event is passed on and not swallowed, since the field still has to handle its own loss
    // of focus.
    return QWidget::eventFilter(watched, event);
}

// Entry point for the holder's query. It emits nothing, so an echoed change cannot run in a
// circle, and an equal query skips the rebuild of the boxes.
void ChartQueryRow::setQuery(const ChartQueryData1& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    render();
}

// Toast and query are independent: an edit may carry a message, a new query, both or neither.
// Without a query nothing is emitted.
void ChartQueryRow::apply(const ChartQueryEdit& edit)
{
    if (!edit.toast.isEmpty()) {
        KitToast::show(this, edit.toast);
    }
    if (edit.query) {
        emit updateChartQuery(*edit.query, m_deviceId);
    }
}

// Serves both fields: `start` selects the time the picker opens with and, once it answers, whether
// pickStart or pickEnd applies the result.
void ChartQueryRow::pickTime(bool start)
{
    QPointer<ChartQueryRow> guard(this);
    const QDateTime initial = start ? m_query.startTime : m_query.endTime;
    m_timePicker(this, initial, ChartQueryRowModel::earliestPickableDate(), m_model.latestPickableDate(),
        [guard, start](const QDate& day, const QTime& time) {
            if (!guard) {
                return;
            }
            guard->apply(start ? guard->m_model.pickStart(guard->m_query, day, time)
                               : guard->m_model.pickEnd(guard->m_query, day, time));
        });
}

// Brings every control in line with m_query. It also serves as the language callback, so all texts
// are set again each time.
void ChartQueryRow::render()
{
    const AppL10n& t = AppL10n::current();
    const ChartQueryData1& q = m_query;

    m_typeLabel->setText(t.chartTypeLabel());
    {
        // clear, addItem and setCurrentIndex all move the current index; the blocker keeps those
        // steps from being signalled as changes.
        const QSignalBlocker block(m_type);
        m_type->clear();
        for (const DataTypeItem& item : getDataTypeList()) {
            m_type->addItem(item.label, static_cast<int>(item.type));
        }
        m_type->setCurrentIndex(m_type->findData(static_cast<int>(q.chartType)));
    }

    m_groupRow->setVisible(ChartQueryRowModel::showsMetricGroup(q));
    m_groupLabel->setText(t.chartCategoryLabel());
    {
        const QSignalBlocker block(m_group);
        m_group->clear();
        // The groups depend on the chart type, so the box is refilled on each render and not just
        // when the language changes.
        for (const MetricGroupItem& item : getMetricGroupList(q.chartType)) {
            m_group->addItem(item.label, static_cast<int>(item.group));
        }
        if (const auto shown = ChartQueryRowModel::shownMetricGroup(q)) {
            m_group->setCurrentIndex(m_group->findData(static_cast<int>(*shown)));
        }
    }

    m_targetRow->setVisible(ChartQueryRowModel::showsTargetBox(q));
    m_targetLabel->setText(t.selectTarget());
    m_target->setText(q.targetId ? *q.targetId : t.pleaseSelectTarget());
    // This sheet sets just the colour; border and padding still come from the row's queryField
    // rule. A chosen id gets the field colour and the prompt the paler hint colour.
    m_target->setStyleSheet(
        QStringLiteral("color:%1;").arg(kitColor(q.targetId ? KitColor::fieldText : KitColor::hintText).name()));

    m_realtimeLabel->setText(t.realtimeData());
    const QList<TimeOption> live = getRealTimeOptions();
    // Tag i belongs to option i because build walked the same list. The option functions must keep
    // their length and order from call to call; at() does not accept an index past the end.
    for (qsizetype i = 0; i < live.size(); ++i) {
        m_realtimeTags.at(i)->setText(live.at(i).label);
        m_realtimeTags.at(i)->setChecked(ChartQueryRowModel::isRealtimeTagSelected(q, live.at(i)));
    }
    m_historyLabel->setText(t.historicalData());
    const QList<TimeOption> history = getHistoryTimeOptions();
    for (qsizetype i = 0; i < history.size(); ++i) {
        m_historyTags.at(i)->setText(history.at(i).label);
        m_historyTags.at(i)->setChecked(ChartQueryRowModel::isHistoryTagSelected(q, history.at(i)));
    }

    m_timeRow->setVisible(ChartQueryRowModel::showsTimeFields(q));
    m_start->setText(t.startTime() + QStringLiteral("\n") + ChartQueryRowModel::timeFieldText(q.startTime));
    m_end->setText(t.endTime() + QStringLiteral("\n") + ChartQueryRowModel::timeFieldText(q.endTime));

    m_aggregationLabel->setText(t.dataAggregation());
    m_filterLabel->setText(t.filterMethodLabel());
    const QList<FilterMethod> filters = allFilterMethods();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        m_filterTags.at(i)->setText(filterLabel(filters.at(i)));
        m_filterTags.at(i)->setChecked(filters.at(i) == q.filterMethod);
    }
    m_intervalRow->setVisible(ChartQueryRowModel::showsIntervals(q));
    m_intervalLabel->setText(t.intervalTime());
    const QList<IntervalOption> intervals = getIntervalOptions();
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        m_intervalTags.at(i)->setText(intervals.at(i).label);
        // Checked by exact match, so a group time that is not among the options leaves all
        // interval tags unchecked.
        m_intervalTags.at(i)->setChecked(intervals.at(i).milliseconds == q.groupTime);
    }

    m_maxDataLabel->setText(t.maxDataAmount());
    m_maxData->setPlaceholderText(t.maxDataAmountHint());
    // While the operator types, the field keeps the typed text.
    if (!m_maxData->hasFocus()) {
        m_maxData->setText(QString::number(q.maxDataCount));
    }
}
