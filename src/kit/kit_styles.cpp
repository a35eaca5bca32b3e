/*
 * Builds style sheet text from colours and sizes that the caller passes in. Some functions return
 * bare declarations for one widget's own sheet, others whole rules with a selector. A colour
 * written with a plain name() comes out as #rrggbb and loses its alpha; kitCssColor and the
 * picture button keep theirs.
 */
#include "kit/kit_styles.h"

#include "kit/kit_colors.h"

#include <QColor>
#include <QFrame>

QString kitCssColor(const QColor& color, double alphaScale)
{
    // Opaque red with a scale of 0.4 gives rgba(255,0,0,0.4). The product is not clamped here, so
    // the scale has to keep it between 0 and 1.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * alphaScale);
}

QString kitTextColorStyle(const QColor& color)
{
    return QStringLiteral("color:%1;").arg(color.name());
}

QString kitOutlineColorStyle(const QColor& color)
{
    return QStringLiteral("color:%1;border-color:%1;").arg(color.name());
}

QString kitFlatButtonStyle(const QColor& color)
{
    return QStringLiteral("color: %1; border: none;").arg(color.name());
}

QString kitFillStyle(const QColor& color)
{
    return QStringLiteral("background:%1;").arg(color.name());
}

QString kitRoundedFillStyle(const QColor& color, int radius)
{
    return QStringLiteral("background:%1;border-radius:%2px;").arg(color.name()).arg(radius);
}

QString kitFrameStyle(const QString& selector, const QColor& fill, const QColor& edge, int radius)
{
    return QStringLiteral("%1{background:%2;border:1px solid %3;border-radius:%4px;}")
        .arg(selector, fill.name(), edge.name())
        .arg(radius);
}

QFrame* kitFramedBox(QWidget* parent, const QString& name, const QColor& fill, const QColor& edge, int radius)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The selector repeats the object name, so the two must stay equal. Naming the box keeps its
    // border off child frames, labels included, because QLabel is a QFrame.
    box->setStyleSheet(kitFrameStyle(QStringLiteral("QFrame#") + name, fill, edge, radius));
    return box;
}

QString kitPictureButtonStyle(int radius)
{
    return QStringLiteral("QToolButton{background:%1;color:%2;border:none;border-radius:%3px;}")
        .arg(kitColor(KitColor::overlayLabelFill).name(QColor::HexArgb), kitColor(KitColor::onAccent).name())
        .arg(radius);
}

QString kitNoMenuArrowStyle()
{
    return QStringLiteral("QToolButton::menu-indicator{image:none;}");
}

QString kitClearBackgroundStyle()
{
    return QStringLiteral("background: transparent;");
}
