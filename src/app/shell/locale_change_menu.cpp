/*
 * Draws the language button and opens a popup that switches the app's language. The shown label
 * comes from the bloc: the constructor watches the language field, and the callback stores the new
 * label and repaints. A left click released over the button leads through openMenu to buildMenu,
 * whose triggered handler calls switchLanguage on the bloc. The choice therefore comes back
 * through the watch and does not set the label directly.
 */
#include "app/shell/locale_change_menu.h"

#include "app/settings/app_config_bloc.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

namespace {

// "微软雅黑" where the system has it; elsewhere the platform's own font stands in (as
// for "宋体"), which has every label's script: the four labels then look alike, where
// the application font would set "English" in a smaller Latin face than the others.
QFont menuFont(const QFont& base)
{
    // Looked up once, on the first call, and kept for the life of the process, since painting asks
    // for this font each time.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("微软雅黑"))
        ? QStringLiteral("微软雅黑")
        : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont f = base;
    f.setFamilies({family});
    f.setPixelSize(12);
    return f;
}

} // namespace

LocaleChangeMenu::LocaleChangeMenu(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    setFixedSize(120, 26);
    setCursor(Qt::PointingHandCursor);
    bloc.watch(
        this, [](const AppConfig& c) { return c.language; },
        [this](const AppConfig& c) {
            m_label = languageLabel(c.language);
            update();
        });
}

QMenu* LocaleChangeMenu::buildMenu()
{
    auto* menu = new QMenu(this);
    // Each opening builds a new menu, so it must free itself on closing; otherwise old menus would
    // pile up as children of the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(width());
    const KitStyle& s = KitResources::style();
    menu->setStyleSheet(QStringLiteral("QMenu{background:%1;border:none;padding:0;}").arg(s.surface.name()));
    const Language current = m_bloc.state().language;
    for (Language language : kAllLanguages) {
        auto* action = new QWidgetAction(menu);
        auto* item = new QLabel(languageLabel(language));
        item->setFont(menuFont(font()));
        item->setFixedHeight(44);
        item->setContentsMargins(16, 0, 16, 0);
        item->setStyleSheet(
            QStringLiteral("QLabel{color:%1;background:%2;}QLabel:hover{background:%3;}")
                .arg(s.text.name(),
                    language == current ? kitColor(KitColor::menuSelected).name() : QStringLiteral("transparent"),
                    kitColor(KitColor::menuHover).name()));
        // The action takes ownership of the label, and the menu owns the action, so closing the
        // menu frees the whole tree.
        action->setDefaultWidget(item);
        // The index travels in the action's data and is turned back into a language by
        // languageFromIndex in the handler below, which does nothing if the index gives none.
        action->setData(languageIndex(language));
        menu->addAction(action);
    }
    QPointer<LocaleChangeMenu> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        if (!self) {
            return;
        }
        if (const auto language = languageFromIndex(action->data().toInt())) {
            self->m_bloc.switchLanguage(*language);
        }
    });
    return menu;
}

QPoint localeMenuPosition(const QRect& button, const QSize& menu, const QRect& window)
{
    // QRect::bottom() is the last row inside, hence the + 1. With a window from 0 to 600 high, a
    // menu of 176 and a button at 560, y becomes 600 - 176 = 424.
    int y = std::min(button.top(), window.bottom() + 1 - menu.height());
    // Applied last so that the top wins: a menu taller than the window starts at the window's top
    // and overflows below.
    y = std::max(y, window.top());
    return {button.left(), y};
}

void LocaleChangeMenu::openMenu()
{
    QMenu* menu = buildMenu();
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QWidget* frame = window();
    const QRect area(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    // The menu has not been shown yet, so its size hint stands in for its size; localeMenuPosition
    // uses just the height. All three arguments are in global coordinates, as popup expects.
    menu->popup(localeMenuPosition(button, menu->sizeHint(), area));
}

void LocaleChangeMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(kitColor(KitColor::railHover));
        p.drawRoundedRect(rect(), 4, 4);
    }
    const qreal dpr = devicePixelRatioF();
    int x = 8;
    p.drawPixmap(
        x, (height() - 14) / 2, kitIconPixmap(KitIcon::translate, kitColor(KitColor::railForeground), 14, dpr));
    x += 14 + 6;
    const QFont f = menuFont(font());
    p.setFont(f);
    p.setPen(kitColor(KitColor::railForeground));
    // At the fixed width of 120 the arrow starts at 96 and the text at 28, which leaves 68 pixels
    // before the label is elided.
    const int arrowLeft = width() - 8 - 16;
    const QString label = QFontMetrics(f).elidedText(m_label, Qt::ElideRight, arrowLeft - x);
    p.drawText(QRect(x, 0, arrowLeft - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    QColor arrow = kitColor(KitColor::railForeground);
    arrow.setAlphaF(0.54);
    p.drawPixmap(arrowLeft, (height() - 16) / 2, kitIconPixmap(KitIcon::dropDown, arrow, 16, dpr));
}

void LocaleChangeMenu::mousePressEvent(QMouseEvent* event)
{
    // An ignored press would go on to the parent, and this widget would then not get the matching
    // release that opens the menu.
    event->accept();
}

void LocaleChangeMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openMenu();
    }
}

void LocaleChangeMenu::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void LocaleChangeMenu::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}
