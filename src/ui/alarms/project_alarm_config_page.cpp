/*
 * Shows and edits one project's alarm thresholds and contacts on a single page with one Save
 * button. The constructor builds the widgets, binds their texts to the language and starts load(),
 * which swaps the busy circle for the cards once both reads have ended. Contact edits go through a
 * dialog into the shared ProjectAlarmConfig, after which the rows are rebuilt from its list.
 * save() hands the work to that model, turns the outcome into a toast and calls the close callback
 * on success. Whatever runs after a wait or a dialog first checks through a QPointer that the page
 * still exists.
 */
#include "ui/alarms/project_alarm_config_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "app/threshold/threshold_setting.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "model/platform_labels.h"
#include "platform/enum_text.h"
#include "platform/tb_client_service.h"
#include "ui/alarms/alarm_contact_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <set>

using namespace brenmor_client;

std::vector<ThresholdMetric> projectAlarmMetrics(const SysDictionaries& dictionaries)
{
    std::vector<ThresholdMetric> metrics;
    const auto found = dictionaries.find(QStringLiteral("monitoring-metric"));
    if (found == dictionaries.end()) {
        // Without the dictionary the list is empty, and the page then shows a line of text in
        // place of the threshold table.
        return metrics;
    }
    std::set<QString> seen;
    for (const SysDictOption& option : found->second) {
        const QString code = option.code.trimmed();
        // The order of the tests matters: a code is recorded as seen only if its option is enabled
        // and not blank, so a disabled option does not hide a later enabled one with the same
        // code. Enabled options " tilt " and "tilt" give one metric, "tilt".
        if (!option.enabled || code.isEmpty() || !seen.insert(code).second) {
            continue;
        }
        metrics.push_back({code, code});
    }
    return metrics;
}

namespace {

using kit::textLabel;

const char* const kBellSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0" stroke-linecap="round"/></g>)";

// A card's heading: its icon (drawn, not a character: no font of the system need have
// it) and its title.
QWidget* heading(const QPixmap& icon, QLabel*& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const KitStyle& style = KitResources::style();
    auto* iconLabel = new QLabel(row);
    iconLabel->setObjectName(QStringLiteral("headingIcon"));
    iconLabel->setPixmap(icon);
    layout->addWidget(iconLabel);
    // Handed back to the caller through the reference, still empty; the page's language binding
    // fills in the text.
    title = textLabel(QString(), 16, true, style.text, row);
    layout->addWidget(title, 1);
    return row;
}

// Makes a missing text and one of blanks alike, so that callers need only test for empty.
QString trimmedOf(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// The contact's first line: its e-mail address, else its name, else its phone number.
QString contactTitle(const AlarmContact& contact)
{
    // The texts are trimmed before the test: an e-mail of two spaces and the name "Desk" give
    // "Desk".
    for (const QString& text : {trimmedOf(contact.email), trimmedOf(contact.name), trimmedOf(contact.phone)}) {
        if (!text.isEmpty()) {
            return text;
        }
    }
    return QStringLiteral("-");
}

} // namespace

// The model is built from project and metrics before the later members move them away, which
// relies on m_config being declared ahead of m_project and m_metrics.
ProjectAlarmConfigPage::ProjectAlarmConfigPage(ThingsboardClient& client, ProjectInfo project,
    std::vector<ThresholdMetric> metrics, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_config(std::make_shared<ProjectAlarmConfig>(client, project, metrics))
    , m_project(std::move(project))
    , m_metrics(std::move(metrics))
    , m_close(std::move(close))
{
    const KitStyle& style = KitResources::style();
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);

    m_stack = new QStackedWidget(this);
    auto* spinner = new QWidget(m_stack);
    spinner->setObjectName(QStringLiteral("loading"));
    (new QVBoxLayout(spinner))->addWidget(new KitBusyCircle(28, spinner), 0, Qt::AlignCenter);
    // Position 0 in the stack, and so the page shown first. load() switches to position 1 by
    // number, so the scroll area must stay the second one added.
    m_stack->addWidget(spinner);

    auto* scroll = kitScrollArea(nullptr, m_stack);
    auto* outer = new QWidget();
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(12, 12, 12, 12);
    auto* body = new QWidget(outer);
    // Keeps the cards from stretching past 760 pixels in a wide window.
    body->setMaximumWidth(760);
    centring->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* thresholdCard = new KitCard(body);
    QLabel* thresholdHeading = nullptr;
    thresholdCard->body()->addWidget(
        heading(kitSvgPixmap(kBellSvg, style.primary, 18, devicePixelRatioF()), thresholdHeading, thresholdCard));
    auto* note = textLabel(QString(), 13, false, style.warning, thresholdCard);
    note->setWordWrap(true);
    // setStyleSheet() replaces the label's whole sheet, so the text colour is given here again
    // beside the fill.
    note->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 6px; border-radius: 4px;")
                            .arg(style.warning.name(), kitColor(KitColor::warningNoteFill).name()));
    thresholdCard->body()->addWidget(note);
    m_thresholdError = textLabel(QString(), 13, false, style.danger, thresholdCard);
    m_thresholdError->setWordWrap(true);
    m_thresholdError->hide();
    thresholdCard->body()->addWidget(m_thresholdError);
    QLabel* noMetrics = nullptr;
    // Exactly one of the two is created: m_table stays null without metrics, and noMetrics stays
    // null with them.
    if (m_metrics.empty()) {
        noMetrics = textLabel(QString(), 14, false, style.secondaryText, thresholdCard);
        thresholdCard->body()->addWidget(noMetrics);
    } else {
        // The table gets the model's own controller, the same one that save() validates and asks
        // for changed attributes.
        m_table = new ThresholdSetting(&m_config->thresholds(), m_metrics, thresholdCard);
        thresholdCard->body()->addWidget(m_table);
    }
    column->addWidget(thresholdCard);

