/*
 * Builds the frame in which a record job is set up and followed. A stack holds the settings at
 * index 0 and the progress panel at index 1, and showJob chooses between them whenever the derived
 * page passes on a new state. The frame starts and stops no job: derived pages connect the start
 * and stop buttons, and only the background button is connected here, to close the page.
 */
#include "ui/measurement/record_job_page.h"

#include "kit/kit_button.h"
#include "kit/kit_layout.h"
#include "kit/kit_scroll.h"
#include "model/target.h"
#include "state/target_bloc.h"
#include "ui/measurement/record_selectors.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// A snapshot: the page calls it once while it is built, so targets added later do not appear in
// its selector. Without a target list in the scope the result is empty.
QStringList heldTargetIds(const DeviceScope& scope)
{
    QStringList ids;
    if (scope.targets) {
        for (const Target& t : scope.targets->state().targets) {
            ids.append(t.targetId);
        }
    }
    return ids;
}

// Widgets created without a parent get one when the layouts and the stack below take them in. The
// clock function copies scope.config because `scope` is only a reference; MeasurementSync moves
// from the object behind it right after this constructor.
RecordJobPage::RecordJobPage(const DeviceScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_title(kit::sectionTitle(nullptr))
    , m_doneTag(new KitTag())
    , m_errorTag(new KitTag())
    , m_stack(new QStackedWidget())
    , m_form(nullptr)
    , m_targets(new TargetSelector(heldTargetIds(scope)))
    , m_dates(new DateRangeSelector([config = scope.config] { return config ? config->nowMs() : 0; }))
    , m_action(new KitButton(KitButton::Kind::primary))
    , m_progressPanel(new ProgressPanel())
{
    // The page scrolls when the panel holding it is lower than its content.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    kitSetUpScrollArea(m_scroll, {.horizontal = Qt::ScrollBarAlwaysOff});
    outer->addWidget(m_scroll);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("pageContent"));
    m_scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    m_title->setFont(titleFont);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_doneTag->setObjectName(QStringLiteral("doneTag"));
    m_errorTag->setObjectName(QStringLiteral("errorTag"));
    column->addWidget(m_doneTag);
    column->addWidget(m_errorTag);
    column->addSpacing(10);
    column->addWidget(m_stack);

    auto* settings = new QWidget();
    m_form = new QVBoxLayout(settings);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(20);
    m_form->addWidget(m_targets);
    m_form->addWidget(m_dates);
    m_action->setObjectName(QStringLiteral("startJob"));
    m_action->setMinimumHeight(44);
    m_form->addWidget(m_action);
    m_form->addStretch(1);
    // The order of these two calls fixes the indexes 0 and 1 that showsProgress and showJob rely
    // on.
    m_stack->addWidget(settings);
    m_stack->addWidget(m_progressPanel);
    // Sends no command to the job, which is why it goes on after the page has closed.
    connect(m_progressPanel->backgroundButton(), &QPushButton::clicked, this, [this] { closePage(); });
}

void RecordJobPage::addSettingsSection(QWidget* section)
{
    // Inserting at the button's index pushes the button down: with targets at 0, dates at 1 and
    // the button at 2, the first section lands at 2 and the next one at 3. Sections therefore
    // appear in the order they are added.
    m_form->insertWidget(m_form->indexOf(m_action), section);
}

void RecordJobPage::setTitle(const QString& title)
{
    m_title->setText(title);
}

bool RecordJobPage::showsProgress() const
{
    return m_stack->currentIndex() == 1;
}

void RecordJobPage::closePage()
{
    closeHolder(this);
}

// Asks the content widget, since a scroll area limits its own size hint and would report less than
// a tall page needs.
QSize RecordJobPage::sizeHint() const
{
    // As wide as the panel allows (450), as high as the content.
    const QSize content = m_scroll->widget()->sizeHint();
    // 450 is the lower bound here: content 380 wide still asks for 450, while content 520 wide
    // asks for 520.
    return {std::max(450, content.width()), content.height()};
}

void RecordJobPage::showJob(
    const ProgressTags& tags, const QString& doneText, KitTag::Tone doneTone, const QString& errorText, bool running)
{
    // Each tag is hidden before its flags are looked at, so one left from an earlier state
    // disappears. The two checks are independent, and both tags can show at once.
    m_doneTag->setVisible(false);
    if (tags.finished || tags.stopped || tags.noRecords) {
        m_doneTag->showTone(doneTone, doneText);
    }
    m_errorTag->setVisible(false);
    if (tags.error) {
        m_errorTag->showTone(KitTag::Tone::danger, errorText);
    }
    m_stack->setCurrentIndex(running ? 1 : 0);
}
