#pragma once

#include "model/cloud_connection_config.h"
#include "ui/device_settings/settings_icons.h"

#include <QWidget>

#include <functional>

class KitSwitch;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVariantAnimation;

// A card with a header that opens and closes its content; its open state is kept for
// the run under its title and icon (shared by the cards of both slots).
class PersistentExpansionCard : public QWidget {
    Q_OBJECT
public:
    PersistentExpansionCard(
        const QString& title, SettingsIcon icon, const char* iconName, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggleExpanded();
    QWidget* header() const { return m_header; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawArrow(double degrees);

    QString m_key;
    bool m_expanded;
    QWidget* m_header;
    QLabel* m_arrow;
    QWidget* m_content;
    QVariantAnimation* m_turn;
};

// The editor of one enabled cloud uplink slot: in advanced mode the platform list, then
// either the maker platform's gateway choice (advanced mode on "Tarvelin") or the
// connection fields, the MQTT options and the topics. Every change goes at once to
// `change` (the page's working copy); the connection fields are filled once, when the
// editor is made, while the options and topics follow the slot at every refresh.
class CloudSlotEditor : public QWidget {
    Q_OBJECT
public:
    using Change = std::function<void(std::function<CloudConnectionConfig(const CloudConnectionConfig&)>)>;

    CloudSlotEditor(
        int slot, const CloudConnectionConfig& config, bool advancedMode, Change change, QWidget* parent = nullptr);

    // Whether the editor made for `config` is the one to show for `next` (the same
    // platform text); otherwise the page makes a new one.
    bool fits(const CloudConnectionConfig& next) const;
    // Shows the slot as it is now (not the connection fields).
    void refresh(const CloudConnectionConfig& config);

    QComboBox* platformChoice() const { return m_platform; }
    QRadioButton* gatewayChoice(bool oldPlatform) const { return oldPlatform ? m_old : m_new; }
    QLineEdit* field(const char* objectName) const;
    QLabel* qosNote() const { return m_qosNote; }

private:
    QWidget* buildGatewayChoice();
    QWidget* buildConnectionFields(const CloudConnectionConfig& config);
    QWidget* buildOptions(const CloudConnectionConfig& config);
    QWidget* buildTopics(const CloudConnectionConfig& config);
    QLineEdit* addField(QWidget* parent, const char* name, const QString& text);
    void send(std::function<CloudConnectionConfig(const CloudConnectionConfig&)> edit);

    int m_slot;
    bool m_advanced;
    QString m_platformText;
    Change m_change;
    QComboBox* m_platform = nullptr;
    QRadioButton* m_new = nullptr;
    QRadioButton* m_old = nullptr;
    QComboBox* m_qos = nullptr;
    QLabel* m_qosNote = nullptr;
    QLineEdit* m_keepAlive = nullptr;
    QComboBox* m_format = nullptr;
    KitSwitch* m_cleanSession = nullptr;
    QLineEdit* m_topics[3] {};
};
