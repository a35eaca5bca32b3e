/*
 * Turns the current kit style into style sheets for buttons. KitButton maps its kind to colours in
 * restyle(), which runs again when the kind changes and when the style is followed. The free
 * function at the end applies a picture-button sheet to a tool button supplied by the caller.
 */
#include "kit/kit_button.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"

#include <QToolButton>

KitButton::KitButton(Kind kind, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(34);
    KitResources::followStyle(this, [this] { restyle(); });
}

void KitButton::setKind(Kind kind)
{
    m_kind = kind;
    restyle();
}

void KitButton::restyle()
{
    const KitStyle& s = KitResources::style();
    // Stays invalid for the light and text kinds, which is how the branches below tell them from
    // the filled ones.
    QColor fill;
    switch (m_kind) {
    case Kind::primary:
        fill = s.primary;
        break;
    case Kind::danger:
        fill = s.danger;
        break;
    case Kind::success:
        fill = s.success;
        break;
    case Kind::info:
        fill = s.info;
        break;
    case Kind::light:
    case Kind::text:
        break;
    }
    QString sheet;
    if (fill.isValid()) {
        // The arguments are matched by position, %1 the fill to %6 the disabled text, so their
        // order must follow the markers. The pressed rule comes after the hover rule because a
        // pressed button is usually hovered too and the later rule wins.
        sheet = QStringLiteral("QPushButton{background:%1;color:%5;border:none;border-radius:6px;padding:6px 18px;}"
                               "QPushButton:hover{background:%2;}QPushButton:pressed{background:%3;}"
                               "QPushButton:disabled{background:%4;color:%6;}")
                    .arg(fill.name(), fill.lighter(110).name(), fill.darker(115).name(), s.secondaryText.name(),
                        kitColor(KitColor::onAccent).name(), kitColor(KitColor::onAccentDisabled).name());
    } else if (m_kind == Kind::light) {
        // %2 serves twice: the primary colour is both the text and the border under the mouse.
        sheet = QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:6px;"
                               "padding:6px 18px;}QPushButton:hover{border-color:%2;}"
                               "QPushButton:pressed{background:%4;}")
                    .arg(s.surface.name(), s.primary.name(), s.divider.name(), s.background.name());
    } else {
        sheet = QStringLiteral("QPushButton{background:transparent;color:%1;border:none;padding:6px 12px;}"
                               "QPushButton:hover{color:%2;}QPushButton:pressed{color:%3;}")
                    .arg(s.secondaryText.name(), s.text.name(), s.primary.name());
    }
    setStyleSheet(sheet);
}

void kitOverlayButtonStyle(QToolButton* button, int radius)
{
    // The radius is captured by value so that a later restyling builds the sheet with the same
    // rounding.
    KitResources::followStyle(button, [button, radius] { button->setStyleSheet(kitPictureButtonStyle(radius)); });
}
