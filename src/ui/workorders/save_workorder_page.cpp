/*
 * Shows the form that creates a work order or edits one, and leaves its state and saving to a
 * SaveWorkorderController. Clicks go from the widgets to the controller, which asks back through
 * the choosers for a type, a reference or an attachment; its signals then make the page redraw the
 * affected part or show a toast. Title and description live in their input fields until submit()
 * hands them over, while references, type and attachment are read from the controller. The form
 * must be built before the signals are connected. Edit mode leaves out the controls for adding or
 * removing references and for the attachment.
 */
#include "ui/workorders/save_workorder_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace brenmor_client;

namespace {

const char* const kTaskSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"><rect x="5" y="4.5" width="14" height="16" rx="2"/><path d="M9 4.5V3h6v1.5M8.5 10.5l1.5 1.5 3-3M8.5 16h7"/></g>)";
const char* const kAddSvg
    = R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
const char* const kDeleteSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10.5 11v5.5M13.5 11v5.5"/></g>)";
const char* const kAttachSvg
    = R"(<path d="M20 11.5l-7.8 7.8a5 5 0 0 1-7.1-7.1l8.2-8.2a3.3 3.3 0 0 1 4.7 4.7l-8.2 8.2a1.7 1.7 0 0 1-2.4-2.4l7.4-7.4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
const char* const kCloseCircleSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M9 9l6 6M15 9l-6 6"/></g>)";
const char* const kUploadSvg
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M12 15.5V4.5M7.5 9L12 4.5 16.5 9M5 15v4.5h14V15"/></g>)";

// The font is set through QFont, the colour through a style sheet. The transparent background and
// missing border undo what a label could otherwise inherit from an ancestor's style sheet.
// color.name() gives #RRGGBB, so an alpha value is dropped.
void styleLabel(QLabel* l, int pixelSize, bool semiBold, const QColor& color)
{
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    if (semiBold) {
        f.setWeight(QFont::DemiBold);
    }
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
}

QLabel* label(const QString& text, int pixelSize, bool semiBold, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    styleLabel(l, pixelSize, semiBold, color);
    return l;
}

// One line of text cut with an ellipsis to the width the layout gives it.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QString text, QWidget* parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        // An explicit minimum replaces the one QLabel derives from its text; without it a long
        // text would keep the row from getting narrower.
        setMinimumWidth(40);
        setToolTip(m_full);
        setText(m_full);
    }
    QSize sizeHint() const override
    {
        // Measured from the full text, not the shown one. Otherwise the hint would shrink with
        // each cut and the label would not ask for its room back when the page widens.
        return QSize(fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Always cuts from m_full, so widening brings letters back. Setting the text here does not
        // change the hinted width, which keeps the layout from chasing its own result.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

QToolButton* iconButton(const char* svg, const QColor& color, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(kitSvgIcon(svg, color, 20));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A section box: the caption (semi-bold) over a divider, then `body`.
QWidget* section(const QString& caption, QWidget* parent, QVBoxLayout** body, QLabel** captionLabel = nullptr)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("workorderSection"));
    applyWorkorderCardDecoration(box);
    // The caller gets this same column through `body`, so whatever it adds lands below the caption
    // and the divider.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    QLabel* c = label(caption, 15, true, KitResources::style().text, box);
    // Only callers that reword or hide the caption later need the label.
    if (captionLabel) {
        *captionLabel = c;
    }
    column->addWidget(c);
    column->addWidget(new KitDivider(Qt::Horizontal, box));
    *body = column;
    return box;
}

} // namespace

