/*
 * Holds the text of the add form and takes it through the checks to the save handler. The setters
 * keep the text as typed and emit changed(); trimming happens only when the text is checked or
 * turned into an item. save() reports a failure and leaves the form open, or reports success and
 * closes it.
 */
#include "ui/device_list/logic/device_save_model.h"

#include "app/l10n/app_l10n.h"
#include "core/error_text.h"
#include "core/path_component.h"

#include <QPointer>

DeviceSaveModel::DeviceSaveModel(Deps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

void DeviceSaveModel::setIdentifier(const QString& text)
{
    m_identifier = text;
    m_identifierTouched = true;
    emit changed();
}

void DeviceSaveModel::setName(const QString& text)
{
    m_name = text;
    emit changed();
}

void DeviceSaveModel::setIp(const QString& text)
{
    m_ip = text;
    emit changed();
}

bool DeviceSaveModel::canSave() const
{
    // Looks at the untrimmed text, so a few spaces enable the button; save() then turns them down
    // with the "empty" error.
    return !m_identifier.isEmpty() && !m_saving;
}

std::optional<QString> DeviceSaveModel::identifierError() const
{
    // A fresh form shows no error until the identifier was edited or a save was tried.
    if (!m_identifierTouched && !m_validated) {
        return std::nullopt;
    }
    return identifierErrorOf(m_identifier);
}

std::optional<QString> DeviceSaveModel::identifierErrorOf(const QString& identifier)
{
    // The id names the device's folders later on, so it must be usable as one path part.
    const QString id = identifier.trimmed();
    const AppL10n& t = AppL10n::current();
    if (id.isEmpty()) {
        return t.deviceIdOrSerialEmpty();
    }
    if (id.size() > kMaxPathComponentLength) {
        return t.deviceIdOrSerialTooLong(kMaxPathComponentLength);
    }
    if (!isSafePathComponent(id)) {
        return t.deviceIdOrSerialForbiddenCharacters();
    }
    return std::nullopt;
}

std::optional<DeviceSaveItem> DeviceSaveModel::itemOf(const QString& identifier, const QString& name, const QString& ip)
{
    const QString id = identifier.trimmed();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    // A name or address of spaces only becomes absent, while " Cam " is handed over as "Cam".
    const QString n = name.trimmed();
    const QString address = ip.trimmed();
    return DeviceSaveItem {id, n.isEmpty() ? std::nullopt : std::optional<QString>(n),
        address.isEmpty() ? std::nullopt : std::optional<QString>(address)};
}

QCoro::Task<> DeviceSaveModel::save()
{
    // A second call during a running save does nothing, so one form cannot store the device twice
    // at once.
    if (m_saving) {
        co_return;
    }
    // Set before the checks, so an untouched empty identifier now shows its error.
    m_validated = true;
    const std::optional<DeviceSaveItem> item = itemOf(m_identifier, m_name, m_ip);
    if (!item || identifierErrorOf(m_identifier)) {
        emit changed();
        co_return;
    }
    QPointer<DeviceSaveModel> self(this);
    m_saving = true;
    emit changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<> saving = m_deps.onSave(*item);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Cleared before the outcome is reported, so the form can be edited again after a failure.
    m_saving = false;
    emit changed();
    if (failure) {
        m_deps.showError(exceptionText(failure));
        co_return;
    }
    m_deps.showSuccess(AppL10n::current().successful());
    // Comes last and no member is used after it, because closing the page may destroy this model.
    m_deps.close();
}
