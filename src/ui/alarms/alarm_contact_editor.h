#pragma once

#include "platform/project_info.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class KitBottomSheet;
class KitButton;
class QLineEdit;
class QPushButton;

// The sheet in which one external alarm contact is entered or changed: name, phone
// number, e-mail address and the severities it receives (picked in a dialog from
// Warning, Major and Critical). "Confirm" (new) or "Save" (given contact) checks the
// fields and hands a new contact to `done`; the given contact is never changed. Closing
// the sheet otherwise gives nothing.
class AlarmContactEditor : public QWidget {
    Q_OBJECT

public:
    AlarmContactEditor(std::optional<brenmor_client::AlarmContact> initial,
        std::function<void(brenmor_client::AlarmContact)> done, QWidget* parent = nullptr);

    // Opens the editor in a sheet over the window of `anchor`.
    static AlarmContactEditor* open(QWidget* anchor, std::optional<brenmor_client::AlarmContact> initial,
        std::function<void(brenmor_client::AlarmContact)> done);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* emailField() const { return m_email; }
    QPushButton* severityBox() const { return m_severityBox; }
    KitButton* confirmButton() const { return m_confirm; }
    const std::vector<brenmor_client::AlarmSeverity>& severities() const { return m_severities; }
    void setSeverities(std::vector<brenmor_client::AlarmSeverity> severities);

    void openSeverityPicker();
    void confirm();

private:
    void updateSeverityText();

    std::optional<brenmor_client::AlarmContact> m_initial;
    std::function<void(brenmor_client::AlarmContact)> m_done;
    std::vector<brenmor_client::AlarmSeverity> m_severities;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    QPushButton* m_severityBox;
    KitButton* m_confirm;
};
