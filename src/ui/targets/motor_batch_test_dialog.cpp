/*
 * Lets the operator pick targets and starts a batch test on them, for two device families that
 * share one dialog class. The filters, the ticked ids and the "all" flag are the shared state: the
 * setters change it, then call render() for boxes, counts and button and renderRows() for the
 * list. Rows come from the targets handed in at opening, while the path and point choices follow
 * the live target state. test() either passes the ids to a callback and closes, or asks a question
 * whose reply reaches answer(), which starts the controller.
 */
#include "ui/targets/motor_batch_test_dialog.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_tag.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "state/target_bloc.h"
#include "ui/targets/logic/motor_batch_test_controller.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

// The family alone decides between the two variants; the default family in Config is the
// single-camera one, so a config that sets nothing counts as J3.
bool isJ4(const MotorBatchDebugDialog::Config& c)
{
    return c.family == TargetManagerFamily::motorisedTwoCameras;
}

// Refills a box without emitting signals and restores the current choice. With options 3 and 5 and
// current 5 the index is 2, because the hint takes row 0; a current value that is no longer
// offered gives -1 and falls back to the hint.
void fillChoices(QComboBox* box, const QString& hint, const QString& prefix, const QList<std::int64_t>& options,
    std::optional<std::int64_t> current)
{
    const QSignalBlocker block(box);
    box->clear();
    // The hint is added without data, which is how the activated handlers tell it from a real id.
    box->addItem(hint);
    for (std::int64_t id : options)
        box->addItem(prefix + QString::number(id), QVariant::fromValue<qlonglong>(id));
    // Ids are stored and searched as the same qlonglong variant type, so the lookup compares like
    // with like.
    const int index = current ? box->findData(QVariant::fromValue<qlonglong>(*current)) : -1;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// A task that is already finished. answer() is a plain function returning a task, not a coroutine,
// so it needs this value for the branch that does nothing.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

MotorBatchDebugDialog::MotorBatchDebugDialog(QWidget* page, DeviceScope scope, Config config)
    : QDialog(page)
    , m_page(page)
    , m_scope(std::move(scope))
    , m_config(std::move(config))
    , m_filters(m_config.filters)
{
    // A refused move shows on the page: the dialog has closed by then.
    m_controller = new MotorBatchTestController(
        m_scope, m_config.motorIds, m_config.timings,
        [page = m_page] {
            // The page is held by a QPointer copy, because this callback may run after the dialog
            // and even the page are gone.
            if (page)
                KitToast::show(page, l10n().motorTestFailed(), KitToast::Kind::failure);
        },
        this);
    connect(m_controller, &MotorBatchTestController::closeWanted, this, &MotorBatchDebugDialog::dismiss);
    connect(m_controller, &MotorBatchTestController::testFailed, this,
        [this] { KitToast::show(this, l10n().motorTestFailed(), KitToast::Kind::failure); });
    connect(m_controller, &MotorBatchTestController::pointNotInitialized, this,
        [this] { KitToast::show(this, l10n().motorTestPointNotInitialized(), KitToast::Kind::info, 3000); });
    setObjectName(QStringLiteral("MotorBatchDebugDialog"));
    // Closing also deletes the dialog, so a pointer returned by open() must not be kept without a
    // QPointer, and code that runs after dismiss() must not rely on members.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const bool j4 = isJ4(m_config);
    // J4 lists its targets unfiltered, so filters passed in the config are dropped and both boxes
    // start on their hints.
    if (j4)
        m_filters = {};
    // The dialog takes a share of the page's window up to a fixed cap. In a 400 by 600 window J3
    // gets 380 by 570; with the 800 by 800 fallback it gets 480 by 720, since 760 exceeds both
    // caps.
    const QSize window = page && page->window() ? page->window()->size() : QSize(800, 800);
    if (j4)
        resize(std::min(int(0.9 * window.width()), 520), std::min(int(0.8 * window.height()), 600));
    else
        resize(std::min(int(0.95 * window.width()), 480), std::min(int(0.95 * window.height()), 720));

    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(this);
    QFont bold = title->font();
    bold.setBold(true);
    bold = kit::scaledFont(bold, 1.2);
    title->setFont(bold);
    auto* subtitle = new QLabel(this);
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // Stays null for J4, which has no close button in its header; the translation callback below
    // tests it for that reason, as it does the cruise title.
    QToolButton* close = nullptr;
    if (!j4) {
        close = new QToolButton(this);
        close->setObjectName(QStringLiteral("close"));
        close->setAutoRaise(true);
        header->addWidget(close, 0, Qt::AlignTop);
        connect(close, &QToolButton::clicked, this, &MotorBatchDebugDialog::dismiss);
    }
    column->addLayout(header);

    QWidget* cruiseHost = j4 ? static_cast<QWidget*>(new QWidget(this)) : new KitCard(this);
    // The downcast is valid because the same j4 flag chose the KitCard one line earlier; both
    // conditions have to change together.
    auto* cruiseColumn = j4 ? new QVBoxLayout(cruiseHost) : static_cast<KitCard*>(cruiseHost)->body();
    QLabel* cruiseTitle = nullptr;
    if (!j4) {
        cruiseTitle = new QLabel(cruiseHost);
        cruiseColumn->addWidget(cruiseTitle);
    }
    auto* form = new QFormLayout;
    auto* pathLabel = new QLabel(cruiseHost);
    auto* pointLabel = new QLabel(cruiseHost);
    m_pathBox = new QComboBox(cruiseHost);
    m_pathBox->setObjectName(QStringLiteral("pathBox"));
    m_pointBox = new QComboBox(cruiseHost);
    m_pointBox->setObjectName(QStringLiteral("pointBox"));
    form->addRow(pathLabel, m_pathBox);
    form->addRow(pointLabel, m_pointBox);
    cruiseColumn->addLayout(form);
    column->addWidget(cruiseHost);
    // Reacts to activated, which Qt emits for a choice by the user and not for setCurrentIndex(),
    // so refilling in render() does not come back here. The hint row has no data and leaves the
    // filters as they are.
    connect(m_pathBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pathBox->itemData(index);
        if (data.isValid())
            choosePath(data.toLongLong());
    });
    connect(m_pointBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pointBox->itemData(index);
        if (data.isValid())
            choosePoint(data.toLongLong());
    });

    auto* selectionRow = new QHBoxLayout;
    m_allBox = new QCheckBox(this);
    m_allBox->setObjectName(QStringLiteral("all"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    selectionRow->addWidget(m_allBox);
    selectionRow->addStretch(1);
    selectionRow->addWidget(m_count);
    column->addLayout(selectionRow);
    // Uses clicked instead of toggled, so the setChecked() in render() cannot start another
    // setAll().
    connect(m_allBox, &QCheckBox::clicked, this, [this](bool on) { setAll(on); });

    auto* scroll = kitScrollArea(nullptr, this);
    auto* rowsHost = new QWidget(scroll);
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(j4 ? 0 : 6);
    scroll->setWidget(rowsHost);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    auto* cancel = new KitButton(j4 ? KitButton::Kind::text : KitButton::Kind::light, {}, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    m_test = new KitButton(KitButton::Kind::primary, {}, this);
    m_test->setObjectName(QStringLiteral("test"));
    footer->addWidget(cancel, 1);
    footer->addWidget(m_test, 1);
    column->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &MotorBatchDebugDialog::dismiss);
    connect(m_test, &QPushButton::clicked, this, &MotorBatchDebugDialog::test);

    // Live changes refresh the choices and counts only. The rows are left alone because they are
    // built from the list in m_config, which does not follow the bloc.
    if (m_scope.targets)
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { render(); });
    // The callback touches the boxes, the count, the row layout and the test button, so it has to
    // be bound after they are created. The constructor fills choices and rows through this
    // callback and not by a call of its own.
    AppLocalizer::bind(this, [this, title, subtitle, close, cruiseTitle, pathLabel, pointLabel, cancel] {
        const AppL10n& t = l10n();
        title->setText(t.motorTestTitle());
        subtitle->setText(t.motorTestSubtitle());
        if (close)
            close->setIcon(kitIcon(KitIcon::close, palette().text().color(), 20));
        if (cruiseTitle)
            cruiseTitle->setText(t.motorTestCruiseSettings());
        pathLabel->setText(t.motorTestPathLabel());
        pointLabel->setText(t.motorTestPointLabel());
        m_allBox->setText(t.motorTestAll());
        cancel->setText(t.motorTestCancel());
        render();
        renderRows();
    });
}

