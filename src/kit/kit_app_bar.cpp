/*
 * Lays out its children by hand so that the title stays centred in the whole bar, whatever stands
 * on either side. Changes to the back button or the actions therefore run the resize code again.
 * Colours come from the theme unless fixed ones are set, and restyle applies them to the title and
 * the back icon while paintEvent fills the background.
 */
#include "kit/kit_app_bar.h"

#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

KitAppBar::KitAppBar(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_back(new QToolButton(this))
    , m_actions(new QHBoxLayout())
{
    setFixedHeight(kHeight);
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(24, 24));
    m_back->setFixedSize(44, 44);
    m_back->setObjectName(QStringLiteral("appBarBack"));
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &KitAppBar::backClicked);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    QFont f = m_title->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_title->setFont(f);
    // The actions sit in a widget of their own, so their total width can be asked for as one size
    // hint.
    m_right = new QWidget(this);
    m_right->setLayout(m_actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(4);
    KitResources::followStyle(this, [this] { restyle(); });
}

void KitAppBar::resizeEvent(QResizeEvent*)
{
    // isHidden is used because isVisible is also false as long as the window has not been shown.
    const int leftWidth = m_back->isHidden() ? 0 : 4 + m_back->width();
    m_back->move(4, (height() - m_back->height()) / 2);
    const QSize right = m_right->sizeHint();
    m_right->setGeometry(width() - right.width() - 6, (height() - right.height()) / 2, right.width(), right.height());
    // The wider side sets the inset for both, which keeps the title centred. With the back button
    // (4 + 44 = 48) and narrower actions, a bar 360 wide gives the title 264 from x = 48.
    const int side = std::max({leftWidth, right.width() + 6, 16});
    m_title->setGeometry(side, 0, std::max(0, width() - 2 * side), height());
}

void KitAppBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString KitAppBar::title() const
{
    return m_title->text();
}

void KitAppBar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
    // No layout manages the bar itself, so the children are placed again here. The handler does
    // not read its event, which makes nullptr acceptable.
    resizeEvent(nullptr);
}

bool KitAppBar::isBackVisible() const
{
    return !m_back->isHidden();
}

void KitAppBar::addAction(QWidget* action)
{
    m_actions->addWidget(action);
    m_right->adjustSize();
    resizeEvent(nullptr);
}

void KitAppBar::setFixedColors(const QColor& background, const QColor& foreground)
{
    // An invalid colour brings back the theme's colour for that role.
    m_background = background;
    m_foreground = foreground;
    restyle();
}

void KitAppBar::setBackIconColor(const QColor& color)
{
    m_backColor = color;
    restyle();
}

void KitAppBar::setTitleFontFamily(const QString& family)
{
    QFont f = m_title->font();
    f.setFamily(family);
    m_title->setFont(f);
}

void KitAppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background.isValid() ? m_background : KitResources::style().appBarBackground);
}

void KitAppBar::restyle()
{
    const KitStyle& s = KitResources::style();
    const QColor fg = m_foreground.isValid() ? m_foreground : s.appBarText;
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, fg);
    m_title->setPalette(pal);
    // The icon takes its own colour first, then the fixed foreground, then the theme's text
    // colour.
    m_back->setIcon(kitIcon(KitIcon::back, m_backColor.isValid() ? m_backColor : fg, 24));
    update();
}
