/*
 * Builds the manual add form and ties it to a DeviceSaveModel, which keeps the typed text, checks
 * it and runs the save. Edits go from the line edits into the model's setters, and the model's
 * changed signal comes back to render(), which shows the identifier error, enables the button and
 * locks the fields while a save runs. The outcome returns through the callbacks handed to the
 * model, as a toast and the call that takes the page away.
 */
#include "ui/device_list/device_save_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "core/async/detached.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel* fieldLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLineEdit* field(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMinimumHeight(38);
    edit->setClearButtonEnabled(true);
    return edit;
}

} // namespace

DeviceSave::DeviceSave(
    std::function<QCoro::Task<>(DeviceSaveItem)> onSave, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
{
    // The callbacks hold a guarded pointer, so a message that arrives after the page was destroyed
    // is dropped.
    QPointer<DeviceSave> self(this);
    DeviceSaveModel::Deps deps;
    deps.onSave = std::move(onSave);
    deps.showSuccess = [self](const QString& text) {
        if (self) {
            // Shown on the window and not on the page, because the model calls close() straight
            // after this and the page may then be gone.
            KitToast::show(self->window(), text, KitToast::Kind::success, 3000);
        }
    };
    deps.showError = [self](const QString& text) {
        if (self) {
            KitToast::show(self, text, KitToast::Kind::failure);
        }
    };
    deps.close = close;
    m_model = new DeviceSaveModel(std::move(deps), this);

    const pageparts::Scaffold s = pageparts::makeScaffold(this, false);
    s.bar->setBackVisible(true);
    // Drops every handler already connected to the back button, so that only `close` runs. It has
    // to come before the connect below, which it would otherwise undo as well.
    disconnect(s.bar, &KitAppBar::backClicked, nullptr, nullptr);
    connect(s.bar, &KitAppBar::backClicked, this, [close] {
        if (close) {
            close();
        }
    });
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    m_identifierLabel = fieldLabel(form);
    m_identifier = field(form);
    m_identifierError = new QLabel(form);
    m_nameLabel = fieldLabel(form);
    m_name = field(form);
    m_ipLabel = fieldLabel(form);
    m_ip = field(form);
    m_add = new KitButton(KitButton::Kind::primary, QString(), form);
    m_add->setMinimumHeight(42);
    column->addWidget(m_identifierLabel);
    column->addWidget(m_identifier);
    column->addWidget(m_identifierError);
    column->addSpacing(8);
    column->addWidget(m_nameLabel);
    column->addWidget(m_name);
    column->addSpacing(16);
    column->addWidget(m_ipLabel);
    column->addWidget(m_ip);
    column->addSpacing(24);
    column->addWidget(m_add);
    column->addStretch(1);
    form->setMaximumWidth(640);
    auto* centre = new QHBoxLayout();
    centre->addWidget(form);
    s.body->addLayout(centre, 1);

    // textEdited fires for typing but not for setText(), so code that fills a field itself must
    // also call the model's setter.
    connect(m_identifier, &QLineEdit::textEdited, m_model, &DeviceSaveModel::setIdentifier);
    connect(m_name, &QLineEdit::textEdited, m_model, &DeviceSaveModel::setName);
    connect(m_ip, &QLineEdit::textEdited, m_model, &DeviceSaveModel::setIp);
    connect(m_add, &QPushButton::clicked, this,
        [this] { runInBackground(m_model->save(), QStringLiteral("Adding the device failed")); });
    // Enter goes through the button, and click() does nothing on a disabled one, so the canSave()
    // rule holds for the keyboard too.
    connect(m_identifier, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    connect(m_model, &DeviceSaveModel::changed, this, &DeviceSave::render);
    KitResources::followStyle(this, [this] {
        QPalette pal = m_identifierError->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().danger);
        m_identifierError->setPalette(pal);
    });
    AppLocalizer::bind(this, [this, bar = s.bar] {
        const AppL10n& l10n = AppL10n::current();
        bar->setTitle(l10n.addAction());
        m_identifierLabel->setText(l10n.deviceIdOrSerialLabel());
        m_identifier->setPlaceholderText(l10n.deviceIdOrSerialHint());
        m_nameLabel->setText(l10n.deviceName());
        m_name->setPlaceholderText(l10n.customDeviceNameHint());
        m_ipLabel->setText(l10n.ipAddressOptional());
        m_ip->setPlaceholderText(l10n.ipAddressHint());
        m_add->setText(l10n.addAction());
        // The error text is looked up in the current language on each render, so new labels need a
        // new render.
        render();
    });
}

// Asks isHidden() because isVisible() is also false while the page itself is not on screen.
QString DeviceSave::identifierErrorText() const
{
    return m_identifierError->isHidden() ? QString() : m_identifierError->text();
}

void DeviceSave::render()
{
    const std::optional<QString> error = m_model->identifierError();
    m_identifierError->setText(error.value_or(QString()));
    m_identifierError->setVisible(error.has_value());
    m_add->setEnabled(m_model->canSave());
    // The item was copied when the save began, so the fields are locked to keep showing what is
    // being stored.
    const bool editable = !m_model->saving();
    m_identifier->setReadOnly(!editable);
    m_name->setReadOnly(!editable);
    m_ip->setReadOnly(!editable);
}
