/*
 * Edits the configuration of one cloud slot. The constructor picks the controls from the
 * configuration and the mode: a choice between two gateways, or connection fields with two
 * expandable cards for options and topics; advanced mode adds a platform list above. No control
 * changes a configuration itself: each user action is wrapped in a function from the old
 * configuration to the new one and passed through send to the owner's callback. The owner answers
 * with refresh, or replaces the editor when fits says the platform has changed.
 * PersistentExpansionCard is the fold-out frame, which keeps its open state in a store outside the
 * widget.
 */
#include "ui/device_settings/cloud_slot_editor.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_switch.h"
#include "ui/device_settings/logic/cloud_slot_rules.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QLabel* caption(QWidget* parent, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The label is both the owner of the style subscription and its target, so the callback needs
// nothing else to stay alive.
QLabel* note(QWidget* parent)
{
    auto* label = caption(parent);
    KitResources::followStyle(label, [label] {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
        label->setPalette(pal);
    });
    return label;
}

QLabel* heading(QWidget* parent)
{
    auto* label = caption(parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// findText gives -1 for a text that is not in the list, which leaves the box without a selection
// instead of showing a wrong one. The blocker keeps the change from being reported as a new
// choice.
void selectText(QComboBox* box, const QString& text)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findText(text));
}

} // namespace

// ---- PersistentExpansionCard -----------------------------------------------------------