SaveWorkorderPage::SaveWorkorderPage(ThingsboardClient& client, std::optional<QString> workorderId,
    std::optional<WorkorderSaveDraft> draft, std::function<void()> saved, QWidget* parent)
    : QWidget(parent)
    , m_loader(workorderRefLoaderFor(client))
    , m_controller(client.getWorkorderService(), std::move(workorderId), std::move(draft), makeAsk())
    , m_saved(std::move(saved))
{
    // The default choosers are set in the constructor body, after makeAsk() has already run in the
    // initialiser list. That works because the ask's functions look m_choosers up only when they
    // are called.
    m_choosers.entityType = [](QWidget* anchor) { return chooseWorkorderEntityType(anchor); };
    // The loader is captured by value, so this chooser does not depend on the page's own member.
    m_choosers.reference = [loader = m_loader](QWidget* anchor, QString entityType, std::optional<QString> projectId,
                               QStringList excludedIds) {
        return selectWorkorderRef(anchor, loader, std::move(entityType), std::move(projectId), std::move(excludedIds));
    };
    m_choosers.attachment = [](QWidget* page) { return pickWorkorderAttachment(page); };
    // Comes before the connections: the handlers below write to widgets that buildForm() creates.
    buildForm();

    connect(&m_controller, &SaveWorkorderController::referencesChanged, this, [this] { rebuildReferences(); });
    connect(&m_controller, &SaveWorkorderController::attachmentChanged, this, [this] { showAttachment(); });
    connect(&m_controller, &SaveWorkorderController::submittingChanged, this, [this] { showSubmitting(); });
    // Reading the chosen file failed; the reason goes into the toast text and the form stays as it
    // is.
    connect(&m_controller, &SaveWorkorderController::attachmentReadFailed, this, [this](const QString& reason) {
        KitToast::showFailure(this, AppL10n::current().saveWorkorderAttachmentReadFailed(reason));
    });
    connect(&m_controller, &SaveWorkorderController::missingFields, this,
        [this] { KitToast::show(this, AppL10n::current().saveWorkorderMissingFields(), KitToast::Kind::warning); });
    connect(&m_controller, &SaveWorkorderController::noChanges, this,
        [this] { KitToast::show(this, AppL10n::current().saveWorkorderNoChanges(), KitToast::Kind::info); });
    connect(&m_controller, &SaveWorkorderController::saveFailed, this, [this] {
        const AppL10n& t = AppL10n::current();
        KitToast::showFailure(this, editMode() ? t.saveWorkorderUpdateFailed() : t.saveWorkorderCreateFailed());
    });
    // The toast comes before the callback, since the callback may leave the page: the one from
    // makeSaveWorkorderPage() goes back.
    connect(&m_controller, &SaveWorkorderController::saved, this, [this] {
        const AppL10n& t = AppL10n::current();
        KitToast::showSuccess(this, editMode() ? t.saveWorkorderSaved() : t.saveWorkorderCreated());
        if (m_saved) {
            m_saved();
        }
    });
}

SaveWorkorderPage::~SaveWorkorderPage() = default;

// Called from the constructor's initialiser list, so it may only capture `this`. Calling or
// copying a chooser here would reach m_choosers before the constructor has filled it.
SaveWorkorderAsk SaveWorkorderPage::makeAsk()
{
    // The choosers are read when asked: a test may put its own after construction.
    SaveWorkorderAsk ask;
    ask.entityType = [this] { return m_choosers.entityType(this); };
    ask.reference = [this](QString entityType, std::optional<QString> projectId, QStringList excludedIds) {
        return m_choosers.reference(this, std::move(entityType), std::move(projectId), std::move(excludedIds));
    };
    ask.attachment = [this] { return m_choosers.attachment(this); };
    return ask;
}

// An empty entry keeps the chooser already in place. That way m_choosers never takes an empty
// function, and the ask's functions can call it without a test.
void SaveWorkorderPage::setChoosers(Choosers choosers)
{
    if (choosers.entityType) {
        m_choosers.entityType = std::move(choosers.entityType);
    }
    if (choosers.reference) {
        m_choosers.reference = std::move(choosers.reference);
    }
    if (choosers.attachment) {
        m_choosers.attachment = std::move(choosers.attachment);
    }
}

