/*
 * Shows a form for one alarm contact, checks the entry and passes the result to a callback. The
 * text fields hold their own values, while the severities live in m_severities: the constructor
 * fills it from a given contact, the picker replaces it through setSeverities, and
 * updateSeverityText shows it on the button. confirm reads the fields and m_severities together.
 * On a problem it shows a toast and leaves the form open; otherwise it dismisses the enclosing
 * sheet and then runs the callback.
 */
#include "ui/alarms/alarm_contact_editor.h"

#include "app/l10n/app_l10n.h"
#include "app/settings/language.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "model/platform_labels.h"
#include "platform/enum_text.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <set>

using namespace brenmor_client;

AlarmContactEditor::AlarmContactEditor(
    std::optional<AlarmContact> initial, std::function<void(AlarmContact)> done, QWidget* parent)
    : QWidget(parent)
    , m_initial(std::move(initial))
    , m_done(std::move(done))
    , m_name(new QLineEdit(this))
    , m_phone(new QLineEdit(this))
    , m_email(new QLineEdit(this))
    , m_severityBox(new QPushButton(this))
    , m_confirm(new KitButton(KitButton::Kind::primary, QString(), this))
{
    const AppL10n& t = AppL10n::current();
    m_name->setObjectName(QStringLiteral("contactName"));
    m_phone->setObjectName(QStringLiteral("contactPhone"));
    m_email->setObjectName(QStringLiteral("contactEmail"));
    m_severityBox->setObjectName(QStringLiteral("contactSeverities"));
    m_name->setPlaceholderText(t.enterContactHint());
    m_phone->setPlaceholderText(t.enterPhoneNumberHint());
    m_email->setPlaceholderText(t.enterEmailHint());
    // Absent fields become empty text. Trimming here keeps stray spaces in a stored value out of
    // the form.
    if (m_initial) {
        m_name->setText(m_initial->name.value_or(QString()).trimmed());
        m_phone->setText(m_initial->phone.value_or(QString()).trimmed());
        m_email->setText(m_initial->email.value_or(QString()).trimmed());
        // The list is taken as held, including a severity the picker does not offer. Such a
        // severity stays until the picker is confirmed, because confirmedContactSeverities keeps
        // only offered ones.
        m_severities = m_initial->alarmSeverities.value_or(std::vector<AlarmSeverity> {});
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    auto* form = new QFormLayout();
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    // One width for all labels makes the fields start at the same place whatever the length of the
    // translated text.
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFixedWidth(84);
        return l;
    };
    form->addRow(label(t.contactFieldLabel()), m_name);
    form->addRow(label(t.phoneNumberLabel()), m_phone);
    form->addRow(label(t.email()), m_email);
    form->addRow(label(t.severityFieldLabel()), m_severityBox);
    column->addLayout(form);
    column->addWidget(m_confirm);
    m_confirm->setText(m_initial ? t.saveAction() : t.confirm());
    // Must follow the filling of m_severities, so that the button starts with the given severities
    // or the prompt.
    updateSeverityText();

    connect(m_severityBox, &QPushButton::clicked, this, &AlarmContactEditor::openSeverityPicker);
    connect(m_confirm, &KitButton::clicked, this, &AlarmContactEditor::confirm);
}

AlarmContactEditor* AlarmContactEditor::open(
    QWidget* anchor, std::optional<AlarmContact> initial, std::function<void(AlarmContact)> done)
{
    // Taken before `initial` is moved into the editor, so the title does not depend on a
    // moved-from object.
    const bool editing = initial.has_value();
    // The editor is created without a parent. confirm finds the sheet by walking up the parents,
    // so it relies on the sheet becoming an ancestor of the editor.
    auto* sheet = new AlarmContactEditor(std::move(initial), std::move(done));
    const AppL10n& t = AppL10n::current();
    KitBottomSheet::open(anchor, sheet, editing ? t.editAlarmContactTitle() : t.addAlarmContactTitle(), 0.9);
    return sheet;
}

// Replaces the whole list without checking it against the offered severities; an empty list is
// accepted here and refused only in confirm.
void AlarmContactEditor::setSeverities(std::vector<AlarmSeverity> severities)
{
    m_severities = std::move(severities);
    updateSeverityText();
}