    auto* contactCard = new KitCard(body);
    QLabel* contactsHeading = nullptr;
    contactCard->body()->addWidget(
        heading(kitIconPixmap(KitIcon::person, style.primary, 18, devicePixelRatioF()), contactsHeading, contactCard));
    m_contactsError = textLabel(QString(), 13, false, style.danger, contactCard);
    m_contactsError->setWordWrap(true);
    m_contactsError->hide();
    contactCard->body()->addWidget(m_contactsError);
    m_contactRows = new QVBoxLayout();
    m_contactRows->setSpacing(8);
    contactCard->body()->addLayout(m_contactRows);
    auto* add = new QPushButton(contactCard);
    add->setObjectName(QStringLiteral("addContact"));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px dashed %1; border-radius: 6px; "
                                      "padding: 8px; background: transparent; }")
                           .arg(style.primary.name()));
    contactCard->body()->addWidget(add);
    column->addWidget(contactCard);
    column->addStretch(1);
    scroll->setWidget(outer);
    m_stack->addWidget(scroll);
    s.body->addWidget(m_stack, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 12);
    m_save = new KitButton(KitButton::Kind::primary, QString(), bottom);
    m_save->setObjectName(QStringLiteral("saveButton"));
    bottomRow->addWidget(m_save);
    s.body->addWidget(bottom);

    connect(add, &QPushButton::clicked, this, &ProjectAlarmConfigPage::addContact);
    // save() is a coroutine, so the click starts it through m_calls, as load() is started below.
    connect(m_save, &KitButton::clicked, this, [this] { m_calls.run([this] { save(); }); });
    // Every text follows the language, the contacts' rows and the load errors too.
    AppLocalizer::bind(this, [this, bar = s.bar, thresholdHeading, note, noMetrics, contactsHeading, add] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.projectAlarmConfigTitle(m_project.name));
        thresholdHeading->setText(t.alarmThresholdSettings());
        note->setText(t.thresholdsSyncNote());
        if (noMetrics) {
            noMetrics->setText(t.noConfigurableMetrics());
        }
        // Set even while the label is hidden, so that load() has only to show it and a language
        // change reaches it as well.
        m_thresholdError->setText(t.thresholdsLoadFailed());
        contactsHeading->setText(t.alarmContactsHeading());
        m_contactsError->setText(t.contactsLoadFailed());
        add->setText(QStringLiteral("+ ") + t.addContact());
        m_save->setText(t.saveAction());
        // The rows take their texts when they are created, so a new language means building them
        // again.
        rebuildContacts();
    });
    // m_loading starts as true, so this disables Save until load() has finished.
    updateSaveButton();
    // Comes last because load() works on the stack, the error labels, the contact rows and the
    // Save button made above.
    m_calls.run([this] { load(); });
}

QString ProjectAlarmConfigPage::thresholdError() const
{
    // isHidden() reports the label's own state. isVisible() would also be false whenever the page
    // itself is not on screen, and the error would then seem absent.
    return m_thresholdError->isHidden() ? QString() : m_thresholdError->text();
}

QString ProjectAlarmConfigPage::contactsError() const
{
    return m_contactsError->isHidden() ? QString() : m_contactsError->text();
}

QStringList ProjectAlarmConfigPage::contactLines() const
{
    QStringList lines;
    for (const AlarmContact& c : m_config->contacts()) {
        lines << contactTitle(c);
    }
    return lines;
}