PersistentExpansionCard::PersistentExpansionCard(
    const QString& title, SettingsIcon icon, const char* iconName, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_key(title + QLatin1Char('_') + QString::fromLatin1(iconName))
    , m_expanded(cloudslot::expansionOpen(m_key))
    , m_header(new QWidget(this))
    , m_arrow(new QLabel(m_header))
    , m_content(content)
    , m_turn(new QVariantAnimation(this))
{
    // The open state was read in the initializer list under a key made of title and icon name. The
    // slot is not part of it, so cards with the same title and icon in different slots share one
    // stored state.
    setObjectName(QStringLiteral("expansionCard_") + QString::fromLatin1(iconName));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("expansionFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 4, 10, 8);
    auto* headerLine = new QHBoxLayout(m_header);
    headerLine->setContentsMargins(0, 6, 0, 6);
    auto* iconLabel = new QLabel(m_header);
    auto* titleLabel = heading(m_header);
    titleLabel->setText(title);
    headerLine->addWidget(iconLabel);
    headerLine->addWidget(titleLabel, 1);
    headerLine->addWidget(m_arrow);
    m_header->setCursor(Qt::PointingHandCursor);
    // The header is a plain widget without a click signal, so its mouse events are caught in
    // eventFilter.
    m_header->installEventFilter(this);
    column->addWidget(m_header);
    // The content arrives without a parent and is owned by the frame from here on.
    content->setParent(frame);
    column->addWidget(content);
    // Must follow setParent, which hides the widget; showing it while it had no parent would open
    // it as a window of its own.
    content->setVisible(m_expanded);
    m_turn->setDuration(200);
    // Each step of the animation redraws the arrow at the current angle.
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { drawArrow(v.toDouble()); });
    KitResources::followStyle(this, [this, frame, iconLabel, icon] {
        const KitStyle& s = KitResources::style();
        frame->setStyleSheet(kitFrameStyle(QStringLiteral("#expansionFrame"), s.surface, s.divider, 8));
        iconLabel->setPixmap(settingsIcon(icon, s.primary, 18).pixmap(18, 18));
        // Redraws at the resting angle, 90 when open and 0 when closed, because the arrow's pixmap
        // carries the old style's colour.
        drawArrow(m_expanded ? 90 : 0);
    });
}

bool PersistentExpansionCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        toggleExpanded();
        // The release is used up here and goes no further; other events and other objects take the
        // normal path.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Flips the state and stores it at once, so an editor built later starts with it. The content
// appears or disappears immediately, and only the arrow is animated.
void PersistentExpansionCard::toggleExpanded()
{
    m_expanded = !m_expanded;
    cloudslot::setExpansionOpen(m_key, m_expanded);
    // Stopped before the ends are changed, so a second click during the turn starts a fresh one:
    // opening runs from 0 to 90, closing from 90 to 0.
    m_turn->stop();
    // The values are doubles so that the animation gives fractions of a degree in between;
    // drawArrow reads them as double.
    m_turn->setStartValue(m_expanded ? 0.0 : 90.0);
    m_turn->setEndValue(m_expanded ? 90.0 : 0.0);
    m_turn->start();
    m_content->setVisible(m_expanded);
}

// Draws the right-pointing chevron turned clockwise by the given angle, so 90 degrees points down.
// The icon is fetched again on each call and thus has the current style's colour.
void PersistentExpansionCard::drawArrow(double degrees)
{
    const QPixmap arrow
        = settingsIcon(SettingsIcon::chevronRight, KitResources::style().secondaryText, 18).pixmap(18, 18);
    QPixmap turned(arrow.size());
    // A new pixmap has undefined content, and the corners the turned arrow does not cover must be
    // clear.
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre, turns, and moves back, so the arrow spins in place: for an
    // 18 x 18 pixmap around (9, 9). Without the two moves it would swing around the top left
    // corner.
    p.translate(turned.width() / 2.0, turned.height() / 2.0);
    p.rotate(degrees);
    p.translate(-turned.width() / 2.0, -turned.height() / 2.0);
    p.drawPixmap(0, 0, arrow);
    // The painter has to be finished before the pixmap it draws on is handed to the label.
    p.end();
    m_arrow->setPixmap(turned);
}

// ---- CloudSlotEditor -------------------------------------------------------------------

CloudSlotEditor::CloudSlotEditor(
    int slot, const CloudConnectionConfig& config, bool advancedMode, Change change, QWidget* parent)
    : QWidget(parent)
    , m_slot(slot)
    , m_advanced(advancedMode)
    , m_platformText(config.platformConnect)
    , m_change(std::move(change))
{
    // Builds the controls for the given platform and mode once. The controls of the branch not
    // taken are not created, which is why refresh tests the pointers first.
    setObjectName(QStringLiteral("slotEditor%1").arg(slot));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (m_advanced) {
        auto* row = new QHBoxLayout();
        auto* label = caption(this);
        m_platform = new QComboBox(this);
        m_platform->setObjectName(QStringLiteral("platformChoice"));
        // Added in the order of kPlatforms, so a list index is also an index into that array; the
        // handler below relies on it.
        for (const char* platform : cloudslot::kPlatforms) {
            m_platform->addItem(QString::fromLatin1(platform));
        }
        row->addWidget(label, 1);
        row->addWidget(m_platform);
        column->addLayout(row);
        AppLocalizer::bind(label, [label] { label->setText(AppL10n::current().slotConnectPlatform()); });
        // activated comes from a choice by the user, not from setCurrentIndex, so refresh does not
        // trigger it.
        connect(m_platform, &QComboBox::activated, this, [this](int index) {
            const QString platform = QString::fromLatin1(cloudslot::kPlatforms[index]);
            // The time is taken at the moment of the choice and carried in the edit, so the result
            // does not depend on when the owner applies it.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            send([platform, now](
                     const CloudConnectionConfig& c) { return cloudslot::choosePlatform(c, platform, now); });
        });
    }
    if (cloudslot::showsGatewayChoice(config, m_advanced)) {
        column->addWidget(buildGatewayChoice());
    } else {
        column->addWidget(buildConnectionFields(config));
        const AppL10n& t = AppL10n::current();
        column->addWidget(new PersistentExpansionCard(
            t.slotMoreOptions(), SettingsIcon::settings, "settings", buildOptions(config), this));
        column->addWidget(new PersistentExpansionCard(
            t.slotTopicConfiguration(), SettingsIcon::topic, "topic", buildTopics(config), this));
    }
    // The builders fill in the text fields only; the lists, radio buttons and the switch get their
    // first values here.
    refresh(config);
}

// Passes an edit to the owner, which applies it to the configuration it holds. Without a callback
// the edit is dropped. The owner may call refresh on this editor, or retire it, before this
// returns.
void CloudSlotEditor::send(std::function<CloudConnectionConfig(const CloudConnectionConfig&)> edit)
{
    if (m_change) {
        m_change(std::move(edit));
    }
}

// Only a change of the platform text calls for a new editor, as the set of controls was chosen for
// it. Changes to other fields go through refresh.
bool CloudSlotEditor::fits(const CloudConnectionConfig& next) const
{
    return next.platformConnect == m_platformText;
}