MotorBatchDebugDialog* MotorBatchDebugDialog::open(QWidget* page, const DeviceScope& scope, Config config)
{
    auto* dialog = new MotorBatchDebugDialog(page, scope, std::move(config));
    // The qualified name is needed: the static open() of this class hides QDialog::open(). The
    // call shows the dialog and returns at once, without waiting for it to close.
    dialog->QDialog::open();
    return dialog;
}

// Without a path the whole list is returned, even if a point is set, because a point has a meaning
// only within its path. The order of the config's targets is kept.
QList<Target> MotorBatchDebugDialog::filteredTargets() const
{
    if (isJ4(m_config) || !m_filters.path)
        return m_config.targets;
    QList<Target> out;
    for (const Target& t : m_config.targets)
        if (motortargets::passesCruiseFilter(t, m_filters.path, m_filters.point))
            out.append(t);
    return out;
}

void MotorBatchDebugDialog::choosePath(std::optional<std::int64_t> path)
{
    m_filters.path = path;
    // A point belongs to one path, so a new path drops the old point.
    m_filters.point.reset();
    // For J3 the list is about to change, and ticks on targets that are no longer listed would
    // still be counted and tested. The J4 list does not depend on the filters, so its ticks stay.
    if (!isJ4(m_config)) {
        m_selection.clear();
        m_all = false;
    }
    render();
    renderRows();
}