QCoro::Task<> ProjectAlarmConfigPage::load()
{
    QPointer<ProjectAlarmConfigPage> self(this);
    // A reference of its own keeps the model alive through the wait, even if the page is destroyed
    // meanwhile.
    std::shared_ptr<ProjectAlarmConfig> config = m_config;
    QCoro::Task<ProjectAlarmConfig::Loaded> loading = ProjectAlarmConfig::load(config);
    const ProjectAlarmConfig::Loaded loaded = co_await std::move(loading);
    // From here on members are used, so the page must still exist. Before this test only locals
    // may be touched.
    if (!self) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    // The two failures are independent and both may be reported. The cards are shown either way,
    // and after a failed contact read they list the contacts the model already had.
    if (loaded.thresholdsFailed) {
        m_thresholdError->show();
        KitToast::show(this, t.thresholdsLoadFailed(), KitToast::Kind::failure);
    }
    if (loaded.contactsFailed) {
        m_contactsError->show();
        KitToast::show(this, t.contactsLoadFailed(), KitToast::Kind::failure);
    }
    // The model has cleared its own flag by now; this one covers the page until its results are
    // shown. It must be cleared before updateSaveButton(), which reads it.
    m_loading = false;
    m_stack->setCurrentIndex(1);
    rebuildContacts();
    updateSaveButton();
}