QWidget* CloudSlotEditor::buildGatewayChoice()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = heading(box);
    column->addWidget(title);
    m_new = new QRadioButton(box);
    m_new->setObjectName(QStringLiteral("newPlatformChoice"));
    m_old = new QRadioButton(box);
    m_old->setObjectName(QStringLiteral("oldPlatformChoice"));
    // The group makes the two buttons exclusive: checking one unchecks the other.
    auto* group = new QButtonGroup(box);
    group->addButton(m_new);
    group->addButton(m_old);
    auto* row = new QHBoxLayout();
    row->addWidget(m_new);
    row->addWidget(m_old);
    row->addStretch(1);
    column->addLayout(row);
    // clicked is not emitted by the setChecked calls in refresh, so showing the stored choice
    // sends no edit.
    connect(m_new, &QRadioButton::clicked, this, [this] {
        send([](const CloudConnectionConfig& c) { return cloudslot::chooseGateway(c, CloudGateway::newPlatform()); });
    });
    connect(m_old, &QRadioButton::clicked, this, [this] {
        send([](const CloudConnectionConfig& c) { return cloudslot::chooseGateway(c, CloudGateway::oldPlatform()); });
    });
    // Bound to the box, and sets the texts again from the current language each time it runs.
    AppLocalizer::bind(box, [this, title] {
        const AppL10n& t = AppL10n::current();
        title->setText(t.slotBasicConnection());
        m_new->setText(t.slotNewPlatform());
        m_old->setText(t.slotOldPlatform());
    });
    return box;
}

// The object name is more than a label: field finds the input by it, so it must be unique within
// the editor.
QLineEdit* CloudSlotEditor::addField(QWidget* parent, const char* name, const QString& text)
{
    auto* input = new QLineEdit(text, parent);
    input->setObjectName(QString::fromLatin1(name));
    return input;
}

// Searches the whole tree below the editor, including the fields inside the expansion cards. Gives
// nullptr when this editor was built without that field, as with the gateway choice.
QLineEdit* CloudSlotEditor::field(const char* objectName) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

// Fills the inputs from the configuration once. refresh does not touch these five fields, so what
// the user types stays as typed, even where the stored value differs, as it may for a port.
QWidget* CloudSlotEditor::buildConnectionFields(const CloudConnectionConfig& c)
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto* title = heading(box);
    grid->addWidget(title, 0, 0, 1, 4);
    // In order: server, port, client id, username, password. The last two have fixed texts; the
    // first three follow the language through the binding at the end.
    QLabel* labels[5];
    for (QLabel*& label : labels) {
        label = caption(box);
    }
    QLineEdit* host = addField(box, "hostInput", c.host);
    QLineEdit* port = addField(box, "portInput", QString::number(c.port));
    QLineEdit* clientId = addField(box, "clientIdInput", c.clientId);
    QLineEdit* username = addField(box, "usernameInput", c.username);
    QLineEdit* password = addField(box, "passwordInput", c.password);
    host->setPlaceholderText(QStringLiteral("mqtt.example.com"));
    port->setPlaceholderText(QStringLiteral("1883"));
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    username->setPlaceholderText(QStringLiteral("username"));
    password->setPlaceholderText(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    labels[3]->setText(QStringLiteral("username"));
    labels[4]->setText(QStringLiteral("password"));
    // The grid has four columns of equal stretch: the host takes three and the port one, and the
    // rows below use the full width.
    grid->addWidget(labels[0], 1, 0, 1, 3);
    grid->addWidget(labels[1], 1, 3);
    grid->addWidget(host, 2, 0, 1, 3);
    grid->addWidget(port, 2, 3);
    grid->addWidget(labels[2], 3, 0, 1, 4);
    grid->addWidget(clientId, 4, 0, 1, 4);
    grid->addWidget(labels[3], 5, 0, 1, 4);
    grid->addWidget(username, 6, 0, 1, 4);
    grid->addWidget(labels[4], 7, 0, 1, 4);
    grid->addWidget(password, 8, 0, 1, 4);
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }
    // textEdited reports typing by the user but not setText. Each keystroke sends its own edit,
    // and the lambda holds a copy of the text, so the edit stays valid after the signal is over.
    connect(host, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.host = text;
            return next;
        });
    });
    connect(port, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            // The stored port is a number, so the typed text is converted by portOf inside the
            // edit.
            next.port = cloudslot::portOf(text);
            return next;
        });
    });
    connect(clientId, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.clientId = text;
            return next;
        });
    });
    connect(username, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.username = text;
            return next;
        });
    });
    connect(password, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.password = text;
            return next;
        });
    });
    // Return moves the focus from host to port, client id, username and password, in that order.
    // The password is the last one and has no next field.
    const QList<QLineEdit*> order {host, port, clientId, username, password};
    for (int i = 0; i + 1 < order.size(); ++i) {
        QLineEdit* nextField = order[i + 1];
        connect(order[i], &QLineEdit::returnPressed, nextField, [nextField] { nextField->setFocus(); });
    }
    // Capturing labels by value copies the whole array of pointers, so the callback can still use
    // them after this function has returned and its local array is gone.
    AppLocalizer::bind(box, [title, labels, clientId] {
        const AppL10n& t = AppL10n::current();
        title->setText(t.slotBasicConnection());
        labels[0]->setText(t.slotServer());
        labels[1]->setText(t.slotPort());
        labels[2]->setText(t.slotClientId());
        clientId->setPlaceholderText(t.slotClientIdHint());
    });
    return box;
}

