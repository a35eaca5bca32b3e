/*
 * Draws a work order's events as panels in one card, with a second card below for writing a
 * comment, choosing an attachment and sending them. The events body is thrown away and rebuilt
 * from the held detail whenever the detail, the rights, the expanded state or the references'
 * titles change, while the actions card is built once and only updated. Clicks go to the
 * controller, which answers through signals that become toasts, button states or a reload request.
 * A sent comment appears in the list only when the owner passes in a newly loaded detail.
 */
#include "ui/workorders/workorder_events_section.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_detail_rules.h"
#include "ui/workorders/workorder_references_section.h"
#include "ui/workorders/workorder_section_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace brenmor_client;

namespace {

// Events of this type get the framed panel with title, subtitle and comment box; other types get
// the compact bullet lines.
const QString kComment = QStringLiteral("COMMENT");

// Changes a copy of the widget's own font, so the family and other attributes stay. Without
// `semiBold` the weight is left as it is, not reset to normal.
void setPixelSize(QWidget* w, int size, bool semiBold = false)
{
    QFont font = w->font();
    font.setPixelSize(size);
    if (semiBold) {
        font.setWeight(QFont::DemiBold);
    }
    w->setFont(font);
}

// Replaces only the text role in a copy of the palette; the other roles keep their colours.
void setTextColor(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

} // namespace

// The controller is constructed from `m_env` and from makeAsk(), which reads `m_env` too, so
// `m_env` must be declared before `m_controller` in the class. `references` may be null; entity
// titles are then worked out from the detail's users alone.
WorkorderEventsSection::WorkorderEventsSection(WorkorderSectionsEnvPtr env, WorkorderView detail,
    WorkorderRights rights, const WorkorderReferencesSection* references, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_detail(std::move(detail))
    , m_rights(rights)
    , m_references(references)
    , m_controller(m_env->context->platformClient(), makeAsk())
{
    setObjectName(QStringLiteral("workorderEvents"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* eventsCard = new KitCard(this);
    eventsCard->setObjectName(QStringLiteral("eventsCard"));
    m_eventsLayout = eventsCard->body();
    column->addWidget(eventsCard);

    auto* actions = new KitCard(this);
    actions->setObjectName(QStringLiteral("actionsCard"));
    m_actionsCard = actions;
    auto* heading = new QLabel(actions);
    setPixelSize(heading, 16, true);
    actions->body()->addWidget(heading);
    auto* commentLabel = new QLabel(actions);
    setPixelSize(commentLabel, 13);
    actions->body()->addWidget(commentLabel);
    m_comment = new QPlainTextEdit(actions);
    m_comment->setObjectName(QStringLiteral("commentBox"));
    const int line = m_comment->fontMetrics().lineSpacing();
    // The box is between three and six text lines high, with 16 pixels added for its surroundings:
    // at a line spacing of 15 that gives 61 to 106 pixels.
    m_comment->setMinimumHeight(3 * line + 16);
    m_comment->setMaximumHeight(6 * line + 16);
    actions->body()->addWidget(m_comment);
    auto* row = new QHBoxLayout();
    m_attachButton = new KitButton(KitButton::Kind::light, QString(), actions);
    m_attachButton->setObjectName(QStringLiteral("attachButton"));
    connect(m_attachButton, &QAbstractButton::clicked, this, [this] { pickAttachment(); });
    m_attachButton->setIconSize(QSize(16, 16));
    row->addWidget(m_attachButton);
    m_clearButton = new QToolButton(actions);
    m_clearButton->setObjectName(QStringLiteral("clearAttachment"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setIcon(kitSvgIcon(workordersections::icons::clear, kitColor(KitColor::errorText), 18));
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { clearAttachment(); });
    row->addWidget(m_clearButton);
    row->addStretch(1);
    m_sendButton = new KitButton(KitButton::Kind::primary, QString(), actions);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(m_sendButton, &QAbstractButton::clicked, this, [this] { send(); });
    row->addWidget(m_sendButton);
    actions->body()->addLayout(row);
    column->addWidget(actions);

    // The headings and buttons above were created without text and get it here. rebuild() belongs
    // to the same step because the event panels hold translated strings of their own. The function
    // uses both cards, the comment box and the buttons, so it is bound after they exist.
    AppLocalizer::bind(this, [this, heading, commentLabel] {
        const AppL10n& t = AppL10n::current();
        heading->setText(t.woSectionActions());
        commentLabel->setText(t.woSectionCommentLabel());
        m_comment->setPlaceholderText(t.woSectionCommentHint());
        m_attachButton->setText(t.woSectionAttachmentButton());
        m_clearButton->setToolTip(t.woSectionClear());
        m_sendButton->setText(t.woSectionSend());
        rebuild();
    });
    // Entity titles are read while the panels are being built, so a title that becomes known later
    // shows only after another rebuild.
    if (m_references) {
        connect(m_references, &WorkorderReferencesSection::displaysChanged, this, [this] { rebuild(); });
    }
    // A change in the controller touches just the buttons; the event panels do not depend on it
    // and are left standing.
    connect(&m_controller, &WorkorderEventsController::changed, this, [this] { updateActionButtons(); });
    connect(&m_controller, &WorkorderEventsController::pickFailed, this,
        [this](const QString& text) { KitToast::show(this, text, KitToast::Kind::failure); });
    connect(&m_controller, &WorkorderEventsController::commentMissing, this,
        [this] { KitToast::show(this, AppL10n::current().woSectionEnterCommentOrAttachment()); });
    // On failure the typed comment stays in the box, so the user can send it again without
    // retyping. The box is emptied only on success.
    connect(&m_controller, &WorkorderEventsController::sent, this, [this](bool ok) {
        if (!ok) {
            KitToast::show(this, AppL10n::current().woSectionFailed(), KitToast::Kind::failure);
            updateActionButtons();
            return;
        }
        m_comment->clear();
        KitToast::show(this, AppL10n::current().woSectionSuccessful(), KitToast::Kind::success);
        updateActionButtons();
        // The section does not add the new event itself. It asks its owner to load the detail
        // again, and the event arrives through setDetail().
        emit reloadRequested();
    });
    // The signal is passed on whether or not the file could be opened; the toast appears only for
    // a file that was saved but not opened.
    connect(&m_controller, &WorkorderEventsController::attachmentSaved, this, [this](const QString& path, bool opened) {
        if (!opened) {
            KitToast::show(this, AppL10n::current().woSectionAttachmentNotOpened());
        }
        emit attachmentSaved(path, opened);
    });
    connect(&m_controller, &WorkorderEventsController::downloadFailed, this,
        [this] { KitToast::show(this, AppL10n::current().woSectionDownloadFailed(), KitToast::Kind::failure); });
    updateActionButtons();
}

WorkorderEventsSection::~WorkorderEventsSection() = default;

// Runs while the controller is being constructed, so it may read `m_env` but must not touch the
// controller or the widgets, which do not exist yet. Without a picker in the environment,
// `ask.pickAttachment` stays empty.
WorkorderEventsAsk WorkorderEventsSection::makeAsk()
{
    const WorkorderSectionsEnvPtr& env = m_env;
    WorkorderEventsAsk ask;
    if (env->pickAttachment) {
        // `env` is a reference to the member, but capturing it by value copies the shared pointer,
        // so the callback holds the environment itself. The section is passed to the picker as its
        // widget.
        ask.pickAttachment = [this, env] { return env->pickAttachment(this); };
    }
    ask.saveDirectory = env->context->saveDirectory;
    ask.openFile = env->context->openFile;
    ask.revealFile = env->context->revealFile;
    ask.nowMs = [context = env->context] { return context->nowMs(); };
    return ask;
}

// Detail and rights are replaced together before the rebuild, so the panels and the actions card's
// visibility come from the same load. The expanded state, the typed comment and the chosen
// attachment are not touched here.
void WorkorderEventsSection::setDetail(WorkorderView detail, WorkorderRights rights)
{
    m_detail = std::move(detail);
    m_rights = rights;
    rebuild();
}

// Rebuilds even when the value is unchanged, since the toggle's label and the number of shown
// events are both decided during the build.
void WorkorderEventsSection::setEventsExpanded(bool expanded)
{
    m_eventsExpanded = expanded;
    rebuild();
}

// ---------------------------------------------------------------------------------------
// Building

void WorkorderEventsSection::rebuild()
{
    // The card is hidden rather than removed when the user may not act, so a half-written comment
    // is still there if the right comes back with a later detail.
    m_actionsCard->setVisible(m_rights.act());
    if (m_eventsBody) {
        // Deleted later: the tap that asked for the rebuild may come from inside it.
        m_eventsBody->hide();
        // Detaching takes the old body out of the card at once. Otherwise it would keep its place
        // in the layout beside the new one until the event loop gets round to deleting it.
        m_eventsBody->setParent(nullptr);
        m_eventsBody->deleteLater();
    }
    const AppL10n& t = AppL10n::current();
    m_eventsBody = new QWidget(this);
    auto* column = new QVBoxLayout(m_eventsBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(t.woSectionEvents(), m_eventsBody);
    setPixelSize(title, 16, true);
    header->addWidget(title);
    // The toggle is offered only if the event list can be collapsed at all; `m_eventsExpanded`
    // keeps its value either way.
    if (workorderEventsCollapsible(m_detail.events)) {
        auto* toggle = new KitButton(KitButton::Kind::text,
            m_eventsExpanded ? t.woSectionCollapse() + QStringLiteral(" ▴")
                             : t.woSectionExpand() + QStringLiteral(" ▾"),
            m_eventsBody);
        toggle->setObjectName(QStringLiteral("eventsToggle"));
        connect(toggle, &QAbstractButton::clicked, this, [this] { setEventsExpanded(!m_eventsExpanded); });
        header->addWidget(toggle);
    }
    header->addStretch(1);
    column->addLayout(header);

    const auto shown = visibleWorkorderEvents(m_detail.events, m_eventsExpanded);
    if (shown.empty()) {
        auto* none = new QWidget(m_eventsBody);
        none->setObjectName(QStringLiteral("noEvents"));
        auto* row = new QHBoxLayout(none);
        row->setContentsMargins(0, 12, 0, 12);
        auto* icon = new QLabel(none);
        icon->setPixmap(kitIconPixmap(KitIcon::info, kitColor(KitColor::hintText), 18));
        auto* text = new QLabel(t.woSectionNoEvents(), none);
        setTextColor(text, kitColor(KitColor::hintText));
        row->addStretch(1);
        row->addWidget(icon);
        row->addWidget(text);
        row->addStretch(1);
        column->addWidget(none);
    }

    const auto users = workorderUsersById(m_detail);
    // Prefers the references section, which may know titles of more entities than the detail's
    // users. The lambda holds `users` by reference, so it must not be kept beyond this call.
    const auto entityTitle = [this, &users](const QString& type, const QString& id) {
        if (m_references) {
            return m_references->entityDisplayTitle(type, id);
        }
        return workorderEntityDisplayTitle(users, {}, type, id);
    };
    // Computed from the shown events, not from all of them, so that its indexes match `i` below.
    // With true, false, true for three compact events, the first and third panels carry a type
    // label and the second goes without.
    const std::vector<bool> runStarts = workorderEventRunStarts(shown);
    const QColor brand = kitColor(KitColor::linkText);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const WorkorderEvent& event = shown[i];
        const auto details = workorderEventDetails(t, event, entityTitle);
        const QString actor = workorderEventActorDisplay(event, users);
        QStringList texts; // what tests read back
        if (event.eventType == kComment) {
            auto* panel = new QFrame(m_eventsBody);
            panel->setObjectName(QStringLiteral("commentPanel"));
            QColor tint = brand;
            // An alpha of 18 out of 255 is about 7 percent, a faint wash of the link colour. The
            // style sheets below need HexArgb for it, since the plain colour name would drop the
            // alpha: 18 is written as the leading "12" in "#12rrggbb".
            tint.setAlpha(18);
            // The rule is tied to the object name so that the border and background stay on the
            // panel and do not spread to the labels inside it.
            panel->setStyleSheet(QStringLiteral("#commentPanel { background: %1; border: 1px solid %2; "
                                                "border-radius: 10px; }")
                                     .arg(tint.name(QColor::HexArgb), brand.name()));
            auto* body = new QVBoxLayout(panel);
            body->setContentsMargins(12, 10, 12, 10);
            body->setSpacing(6);
            auto* top = new QHBoxLayout();
            auto* icon = new QLabel(panel);
            icon->setFixedSize(30, 30);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(kitSvgPixmap(workordersections::icons::chat, brand, 18, icon->devicePixelRatioF()));
            icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
            top->addWidget(icon);
            auto* names = new QVBoxLayout();
            names->setSpacing(2);
            const QString titleText = actor.isEmpty() ? t.woSectionCommentFallback() : actor;
            auto* titleLabel = new workordersections::ElidedLabel(titleText, panel);
            setPixelSize(titleLabel, 14, true);
            auto* subtitle = new workordersections::ElidedLabel(workorderCommentSubtitle(t, event), panel);
            setPixelSize(subtitle, 12);
            setTextColor(subtitle, kitColor(KitColor::hintText));
            names->addWidget(titleLabel);
            names->addWidget(subtitle);
            top->addLayout(names, 1);
            body->addLayout(top);
            texts << titleLabel->fullText() << subtitle->fullText();
            // A missing comment and one of nothing but white space are treated alike: no box and
            // no entry in `texts`. The panel itself still appears, for instance for an event that
            // only brings an attachment.
            const QString comment = event.comment.value_or(QString()).trimmed();
            if (!comment.isEmpty()) {
                auto* box = new QLabel(comment, panel);
                box->setObjectName(QStringLiteral("commentText"));
                box->setWordWrap(true);
                box->setTextInteractionFlags(Qt::TextSelectableByMouse);
                box->setStyleSheet(
                    QStringLiteral("#commentText { background: %1; border: 1px solid %2; "
                                   "border-radius: 6px; padding: 8px; }")
                        .arg(kitColor(KitColor::workorderSurface).name(), kitColor(KitColor::tableRowLine).name()));
                body->addWidget(box);
                texts << comment;
            }
            if (!details.empty()) {
                QStringList parts;
                for (const auto& d : details) {
                    parts << d.text();
                }
                auto* line = new workordersections::LineLimitedLabel(parts.join(QStringLiteral(" · ")), 3, panel);
                setPixelSize(line, 12);
                body->addWidget(line);
                // The full text is recorded, not what fits in the label, so reading it back does
                // not depend on the panel's width.
                texts << line->fullText();
            }
            if (event.hasAttachment()) {
                body->addWidget(attachmentRow(event, panel, texts));
            }
            // The property stores a copy of the list, so it has to be set after attachmentRow()
            // has added the file name.
            panel->setProperty("texts", texts);
            column->addWidget(panel);
            continue;
        }
        auto* panel = new QWidget(m_eventsBody);
        panel->setObjectName(QStringLiteral("compactPanel"));
        auto* body = new QVBoxLayout(panel);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(4);
        if (runStarts[i]) {
            auto* label = new QLabel(workorderEventTypeLabel(t, event.eventType), panel);
            setTextColor(label, kitColor(KitColor::noteText));
            body->addWidget(label);
            texts << label->text();
        } else {
            // An empty entry stands in for the label, so the first entry of a compact panel is
            // always the label's place and its event lines start at the second.
            texts << QString();
        }
        for (const QString& lineText : workorderCompactEventLines(t, event, details, actor)) {
            auto* row = new QHBoxLayout();
            auto* dot = new QLabel(panel);
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(kitFillStyle(kitColor(KitColor::hintText)));
            // Aligned to the top so that the dot stays beside the first line when the text wraps
            // to two.
            row->addWidget(dot, 0, Qt::AlignTop);
            auto* text = new workordersections::LineLimitedLabel(lineText, 2, panel);
            setPixelSize(text, 12);
            setTextColor(text, kitColor(KitColor::hintText));
            row->addWidget(text, 1);
            body->addLayout(row);
            texts << lineText;
        }
        // An attachment given when the work order was created (or with another event).
        if (event.hasAttachment()) {
            body->addWidget(attachmentRow(event, panel, texts));
        }
        panel->setProperty("texts", texts);
        column->addWidget(panel);
    }
    // The body was created as a child of the section; adding it to the layout moves it into the
    // events card, already filled.
    m_eventsLayout->addWidget(m_eventsBody);
}

// Reads `event.attachment` without checking it, so callers must test hasAttachment() first, as
// both do in rebuild(). The shown name is also added to `texts` in brackets: "plan.pdf" becomes
// "[plan.pdf]".
QWidget* WorkorderEventsSection::attachmentRow(const WorkorderEvent& event, QWidget* parent, QStringList& texts)
{
    const AppL10n& t = AppL10n::current();
    const QColor brand = kitColor(KitColor::linkText);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("attachmentRow"));
    row->setStyleSheet(kitFrameStyle(
        QStringLiteral("#attachmentRow"), kitColor(KitColor::workorderSurface), kitColor(KitColor::tableRowLine), 6));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 4, 4);
    auto* fileIcon = new QLabel(row);
    fileIcon->setPixmap(
        kitSvgPixmap(workordersections::icons::file, kitColor(KitColor::noteText), 18, fileIcon->devicePixelRatioF()));
    line->addWidget(fileIcon);
    // A blank file name would leave an empty row, so a general translated name takes its place.
    const QString name = event.attachment->fileName.trimmed().isEmpty() ? t.woSectionAttachmentFallback()
                                                                        : event.attachment->fileName.trimmed();
    auto* nameLabel = new workordersections::LineLimitedLabel(name, 2, row);
    line->addWidget(nameLabel, 1);
    auto* download = new QToolButton(row);
    download->setObjectName(QStringLiteral("downloadAttachment"));
    download->setAutoRaise(true);
    download->setIcon(kitSvgIcon(workordersections::icons::download, brand, 18));
    download->setToolTip(t.woSectionDownload());
    // The click comes long after the build, when the list that `event` belongs to is gone. The
    // button therefore keeps a copy of the id and the event is looked up again in the detail held
    // at that moment.
    const QString eventId = event.id;
    connect(download, &QToolButton::clicked, this, [this, eventId] { downloadAttachment(eventId); });
    line->addWidget(download);
    texts << QStringLiteral("[") + name + QStringLiteral("]");
    return row;
}

// Gives one string per event panel, in the order they were created, with the panel's entries on
// separate lines. Children without the "texts" property, such as the title, the toggle and the "no
// events" row, are skipped. A compact panel without a type label yields a string that begins with
// a line break, as its first entry is empty.
QStringList WorkorderEventsSection::shownEventTexts() const
{
    QStringList out;
    if (!m_eventsBody) {
        return out;
    }
    for (QObject* child : m_eventsBody->children()) {
        auto* panel = qobject_cast<QWidget*>(child);
        if (panel && panel->property("texts").isValid()) {
            out << panel->property("texts").toStringList().join(QLatin1Char('\n'));
        }
    }
    return out;
}

// Derives the buttons' look entirely from the controller's present state, so it can be called at
// any time and as often as needed.
void WorkorderEventsSection::updateActionButtons()
{
    // Outlined while no attachment is chosen, filled once one is.
    const bool chosen = m_controller.attachment().has_value();
    m_attachButton->setKind(chosen ? KitButton::Kind::primary : KitButton::Kind::light);
    // The icon colour has to change along with the button kind: the link colour on the outlined
    // button, the on-accent colour on the filled one.
    m_attachButton->setIcon(kitSvgIcon(
        workordersections::icons::upload, chosen ? kitColor(KitColor::onAccent) : kitColor(KitColor::linkText), 16));
    m_sendButton->setIcon(kitSvgIcon(workordersections::icons::send, kitColor(KitColor::onAccent), 16));
    m_clearButton->setVisible(chosen);
    // Locked while a submission is running and released by the next call after it ends, which is
    // why the handler for `sent` calls this on success and on failure.
    m_sendButton->setEnabled(!m_controller.submitting());
}

// ---------------------------------------------------------------------------------------
// Comment and attachment

void WorkorderEventsSection::setCommentText(const QString& text)
{
    m_comment->setPlainText(text);
}

QString WorkorderEventsSection::commentText() const
{
    return m_comment->toPlainText();
}

// Returns without waiting for the choice. What comes of it is reported by the controller's
// signals, which the constructor connects to the buttons and the failure toast.
void WorkorderEventsSection::pickAttachment()
{
    m_calls.run(
        [&] { runInBackground(m_controller.pickAttachment(), QStringLiteral("Pick a work-order attachment")); });
}

void WorkorderEventsSection::clearAttachment()
{
    // The buttons are not updated here; they follow the controller's changed() signal.
    m_controller.clearAttachment();
}

void WorkorderEventsSection::send()
{
    // The button is disabled during a submission, but this method can also be reached without it,
    // so a second call is turned away here as well.
    if (m_controller.submitting()) {
        return;
    }
    m_calls.run([&] {
        runInBackground(
            m_controller.send(m_detail.workorder.id, commentText()), QStringLiteral("Send a work-order comment"));
    });
}

// ---------------------------------------------------------------------------------------
// Download

void WorkorderEventsSection::downloadAttachment(const QString& eventId)
{
    // Searches the detail held now, which may be newer than the one the clicked row was built
    // from. If the event or its attachment is no longer in it, nothing is downloaded and no
    // message is shown.
    for (const WorkorderEvent& event : m_detail.events) {
        if (event.id == eventId && event.hasAttachment()) {
            m_calls.run([&] {
                runInBackground(m_controller.downloadAttachment(m_detail.workorder.id, event),
                    QStringLiteral("Download a work-order attachment"));
            });
            return;
        }
    }
}