void MotorBatchDebugDialog::choosePoint(std::optional<std::int64_t> point)
{
    m_filters.point = point;
    if (!isJ4(m_config)) {
        m_selection.clear();
        m_all = false;
    }
    render();
    renderRows();
}

// Keeps the ids in ticking order and without duplicates. An id that is ticked again after being
// cleared moves to the end.
void MotorBatchDebugDialog::setRow(const QString& targetId, bool on)
{
    if (on && !m_selection.contains(targetId))
        m_selection.append(targetId);
    if (!on)
        m_selection.removeAll(targetId);
    // Comparing sizes is enough while the selection is a subset of the listed targets: with 3
    // listed, the third tick gives 3 == 3 and sets the "all" box. The clearing in choosePath() and
    // choosePoint() keeps that true for J3.
    m_all = m_selection.size() == filteredTargets().size();
    render();
    renderRows();
}

void MotorBatchDebugDialog::setAll(bool on)
{
    m_all = on;
    // Starting from empty replaces any earlier ticking order with the list order and avoids
    // duplicates.
    m_selection.clear();
    if (on)
        for (const Target& t : filteredTargets())
            m_selection.append(t.targetId);
    render();
    renderRows();
}

// Brings everything except the rows in line with the state. It can run at any time after
// construction, as it changes neither filters nor selection.
void MotorBatchDebugDialog::render()
{
    const QList<Target> live = m_scope.targets ? m_scope.targets->state().targets : QList<Target> {};
    const bool j4 = isJ4(m_config);
    fillChoices(m_pathBox, l10n().motorTestSelectPath(), l10n().motorTestPathPrefix(), motortargets::pathChoices(live),
        m_filters.path);
    // Without a path there are no points to offer, so the box shows just its hint.
    fillChoices(m_pointBox, l10n().motorTestSelectPoint(), l10n().motorTestPointPrefix(),
        m_filters.path ? motortargets::pointChoices(live, *m_filters.path, !j4) : QList<std::int64_t> {},
        m_filters.point);
    {
        const QSignalBlocker block(m_allBox);
        m_allBox->setChecked(m_all);
    }
    // The count reads as ticked over listed, for example 2/5 with two of five listed targets
    // ticked.
    m_count->setText(l10n().motorTestSelected() + QStringLiteral(": ") + QString::number(m_selection.size())
        + QLatin1Char('/') + QString::number(filteredTargets().size()));
    m_test->setText(
        l10n().motorTestTest() + QStringLiteral(" (") + QString::number(m_selection.size()) + QLatin1Char(')'));
    // J4 needs at least one tick. J3 leaves the decision to canStartJ3Test(), which sees the
    // number of ticks together with path and point. test() relies on this enabled state.
    m_test->setEnabled(j4 ? !m_selection.isEmpty()
                          : motortargets::canStartJ3Test(int(m_selection.size()), m_filters.path, m_filters.point));
}

void MotorBatchDebugDialog::renderRows()
{
    // Empties the layout, dividers and the final stretch included. Deleting a layout item does not
    // delete its widget, so widgets go separately, and by deleteLater(): the click that led here
    // may come from a check box in one of these rows. Hiding them first keeps old rows from
    // showing until then.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool j4 = isJ4(m_config);
    for (const Target& t : filteredTargets()) {
        auto* row = new QFrame(m_rows->parentWidget());
        // The style sheet below selects the row by this name. Without it the background would also
        // reach the labels inside, since QLabel is a QFrame too.
        row->setObjectName(QStringLiteral("row_") + t.targetId);
        const bool selected = m_selection.contains(t.targetId);
        if (selected && !j4)
            row->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                                   .arg(row->objectName(), KitResources::style().brand.lighter(185).name()));
        if (j4)
            row->setFrameShape(QFrame::NoFrame);
        auto* line = new QHBoxLayout(row);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("rowBox"));
        box->setChecked(selected);
        // The id is captured by value, so the handler does not depend on the loop's target.
        connect(box, &QCheckBox::clicked, this, [this, id = t.targetId](bool on) { setRow(id, on); });
        line->addWidget(box);
        auto* texts = new QVBoxLayout;
        // Marks a J3 target that is listed although its own point differs from the chosen one, or
        // is unset. With point 4 chosen, a target on point 3 shows a leading apostrophe; the
        // selection still uses the bare id.
        const bool transition = !j4 && m_filters.point && t.cruisingPoint != m_filters.point;
        auto* id = new QLabel((transition ? QStringLiteral("'") : QString()) + t.targetId, row);
        id->setObjectName(QStringLiteral("rowId"));
        texts->addWidget(id);
        texts->addWidget(
            new QLabel(j4 ? QStringLiteral("CAM: ") + QString::number(t.cameraId)
                          : l10n().motorTestVisionSensor() + QStringLiteral(": ") + QString::number(t.cameraId),
                row));
        line->addLayout(texts, 1);
        auto* chip = t.refPoint ? new KitStatusChip(KitStatusChip::Icon::check, l10n().motorTestInitialized(),
                         kitColor(KitColor::chipInitialized), false, {}, row)
                                : new KitStatusChip(KitStatusChip::Icon::warning, l10n().motorTestNotInited(),
                                    kitColor(KitColor::chipNotInitialized), false, {}, row);
        line->addWidget(chip);
        m_rows->addWidget(row);
        if (j4) {
            auto* divider = new QFrame(m_rows->parentWidget());
            divider->setFrameShape(QFrame::HLine);
            m_rows->addWidget(divider);
        }
    }
    // Takes up the spare height so that a short list stays at the top.
    m_rows->addStretch(1);
}

