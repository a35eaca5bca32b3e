/*
 * Builds small layout pieces: a column that stops growing at a given width, and section titles for
 * the caller to fill with text. The marked title wires its bar to the style, so later style
 * changes recolour it without the caller's help.
 */
#include "kit/kit_layout.h"

#include "kit/kit_resources.h"
#include "kit/kit_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace kit {

QWidget* centredColumn(QWidget* content, int maxWidth, int margin, QSizePolicy::Policy vertical)
{
    auto* outer = new QWidget();
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(0);
    row->addStretch();
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, vertical);
    // The content takes the width first; once it reaches its maximum, the two stretches share the
    // rest. With 1000 px inside the margins and a maximum of 600, each side gets 200.
    row->addWidget(content, 100);
    row->addStretch();
    return outer;
}

QLabel* sectionTitle(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QWidget* sectionTitle(QLabel** title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* bar = new QFrame(row);
    bar->setFixedSize(3, 14);
    bar->setAutoFillBackground(true);
    // The bar owns the subscription, so recolouring ends when the bar is deleted.
    KitResources::followStyle(bar, [bar] {
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, KitResources::style().brand);
        bar->setPalette(pal);
    });
    *title = textLabel(QString(), 15, true, KitResources::style().text, row);
    layout->addWidget(bar);
    layout->addWidget(*title, 1);
    return row;
}

} // namespace kit