// Runs once, from the constructor. The reference count and rows, the attachment value and the
// submit text are left empty here; showing them is the work of rebuildReferences(),
// showAttachment() and showSubmitting(), which the language callback at the end calls.
void SaveWorkorderPage::buildForm()
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    const QString pageTitle = editMode() ? t.saveWorkorderEditTitle() : t.saveWorkorderCreateTitle();
    s.bar->setTitle(pageTitle);

    auto* scroll = kitScrollArea(nullptr, this, {.horizontal = Qt::ScrollBarAlwaysOff});
    auto* outer = new QWidget();
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(12, 12, 12, 12);
    auto* body = new QWidget(outer);
    // The layout centres a widget that has reached its maximum width. With `outer` 1000 pixels
    // wide, 976 remain inside the margins, so the form takes 760 and leaves 108 on each side.
    body->setMaximumWidth(760);
    centring->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Header box.
    auto* header = new QWidget(body);
    header->setObjectName(QStringLiteral("workorderHeader"));
    applyWorkorderCardDecoration(header);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 14, 14, 14);
    headerRow->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    QColor tint = style.brand;
    tint.setAlphaF(0.12);
    // HexArgb is needed to keep the 12 % alpha; the plain name() would give the solid brand
    // colour.
    icon->setStyleSheet(
        QStringLiteral("background: %1; border: none; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    // Drawn for the screen's pixel ratio so that the icon stays sharp on a scaled display.
    icon->setPixmap(kitSvgPixmap(kTaskSvg, style.brand, 24, devicePixelRatioF()));
    headerRow->addWidget(icon);
    auto* headerText = new QVBoxLayout();
    headerText->setSpacing(2);
    QLabel* headerTitle = label(pageTitle, 16, true, style.text, header);
    QLabel* headerHint = label(t.saveWorkorderHeaderHint(), 13, false, style.secondaryText, header);
    headerText->addWidget(headerTitle);
    headerText->addWidget(headerHint);
    headerRow->addLayout(headerText, 1);
    column->addWidget(header);

    // Basic info.
    QVBoxLayout* basic = nullptr;
    QLabel* basicCaption = nullptr;
    column->addWidget(section(t.saveWorkorderBasicInfo(), body, &basic, &basicCaption));
    // The red asterisk is markup, which is why the two captions that use it are set to rich text.
    const QString required = QStringLiteral(" <span style='color:%1'>*</span>").arg(style.danger.name());
    auto* titleCaption = label(QString(), 14, false, style.text, body);
    titleCaption->setTextFormat(Qt::RichText);
    // The translated label is escaped before the markup is added, so a "<" or "&" in a translation
    // shows as itself.
    titleCaption->setText(t.saveWorkorderTitleLabel().toHtmlEscaped() + required);
    basic->addWidget(titleCaption);
    m_title = new QLineEdit(m_controller.initial().title, body);
    m_title->setPlaceholderText(t.saveWorkorderTitleHint());
    basic->addWidget(m_title);
    basic->addWidget(new KitDivider(Qt::Horizontal, body));
    // A choice in the cell goes straight to the controller, which holds the type until the form is
    // submitted.
    m_typeCell = new WorkorderTypeCell(
        m_controller.workorderType(), [this](QString type) { m_controller.setWorkorderType(std::move(type)); }, body);
    basic->addWidget(m_typeCell);
    basic->addWidget(new KitDivider(Qt::Horizontal, body));
    auto* descriptionCaption = label(QString(), 14, false, style.text, body);
    descriptionCaption->setTextFormat(Qt::RichText);
    descriptionCaption->setText(t.saveWorkorderDescriptionLabel().toHtmlEscaped() + required);
    basic->addWidget(descriptionCaption);
    m_description = new QPlainTextEdit(m_controller.initial().description, body);
    m_description->setPlaceholderText(t.saveWorkorderDescriptionHint());
    // The field is between five and eight lines high, plus 12 pixels: a line spacing of 16 gives
    // 92 to 140. A longer text scrolls inside the field.
    const int line = m_description->fontMetrics().lineSpacing();
    m_description->setMinimumHeight(line * 5 + 12);
    m_description->setMaximumHeight(line * 8 + 12);
    basic->addWidget(m_description);

    // Related entities.
    QVBoxLayout* related = nullptr;
    QLabel* relatedCaption = nullptr;
    QWidget* relatedBox = section(QString(), body, &related, &relatedCaption);
    // This section's heading needs the count and the add button beside it, so the built-in caption
    // is hidden and a row of its own takes the place.
    relatedCaption->hide();
    auto* relatedHeader = new QHBoxLayout();
    QLabel* relatedTitle = label(t.saveWorkorderRelatedEntity(), 15, true, style.text, relatedBox);
    relatedHeader->addWidget(relatedTitle);
    m_refCount = label(QString(), 13, false, style.secondaryText, relatedBox);
    relatedHeader->addWidget(m_refCount);
    relatedHeader->addStretch(1);
    QToolButton* add = nullptr;
    // References can be added only while creating: workorderUpdateRequest() sets title,
    // description and type alone. `add` stays null in edit mode, and the language callback tests
    // it.
    if (!editMode()) {
        add = new QToolButton(relatedBox);
        add->setObjectName(QStringLiteral("addRelation"));
        add->setText(t.saveWorkorderAddRelation());
        add->setIcon(kitSvgIcon(kAddSvg, style.primary, 16));
        add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        add->setLayoutDirection(Qt::RightToLeft); // the icon at the end
        add->setAutoRaise(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(kitTextColorStyle(style.primary));
        // The returned task is dropped on purpose: a QCoro coroutine starts when it is called and
        // goes on without its handle. The start is wrapped in m_calls.run(), as it is for the
        // attachment and the submit button.
        connect(add, &QToolButton::clicked, this, [this] { m_calls.run([this] { addReference(); }); });
        relatedHeader->addWidget(add);
    }
    // Index 0 puts the heading above the hidden caption and the divider that section() has already
    // added.
    related->insertLayout(0, relatedHeader);
    m_refRows = new QVBoxLayout();
    m_refRows->setSpacing(0);
    related->addLayout(m_refRows);
    column->addWidget(relatedBox);

    // Attachment (create only).
    QLabel* attachmentCaption = nullptr;
    QLabel* attachmentLabel = nullptr;
    QToolButton* upload = nullptr;
    // In edit mode none of these widgets exist, so code that touches them later has to test for
    // that first, as showAttachment() and the language callback do.
    if (!editMode()) {
        QVBoxLayout* attachmentBody = nullptr;
        column->addWidget(section(t.saveWorkorderAttachment(), body, &attachmentBody, &attachmentCaption));
        auto* row = new QHBoxLayout();
        auto* attachIcon = new QLabel(body);
        attachIcon->setPixmap(kitSvgPixmap(kAttachSvg, style.secondaryText, 20, devicePixelRatioF()));
        row->addWidget(attachIcon);
        attachmentLabel = label(t.saveWorkorderAttachment(), 14, false, style.text, body);
        row->addWidget(attachmentLabel);
        m_attachmentValue = label(QString(), 13, false, style.secondaryText, body);
        m_attachmentValue->setObjectName(QStringLiteral("attachmentValue"));
        // The small minimum lets a long file name give way instead of widening the form; the
        // tooltip holds the whole text.
        m_attachmentValue->setMinimumWidth(40);
        row->addWidget(m_attachmentValue, 1);
        m_clearAttachment = iconButton(kCloseCircleSvg, style.danger, t.saveWorkorderClearAttachment(), body);
        m_clearAttachment->setObjectName(QStringLiteral("clearAttachment"));
        connect(m_clearAttachment, &QToolButton::clicked, this, &SaveWorkorderPage::clearAttachment);
        row->addWidget(m_clearAttachment);
        upload = iconButton(kUploadSvg, style.primary, t.saveWorkorderAttachment(), body);
        upload->setObjectName(QStringLiteral("chooseAttachment"));
        connect(upload, &QToolButton::clicked, this, [this] { m_calls.run([this] { chooseAttachment(); }); });
        row->addWidget(upload);
        attachmentBody->addLayout(row);
    }
    column->addStretch(1);
    scroll->setWidget(outer);
    // Only the form scrolls. The bottom bar is added beside the scroll area, not into it, so the
    // submit button stays in view.
    s.body->addWidget(scroll, 1);

    // Bottom bar.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("workorderBottomBar"));
    // Has Qt draw the background from the style sheet. The #workorderBottomBar selector keeps the
    // fill and the top line off the button inside.
    bottom->setAttribute(Qt::WA_StyledBackground, true);
    bottom->setStyleSheet(QStringLiteral("#workorderBottomBar { background: %1; border-top: 1px solid %2; }")
                              .arg(kitColor(KitColor::workorderSurface).name(), style.divider.name()));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 10, 16, 10);
    m_submit = new KitButton(KitButton::Kind::primary, QString(), bottom);
    m_submit->setMinimumHeight(44);
    connect(m_submit, &QPushButton::clicked, this, [this] { m_calls.run([this] { submit(); }); });
    bottomRow->addWidget(m_submit);
    s.body->addWidget(bottom);

    // Every user text again after a language change.
    AppLocalizer::bind(this,
        [this, bar = s.bar, headerTitle, headerHint, basicCaption, titleCaption, descriptionCaption, relatedTitle, add,
            attachmentCaption, attachmentLabel, upload, required] {
            const AppL10n& t = AppL10n::current();
            const QString pageTitle = editMode() ? t.saveWorkorderEditTitle() : t.saveWorkorderCreateTitle();
            bar->setTitle(pageTitle);
            headerTitle->setText(pageTitle);
            headerHint->setText(t.saveWorkorderHeaderHint());
            basicCaption->setText(t.saveWorkorderBasicInfo());
            titleCaption->setText(t.saveWorkorderTitleLabel().toHtmlEscaped() + required);
            // Only the placeholders of the two input fields are reworded; the text the user has
            // typed stays untouched.
            m_title->setPlaceholderText(t.saveWorkorderTitleHint());
            descriptionCaption->setText(t.saveWorkorderDescriptionLabel().toHtmlEscaped() + required);
            m_description->setPlaceholderText(t.saveWorkorderDescriptionHint());
            relatedTitle->setText(t.saveWorkorderRelatedEntity());
            if (add) {
                add->setText(t.saveWorkorderAddRelation());
            }
            // One test covers the group: the caption, the label, the upload button and
            // m_clearAttachment are created in the same branch.
            if (attachmentCaption) {
                attachmentCaption->setText(t.saveWorkorderAttachment());
                attachmentLabel->setText(t.saveWorkorderAttachment());
                upload->setToolTip(t.saveWorkorderAttachment());
                m_clearAttachment->setToolTip(t.saveWorkorderClearAttachment());
            }
            // Takes the type from the controller, so the user's choice survives a language change.
            m_typeCell->setType(m_controller.workorderType());
            // The rows carry translated type names and tooltips, so they are built anew instead of
            // being relabelled one by one.
            rebuildReferences();
            showAttachment();
            showSubmitting();
        });
}

QString SaveWorkorderPage::relationCaption() const
{
    const auto& refs = references();
    // Three references read "(3)"; with none, a sentence says so in place of "(0)".
    return refs.empty() ? AppL10n::current().saveWorkorderNoRelations() : QStringLiteral("(%1)").arg(refs.size());
}

// A type set from code must reach both sides: the controller, which keeps it for saving, and the
// cell, which shows it. A choice made in the cell needs only the first.
void SaveWorkorderPage::setWorkorderType(const QString& type)
{
    m_controller.setWorkorderType(type);
    m_typeCell->setType(type);
}

// Throws all rows away and builds them from the controller's list, so no row has to be matched to
// a reference. Runs after a change of the list and after a change of language.
void SaveWorkorderPage::rebuildReferences()
{
    m_refCount->setText(relationCaption());
    while (QLayoutItem* item = m_refRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The click on a row's own remove button can lead here, so the row must outlive its
            // signal handler; deleteLater() waits until control is back in the event loop.
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget; both need their own cleanup.
        delete item;
    }
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const std::vector<WorkorderRefSelection>& refs = references();
    for (size_t i = 0; i < refs.size(); ++i) {
        // A copy, because the remove handler below keeps it for as long as the row lives, while
        // the controller's list may change in the meantime.
        const WorkorderRefSelection ref = refs[i];
        // Has no parent yet; adding it to m_refRows at the end of the loop gives it one, and with
        // it an owner.
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("referenceRow"));
        auto* outerColumn = new QVBoxLayout(row);
        outerColumn->setContentsMargins(0, 0, 0, 0);
        outerColumn->setSpacing(0);
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        auto* icon = new QLabel(row);
        icon->setFixedSize(32, 32);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(kitRoundedFillStyle(kitColor(KitColor::workorderIconTile), 6));
        icon->setPixmap(workorderEntityIcon(ref.entityType, style.secondaryText, 18).pixmap(18, 18));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new ElidedLabel(ref.title, row);
        styleLabel(title, 14, false, style.text);
        QStringList parts;
        const QString typeLabel = workorderEntityTypeLabel(t, ref.entityType);
        // Blank parts are left out so that no separator dangles: "Alarm" and "Pump 3" give "Alarm
        // · Pump 3", while a blank subtitle gives just "Alarm".
        if (!typeLabel.trimmed().isEmpty()) {
            parts << typeLabel;
        }
        if (ref.subtitle && !ref.subtitle->trimmed().isEmpty()) {
            parts << *ref.subtitle;
        }
        auto* subtitle = new ElidedLabel(parts.join(QStringLiteral(" · ")), row);
        styleLabel(subtitle, 12, false, style.secondaryText);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        // The stretch gives the texts all the width left by the icon and the button, and the
        // labels cut themselves to it.
        line->addLayout(texts, 1);
        if (!editMode()) {
            auto* remove = iconButton(kDeleteSvg, style.danger, t.saveWorkorderRemoveRelation(), row);
            remove->setObjectName(QStringLiteral("removeRelation"));
            connect(remove, &QToolButton::clicked, this, [this, ref] { removeReference(ref); });
            line->addWidget(remove);
        }
        outerColumn->addLayout(line);
        // Dividers stand between rows only: three references get two, a single one gets none.
        if (i + 1 < refs.size()) {
            outerColumn->addWidget(new KitDivider(Qt::Horizontal, row));
        }
        m_refRows->addWidget(row);
    }
}