void AlarmContactEditor::updateSeverityText()
{
    const AppL10n& t = AppL10n::current();
    QStringList labels;
    // The labels follow the order of m_severities, joined by "/". Two entries read as "A/B" plus
    // the arrow; an empty list shows the prompt with the same arrow.
    for (AlarmSeverity s : m_severities) {
        labels << alarmSeverityLabel(toAppLanguage(t.language()), toShortString(s));
    }
    const KitStyle& style = KitResources::style();
    m_severityBox->setText(
        (labels.isEmpty() ? t.pleaseSelect() : labels.join(QLatin1Char('/'))) + QStringLiteral("  \u25BE"));
    // The style is set again on each update because its colour depends on whether the list is
    // empty.
    m_severityBox->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px; color: %1;")
                                     .arg((labels.isEmpty() ? style.secondaryText : style.text).name()));
}

void AlarmContactEditor::openSeverityPicker()
{
    const AppL10n& t = AppL10n::current();
    auto* dialog = new KitDialog(t.selectAlarmSeverityTitle(), this);
    // Without this, each closed picker would stay in memory as a child until the editor itself is
    // destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(dialog);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    const std::set<AlarmSeverity> chosen(m_severities.begin(), m_severities.end());
    // The confirm callback runs after this function has returned, so it shares ownership of the
    // map. The QPointers turn null if the check boxes are destroyed first.
    auto boxes = std::make_shared<std::map<AlarmSeverity, QPointer<QCheckBox>>>();
    for (AlarmSeverity s : offeredContactSeverities()) {
        auto* box = new QCheckBox(alarmSeverityLabel(toAppLanguage(t.language()), toShortString(s)), body);
        box->setObjectName(QStringLiteral("severity_") + toShortString(s));
        box->setChecked(chosen.count(s) > 0);
        rows->addWidget(box);
        (*boxes)[s] = box;
    }
    dialog->setBody(body);
    // The callback holds guarded pointers instead of `this`, since the editor or the dialog may be
    // gone when it runs.
    QPointer<AlarmContactEditor> self(this);
    QPointer<KitDialog> guard(dialog);
    dialog->addCancelConfirm([self, guard, boxes] {
        std::set<AlarmSeverity> working;
        for (const auto& [s, box] : *boxes) {
            if (box && box->isChecked()) {
                working.insert(s);
            }
        }
        if (self) {
            // This is the only place where the ticks reach the editor, so closing the dialog
            // without confirming leaves m_severities as it was.
            self->setSeverities(confirmedContactSeverities(working));
        }
        if (guard) {
            guard->accept();
        }
    });
    dialog->open();
}

void AlarmContactEditor::confirm()
{
    const AppL10n& t = AppL10n::current();
    // This check is the stricter one and its finding takes precedence: it also covers malformed
    // phone numbers and e-mails and a missing severity, which buildAlarmContact does not refuse.
    std::optional<AlarmContactProblem> problem
        = alarmContactEntryProblem(m_name->text(), m_phone->text(), m_email->text(), m_severities);
    // The clock is in milliseconds and is scaled to the microseconds the builder expects:
    // 1700000000000 becomes 1700000000000000.
    const auto built = buildAlarmContact(m_initial, m_name->text(), m_phone->text(), m_email->text(), m_severities,
        QDateTime::currentMSecsSinceEpoch() * 1000);
    // Any refusal by the builder must end up in `problem`, because the std::get further down
    // throws if `built` holds no contact.
    if (const auto* refused = std::get_if<AlarmContactProblem>(&built); refused && !problem) {
        problem = *refused;
    }
    if (problem) {
        QString text;
        switch (*problem) {
        case AlarmContactProblem::noName:
            text = t.enterContactName();
            break;
        case AlarmContactProblem::noPhoneOrEmail:
            text = t.enterPhoneOrEmail();
            break;
        case AlarmContactProblem::invalidPhone:
            text = t.invalidContactPhone();
            break;
        case AlarmContactProblem::invalidEmail:
            text = t.invalidContactEmail();
            break;
        case AlarmContactProblem::noSeverity:
            text = t.selectContactSeverity();
            break;
        }
        KitToast::show(this, text);
        return;
    }
    // Both the contact and the callback are copied to locals, so the call after dismiss touches no
    // member even if dismissing destroys the editor.
    const AlarmContact contact = std::get<AlarmContact>(built);
    const auto done = m_done;
    // The sheet closes first; the caller may open another page from `done`.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Only the nearest enclosing sheet is dismissed. An editor placed in some other parent
        // finds none, and the callback still runs.
        if (auto* sheet = qobject_cast<KitBottomSheet*>(w)) {
            sheet->dismiss();
            break;
        }
    }
    // Calling an empty std::function would throw.
    if (done) {
        done(contact);
    }
}
