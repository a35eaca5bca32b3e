/*
 * Builds a dialog from a column of title, message, body and button row, which callers fill after
 * construction. addCancelConfirm() makes both of its buttons through addButton(), and confirm()
 * combines these steps into a ready question whose outcome arrives through `finished`. Colours and
 * the standard captions are set in callbacks registered with KitResources.
 */
#include "kit/kit_dialog.h"

#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_modal_scrim.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

KitDialog::KitDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_title(new QLabel(title, this))
    , m_message(new QLabel(this))
    , m_body(new QVBoxLayout())
    , m_buttons(new QWidget(this))
{
    KitModalScrim::install();
    setWindowTitle(title);
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kTitleRow.left, 20, kTitleRow.right, 16);
    column->setSpacing(14);
    m_title->setFont(kTitleRow.font(m_title->font()));
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    // Markup in a message is shown literally instead of being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    // A hidden label takes neither height nor spacing in the column, so a dialog without a message
    // has no gap under its title.
    m_message->hide();
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addLayout(m_body);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(12);
    // The stretch comes first and pushes the buttons to the end of the row, in the order they are
    // added.
    row->addStretch();
    column->addWidget(m_buttons);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        pal.setColor(QPalette::WindowText, KitResources::style().text);
        setPalette(pal);
    });
}

void KitDialog::setMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

QString KitDialog::message() const
{
    return m_message->text();
}

void KitDialog::setBody(QWidget* body)
{
    m_body->addWidget(body);
}

KitButton* KitDialog::addButton(int kind, const QString& text, std::function<void()> action)
{
    // `kind` holds a KitButton::Kind value; it is an int because the header only forward-declares
    // KitButton and so cannot name its nested enum.
    auto* button = new KitButton(static_cast<KitButton::Kind>(kind), text, m_buttons);
    m_buttons->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

// Cancel closes the dialog by itself, but Confirm only runs `onConfirm`, which has to call
// accept() if the dialog is to close, as confirm() does.
void KitDialog::addCancelConfirm(std::function<void()> onConfirm)
{
    m_cancel = addButton(static_cast<int>(KitButton::Kind::light), QString(), [this] { reject(); });
    m_confirm = addButton(static_cast<int>(KitButton::Kind::primary), QString(), std::move(onConfirm));
    KitResources::followTexts(this, [this] {
        m_cancel->setText(KitResources::texts().cancel);
        m_confirm->setText(KitResources::texts().confirm);
    });
}

KitDialog* KitDialog::confirm(
    QWidget* parent, const QString& title, const QString& text, std::function<void(bool)> done)
{
    auto* dialog = new KitDialog(title, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(text);
    dialog->addCancelConfirm([dialog] { dialog->accept(); });
    // `finished` is emitted for accepting and rejecting alike, so one connection reports both
    // outcomes.
    connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
        if (done) {
            done(result == QDialog::Accepted);
        }
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void KitDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(kitColor(KitColor::dialogBorder));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than its rectangle in each direction. For a width
    // of 400 the rectangle is 399 wide, which keeps the right edge on pixel 399, inside the
    // dialog.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