void MotorBatchDebugDialog::test()
{
    // A direct call obeys the same rule as the button, so an incomplete J3 choice cannot get
    // through here.
    if (!m_test->isEnabled())
        return;
    if (isJ4(m_config)) {
        // Ids and action are copied before dismiss(), which closes a dialog that deletes itself;
        // the action then runs without touching any member.
        const QStringList ids = m_selection;
        auto action = m_config.testAction;
        dismiss();
        if (action)
            action(ids);
        return;
    }
    // The reply arrives later, when the dialog may already be gone, so it goes through a QPointer.
    QPointer<MotorBatchDebugDialog> self(this);
    auto onAnswer = [self](Answer a) {
        if (self)
            self->answer(a);
    };
    if (ask) {
        ask(onAnswer);
        return;
    }
    auto* question = new KitDialog(l10n().motorTestTest(), this);
    question->setObjectName(QStringLiteral("testQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setMessage(l10n().motorTestQuestion());
    // Cancelling just closes the question: no answer is passed on, and the batch dialog stays open
    // with its selection.
    question->addButton(int(KitButton::Kind::light), l10n().motorTestCancel(), [question] { question->close(); });
    question->addButton(int(KitButton::Kind::light), l10n().motorTestDebugDirectly(), [question, onAnswer] {
        question->close();
        onAnswer(Answer::debugDirectly);
    });
    question->addButton(int(KitButton::Kind::primary), l10n().motorTestDebugAfterMoving(), [question, onAnswer] {
        question->close();
        onAnswer(Answer::debugAfterMoving);
    });
    question->open();
}

QCoro::Task<> MotorBatchDebugDialog::answer(Answer answer)
{
    if (answer == Answer::cancel)
        return nothing();
    // In the device page's call scope: after a move the dialog closes and the test
    // follows on the device page.
    const QList<Target> listed = filteredTargets();
    // The listed targets are taken when the answer arrives, not when the question opened. A direct
    // test needs the point alone, while a test after a move gets the full filters, path included.
    return m_scope.pageCalls().run([&] {
        return answer == Answer::debugDirectly ? m_controller->testDirectly(listed, m_selection, m_filters.point)
                                               : m_controller->testAfterMoving(listed, m_selection, m_filters);
    });
}

// The one way out for the close button, the cancel button, the J4 test and the controller's
// closeWanted signal.
void MotorBatchDebugDialog::dismiss()
{
    close();
}

// Leaves the family at its default, which is what makes this the J3 dialog, and sets no test
// action because J3 tests through the controller.
MotorBatchDebugDialog* showJ3BatchDebugDialog(QWidget* page, const DeviceScope& scope, QList<Target> targets,
    QList<int> motorIds, CruiseSelectionValue filters, CruiseTimings timings)
{
    MotorBatchDebugDialog::Config c;
    c.targets = std::move(targets);
    c.motorIds = std::move(motorIds);
    c.filters = filters;
    c.timings = timings;
    return MotorBatchDebugDialog::open(page, scope, std::move(c));
}

// Motors, filters and timings keep their defaults, since the J4 test is carried out by the given
// action and not by the dialog's controller.
MotorBatchDebugDialog* showJ4BatchDebugDialog(
    QWidget* page, const DeviceScope& scope, QList<Target> targets, std::function<void(QStringList)> testAction)
{
    MotorBatchDebugDialog::Config c;
    c.family = TargetManagerFamily::motorisedTwoCameras;
    c.targets = std::move(targets);
    c.testAction = std::move(testAction);
    return MotorBatchDebugDialog::open(page, scope, std::move(c));
}
