#pragma once

#include "ui/device_list/logic/device_save_model.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class KitButton;

// The manual add form ("Add"): device id or serial number, an optional name and an
// optional address. Pushed by the device list, which stores what it hands over.
class DeviceSave : public QWidget {
    Q_OBJECT
public:
    // `close` takes the page away (the router's pop in the product).
    DeviceSave(
        std::function<QCoro::Task<>(DeviceSaveItem)> onSave, std::function<void()> close, QWidget* parent = nullptr);

    DeviceSaveModel* model() const { return m_model; }
    QLineEdit* identifierField() const { return m_identifier; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* ipField() const { return m_ip; }
    KitButton* addButton() const { return m_add; }
    QString identifierErrorText() const;

private:
    void render();

    DeviceSaveModel* m_model;
    QLineEdit* m_identifier;
    QLineEdit* m_name;
    QLineEdit* m_ip;
    QLabel* m_identifierLabel;
    QLabel* m_nameLabel;
    QLabel* m_ipLabel;
    QLabel* m_identifierError;
    KitButton* m_add;
};