// Returns a box without a parent; the expansion card it is passed to takes it over. Only the
// keep-alive text is set here, the other controls are filled by refresh.
QWidget* CloudSlotEditor::buildOptions(const CloudConnectionConfig& c)
{
    auto* box = new QWidget();
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    auto* qosLabel = caption(box, QStringLiteral("QoS"));
    m_qos = new QComboBox(box);
    m_qos->setObjectName(QStringLiteral("qosChoice"));
    // The position in the list equals the QoS level, so the handler stores the index directly.
    m_qos->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    m_qosNote = note(box);
    m_qosNote->setObjectName(QStringLiteral("qosNote"));
    auto* keepAliveLabel = caption(box);
    m_keepAlive = addField(box, "keepAliveInput", QString::number(c.keepAlive.secs));
    m_keepAlive->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* keepAliveNote = note(box);
    auto* formatLabel = caption(box);
    m_format = new QComboBox(box);
    m_format->setObjectName(QStringLiteral("payloadFormatChoice"));
    // These item texts are themselves the stored values: the handler saves the chosen text and
    // refresh searches for it, so they must not be translated.
    m_format->addItems({QStringLiteral("Json"), QStringLiteral("Protobuf")});
    auto* sessionLabel = caption(box);
    auto* sessionFrame = new QFrame(box);
    sessionFrame->setFrameShape(QFrame::StyledPanel);
    auto* sessionLine = new QHBoxLayout(sessionFrame);
    sessionLine->setContentsMargins(8, 4, 8, 4);
    m_cleanSession = new KitSwitch(sessionFrame);
    m_cleanSession->setObjectName(QStringLiteral("cleanSessionSwitch"));
    sessionLine->addWidget(m_cleanSession);
    sessionLine->addStretch(1);
    grid->addWidget(qosLabel, 0, 0);
    grid->addWidget(keepAliveLabel, 0, 1);
    grid->addWidget(m_qos, 1, 0);
    grid->addWidget(m_keepAlive, 1, 1);
    grid->addWidget(m_qosNote, 2, 0);
    grid->addWidget(keepAliveNote, 2, 1);
    grid->addWidget(formatLabel, 3, 0);
    grid->addWidget(sessionLabel, 3, 1);
    grid->addWidget(m_format, 4, 0);
    grid->addWidget(sessionFrame, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    connect(m_qos, &QComboBox::activated, this, [this](int index) {
        send([index](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.qos = index;
            return next;
        });
    });
    // The keep-alive is converted by keepAliveOf. When the owner then calls refresh, the field is
    // rewritten if the stored number reads differently from what was typed, for example after
    // leading zeros.
    connect(m_keepAlive, &QLineEdit::textEdited, this, [this](const QString& text) {
        send([text](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.keepAlive = cloudslot::keepAliveOf(text);
            return next;
        });
    });
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        // Looked up now and captured as text, so the edit does not need the list any more.
        const QString format = m_format->itemText(index);
        send([format](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.payloadFormat = format;
            return next;
        });
    });
    connect(m_cleanSession, &QAbstractButton::clicked, this, [this](bool on) {
        send([on](const CloudConnectionConfig& c) {
            CloudConnectionConfig next = c;
            next.cleanSession = on;
            return next;
        });
    });
    AppLocalizer::bind(box, [keepAliveLabel, keepAliveNote, formatLabel, sessionLabel] {
        const AppL10n& t = AppL10n::current();
        keepAliveLabel->setText(t.slotLiveTime());
        keepAliveNote->setText(t.slotLiveTimeNote());
        formatLabel->setText(t.slotDataFormat());
        sessionLabel->setText(t.slotClearSession());
    });
    return box;
}

