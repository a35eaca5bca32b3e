#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_home/logic/overview_rules.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

// The device page's target management: asks the device for fresh targets, warns once
// (after it was first shown) about a model that the model table lacks, and shows the
// target-manager page of the device's model family, switching when the model changes.
class TargetManage : public QWidget {
    Q_OBJECT
public:
    explicit TargetManage(DeviceScope scope, QWidget* parent = nullptr);

    std::optional<TargetManagerFamily> family() const { return m_family; }
    QWidget* familyPage() const { return m_page; }
    // The model as the page reads it: upper-cased, empty when unknown.
    QString model() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void checkModel();

    DeviceScope m_scope;
    QVBoxLayout* m_column;
    QWidget* m_page = nullptr;
    std::optional<TargetManagerFamily> m_family;
    bool m_checked = false;
};
