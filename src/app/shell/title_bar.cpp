/*
 * Lays out icon, product name and caption buttons in one row and paints the background behind
 * them. The name's text is refreshed through the localizer and its colour through the style; the
 * background colour is read at each paint. Moving the window is left to the WindowDrag filter
 * installed on the bar.
 */
#include "app/shell/title_bar.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/shell/caption_buttons.h"
#include "app/shell/window_drag.h"
#include "kit/circle_image.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
    , m_name(new QLabel(this))
    , m_buttons(new CaptionButtons(this))
{
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 1, 0);
    row->setSpacing(6);
    auto* icon = new CircleImage(QStringLiteral(":/assets/images/icon_head.png"), 24, QColor(0, 0, 0, 0), 1, this);
    QFont f = m_name->font();
    f.setPixelSize(12);
    m_name->setFont(f);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The name is the one stretching item, so it takes the spare width and pushes the buttons to
    // the right end.
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    WindowDrag::install(this);
    AppLocalizer::bind(this, [this] { m_name->setText(AppL10n::current().appName()); });
    KitResources::followStyle(this, [this] {
        // Starts from the label's present palette so that the other colour roles stay as they are.
        QPalette pal = m_name->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().text);
        m_name->setPalette(pal);
        update();
    });
}

QString TitleBar::productName() const
{
    return m_name->text();
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), KitResources::style().surface);
    // Painted after the background, which would otherwise cover it; it takes the last pixel row.
    p.fillRect(QRect(0, height() - 1, width(), 1), kitColor(KitColor::titleBarBorder));
}