// Builds three equal blocks of label, input and note. Index 0 is telemetry, 1 attributes and 2
// commands, in each array here and in m_topics, and refresh uses the same order.
QWidget* CloudSlotEditor::buildTopics(const CloudConnectionConfig& c)
{
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const char* const names[3] = {"telemetryTopicInput", "attributesTopicInput", "commandsTopicInput"};
    const QString values[3] = {c.topics.telemetry, c.topics.attributes, c.topics.commands};
    QLabel* labels[3];
    QLabel* notes[3];
    for (int i = 0; i < 3; ++i) {
        labels[i] = caption(box);
        m_topics[i] = addField(box, names[i], values[i]);
        notes[i] = note(box);
        column->addWidget(labels[i]);
        column->addWidget(m_topics[i]);
        column->addWidget(notes[i]);
        connect(m_topics[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            send([i, text](const CloudConnectionConfig& conf) {
                // The conditional below yields a reference to one of the three topics, so the
                // assignment writes into the copy: with i = 1 only the attributes topic changes.
                CloudConnectionConfig next = conf;
                (i == 0 ? next.topics.telemetry : i == 1 ? next.topics.attributes : next.topics.commands) = text;
                return next;
            });
        });
        // Links the previous input to this one, which is possible only now that both exist. Return
        // thus goes from telemetry to attributes to commands and stops there.
        if (i > 0) {
            QLineEdit* current = m_topics[i];
            connect(m_topics[i - 1], &QLineEdit::returnPressed, current, [current] { current->setFocus(); });
        }
    }
    // Both arrays are captured as copies of their pointers, as the local ones end with this
    // function.
    AppLocalizer::bind(box, [labels, notes] {
        const AppL10n& t = AppL10n::current();
        labels[0]->setText(t.slotTelemetryTopic());
        notes[0]->setText(t.slotTelemetryTopicNote());
        labels[1]->setText(t.slotAttributeTopic());
        notes[1]->setText(t.slotAttributeTopicNote());
        labels[2]->setText(t.slotCommandTopic());
        notes[2]->setText(t.slotCommandTopicNote());
    });
    return box;
}

// Shows the given configuration in the existing controls without sending edits back. The owner may
// call it after every keystroke, so text fields are written only when they differ.
void CloudSlotEditor::refresh(const CloudConnectionConfig& c)
{
    if (m_platform) {
        const QSignalBlocker quiet(m_platform);
        // A configuration that matches none of the listed platforms gives -1, which shows no
        // selection.
        m_platform->setCurrentIndex(cloudslot::platformIndex(c).value_or(-1));
    }
    // Both radio buttons are made together, so testing one is enough.
    if (m_new) {
        const bool old = cloudslot::oldPlatformChosen(c);
        // In an exclusive group the checked button cannot be unchecked directly; checking its
        // partner does that. Setting both therefore ends in the right state for either value of
        // old.
        m_old->setChecked(old);
        m_new->setChecked(!old);
    }
    // The options and the topics are built together, so this one test covers the format, session,
    // keep-alive and topic controls too.
    if (m_qos) {
        const QSignalBlocker quiet(m_qos);
        // A level outside 0 to 2, such as 3, selects nothing and leaves the note below empty. The
        // range is checked before the cast to int.
        m_qos->setCurrentIndex(c.qos >= 0 && c.qos <= 2 ? static_cast<int>(c.qos) : -1);
        const AppL10n& t = AppL10n::current();
        m_qosNote->setText(c.qos == 0 ? t.slotQos0()
                : c.qos == 1          ? t.slotQos1()
                : c.qos == 2          ? t.slotQos2()
                                      : QString());
        const QString keepAlive = QString::number(c.keepAlive.secs);
        // setText would move the cursor to the end. After typing 60 the stored value reads 60 as
        // well, so the field is left alone and the cursor stays in place.
        if (m_keepAlive->text() != keepAlive) {
            m_keepAlive->setText(keepAlive);
        }
        selectText(m_format, c.payloadFormat);
        m_cleanSession->setChecked(c.cleanSession);
        const QString topics[3] = {c.topics.telemetry, c.topics.attributes, c.topics.commands};
        for (int i = 0; i < 3; ++i) {
            // The same guard for the topics: someone editing the middle of a topic keeps the
            // cursor there.
            if (m_topics[i]->text() != topics[i]) {
                m_topics[i]->setText(topics[i]);
            }
        }
    }
}