void SaveWorkorderPage::showAttachment()
{
    // In edit mode there is no attachment section to update. The test is needed because the
    // language callback calls this in both modes.
    if (!m_attachmentValue) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    const std::optional<WorkorderAttachmentDraft>& chosen = attachment();
    // A chosen file shows its name and size, joined by the same dot as in the reference rows.
    const QString text = chosen ? chosen->fileName + QStringLiteral(" · ") + formatWorkorderFileSize(chosen->size)
                                : t.saveWorkorderNoAttachment();
    m_attachmentValue->setText(text);
    m_attachmentValue->setToolTip(text);
    // With nothing chosen there is nothing to clear, so the button hides.
    m_clearAttachment->setVisible(chosen.has_value());
}

void SaveWorkorderPage::showSubmitting()
{
    const AppL10n& t = AppL10n::current();
    // The disabled button keeps a second click from starting another submit while one is running;
    // submittingChanged brings the page here again when that state changes.
    m_submit->setEnabled(!submitting());
    m_submit->setText(submitting() ? t.saveWorkorderSubmitting()
            : editMode()           ? t.saveWorkorderSave()
                                   : t.saveWorkorderCreate());
}

QCoro::Task<> SaveWorkorderPage::addReference()
{
    return m_controller.addReference();
}

// Does not touch the rows itself: they follow from the controller's referencesChanged signal.
void SaveWorkorderPage::removeReference(const WorkorderRefSelection& selection)
{
    m_controller.removeReference(selection);
}

QCoro::Task<> SaveWorkorderPage::chooseAttachment()
{
    return m_controller.chooseAttachment();
}

void SaveWorkorderPage::clearAttachment()
{
    m_controller.clearAttachment();
}

// Both texts are read at the moment of the call and passed on untrimmed. Type, references and
// attachment are not passed, since the controller holds them already.
QCoro::Task<> SaveWorkorderPage::submit()
{
    return m_controller.submit(m_title->text(), m_description->toPlainText());
}

QWidget* makeSaveWorkorderPage(
    std::optional<QString> workorderId, std::optional<WorkorderSaveDraft> draft, std::function<void()> saved)
{
    // The caller's callback is wrapped so that a finished save first informs the caller, if it
    // gave a callback, and then leaves the page. A failed save does not come through here, so the
    // page stays open with its input.
    return new SaveWorkorderPage(
        TbClientService::instance().client(), std::move(workorderId), std::move(draft), [saved = std::move(saved)] {
            if (saved) {
                saved();
            }
            pageparts::goBack();
        });
}