void ProjectAlarmConfigPage::rebuildContacts()
{
    // deleteLater() waits for the event loop, so a row is not destroyed while one of its own
    // buttons is still delivering a click.
    for (QWidget* w : m_contactWidgets) {
        w->deleteLater();
    }
    m_contactWidgets.clear();
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const auto& contacts = m_config->contacts();
    // The widget that owns the enclosing layout, which is the proper parent for the new rows.
    QWidget* host = m_contactRows->parentWidget();
    if (contacts.empty()) {
        auto* empty = textLabel(t.noContactsYet(), 14, false, style.secondaryText, host);
        empty->setAlignment(Qt::AlignCenter);
        // Appends to the sheet that textLabel() gave the label instead of replacing it.
        empty->setStyleSheet(empty->styleSheet()
            + QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 16px;").arg(style.divider.name()));
        m_contactRows->addWidget(empty);
        // Recorded like a row, so that the next rebuild removes the placeholder too.
        m_contactWidgets.push_back(empty);
        return;
    }
    for (int i = 0; i < static_cast<int>(contacts.size()); ++i) {
        const AlarmContact& contact = contacts[static_cast<std::size_t>(i)];
        auto* item = new QFrame(host);
        item->setObjectName(QStringLiteral("contactItem"));
        // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule
        // would draw the border around the labels inside as well.
        item->setStyleSheet(QStringLiteral("QFrame#contactItem { border: 1px solid %1; border-radius: 6px; }")
                                .arg(style.divider.name()));
        auto* rows = new QVBoxLayout(item);
        rows->setContentsMargins(10, 8, 10, 8);
        auto* top = new QHBoxLayout();
        auto* title = textLabel(QString(), 14, true, style.text, item);
        title->setMinimumWidth(40);
        // The label is created empty so that its own bold font can measure the text. The width
        // allowed is the page's less 200, but at least 120: a page 500 wide allows 300, one 280
        // wide allows 120.
        title->setText(
            title->fontMetrics().elidedText(contactTitle(contact), Qt::ElideRight, std::max(120, width() - 200)));
        top->addWidget(title, 1);
        auto* edit = new QPushButton(t.editAction(), item);
        auto* remove = new QPushButton(t.deleteAction(), item);
        edit->setFlat(true);
        remove->setFlat(true);
        edit->setStyleSheet(kitFlatButtonStyle(style.primary));
        remove->setStyleSheet(kitFlatButtonStyle(style.danger));
        top->addWidget(edit);
        top->addWidget(remove);
        rows->addLayout(top);
        // Severities are joined with a slash; a contact with none, or without the field, shows
        // "-".
        QStringList labels;
        for (AlarmSeverity s : contact.alarmSeverities.value_or(std::vector<AlarmSeverity> {})) {
            labels << alarmSeverityLabel(toAppLanguage(t.language()), toShortString(s));
        }
        rows->addWidget(
            textLabel(t.contactSeverityLine(labels.isEmpty() ? QStringLiteral("-") : labels.join(QLatin1Char('/'))), 13,
                false, style.secondaryText, item));
        // The buttons remember a position, not a contact, so a change to the list makes old rows
        // point at the wrong entry. That is why the add, edit and delete callbacks rebuild the
        // rows.
        connect(edit, &QPushButton::clicked, this, [this, i] { editContact(i); });
        connect(remove, &QPushButton::clicked, this, [this, i] { deleteContact(i); });
        m_contactRows->addWidget(item);
        m_contactWidgets.push_back(item);
    }
}

// Derives the state from the flags instead of being told it, so it has to be called after a flag
// has changed.
void ProjectAlarmConfigPage::updateSaveButton()
{
    m_save->setEnabled(!loading() && !saving());
}

void ProjectAlarmConfigPage::addContact()
{
    QPointer<ProjectAlarmConfigPage> self(this);
    // The editor answers later through the callback, by which time the page may be gone. The new
    // contact goes only into the model until save() writes it.
    AlarmContactEditor::open(this, std::nullopt, [self](AlarmContact contact) {
        if (self) {
            self->m_config->addContact(std::move(contact));
            self->rebuildContacts();
        }
    });
}

void ProjectAlarmConfigPage::editContact(int index)
{
    const auto& contacts = m_config->contacts();
    if (index < 0 || index >= static_cast<int>(contacts.size())) {
        return;
    }
    QPointer<ProjectAlarmConfigPage> self(this);
    AlarmContactEditor::open(this, contacts[static_cast<std::size_t>(index)], [self, index](AlarmContact contact) {
        // self is tested before it is used. The model looks for the contact's id first and falls
        // back to index; if neither fits it returns false and the rows stay as they are.
        if (self && self->m_config->editContact(index, std::move(contact))) {
            self->rebuildContacts();
        }
    });
}

void ProjectAlarmConfigPage::deleteContact(int index)
{
    const auto& contacts = m_config->contacts();
    if (index < 0 || index >= static_cast<int>(contacts.size())) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    // The question uses the name alone, unlike the row's title, which prefers the e-mail address.
    QString name = trimmedOf(contacts[static_cast<std::size_t>(index)].name);
    if (name.isEmpty()) {
        name = QStringLiteral("-");
    }
    auto* dialog = new KitDialog(t.deleteContactTitle(), this);
    // open() below returns at once, so the dialog outlives this method and deletes itself when it
    // is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(t.deleteContactText(name));
    dialog->addButton(static_cast<int>(KitButton::Kind::light), t.cancel(), [dialog] { dialog->reject(); });
    dialog->addButton(static_cast<int>(KitButton::Kind::danger), t.deleteAction(), [dialog] { dialog->accept(); });
    QPointer<ProjectAlarmConfigPage> self(this);
    // Removal waits for the confirmation. The model checks the index again at that point, and also
    // drops other contacts with the same non-blank id.
    connect(dialog, &QDialog::accepted, this, [self, index] {
        if (self && self->m_config->removeContact(index)) {
            self->rebuildContacts();
        }
    });
    dialog->open();
}

QCoro::Task<> ProjectAlarmConfigPage::save()
{
    // save() is public, so it can be called without the button and cannot rely on the button being
    // disabled.
    if (loading() || saving()) {
        co_return;
    }
    QPointer<ProjectAlarmConfigPage> self(this);
    std::shared_ptr<ProjectAlarmConfig> config = m_config;
    // The model's task runs at once up to its first wait, so invalid input or an absence of
    // changes is already decided when this call returns.
    QCoro::Task<ProjectAlarmConfig::Saved> saving = ProjectAlarmConfig::save(config, &AppL10n::current());
    m_save->setEnabled(false);
    const ProjectAlarmConfig::Saved saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    using Outcome = ProjectAlarmConfig::Saved::Outcome;
    switch (saved.outcome) {
    case Outcome::busy:
        break;
    case Outcome::invalid:
        // The check may give no message, in which case a general text stands in.
        KitToast::show(this, saved.message.isEmpty() ? t.invalidThresholdSettings() : saved.message);
        break;
    case Outcome::noChanges:
        KitToast::show(this, t.noChangesDetected());
        break;
    case Outcome::saved:
        KitToast::show(this, t.savedSuccessfully(), KitToast::Kind::success);
        // Only a successful save closes the page; after the other outcomes it stays open with the
        // edits intact.
        if (m_close) {
            m_close();
        }
        break;
    case Outcome::refused:
        KitToast::show(this, t.saveFailed(t.platformRefusedChange()), KitToast::Kind::failure);
        break;
    case Outcome::failed:
        KitToast::show(this, t.saveFailed(saved.message), KitToast::Kind::failure);
        break;
    }
    // m_close() may have destroyed the page, so it is tested once more before the button is
    // touched.
    if (self) {
        updateSaveButton();
    }
}

QWidget* makeProjectAlarmConfigPage(const PageContextPtr& context, const ProjectInfo& project)
{
    // The context must have a login, as it is dereferenced here. The metrics are read from its
    // dictionaries once, when the page is made.
    TbClientService& login = *context->login;
    return new ProjectAlarmConfigPage(
        context->platform(), project, projectAlarmMetrics(login.dictionaries()), [context] {
            // Tested when the save succeeds, not when the page is made, so the value of back at
            // that moment counts.
            if (context->back) {
                context->back();
            }
        });
}
