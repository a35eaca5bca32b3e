#include "ui/account/user_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/settings_pages.h"
#include "app/router/router.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/language.h"
#include "core/async/detached.h"
#include "core/log.h"
#include "kit/circle_image.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/ums_message_service.h"
#include "ui/account/account_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using brenmor_client::TbClientService;

namespace {

constexpr int kBannerHeight = 180;

QLocale currentLocale()
{
    return QLocale(languageLocaleTag(AppLocalizer::instance().language()));
}

// The banner picture across the header, cropped to fill it: the night picture in the
// dark theme, the day picture otherwise.
class HeaderBanner : public QWidget {
public:
    explicit HeaderBanner(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("headerBanner"));
        setFixedHeight(kBannerHeight);
        KitResources::followStyle(this, [this] {
            const QString path = KitResources::style().dark ? QStringLiteral(":/assets/images/anim_draw.webp")
                                                            : QStringLiteral(":/assets/images/base_draw.webp");
            if (path != m_path) {
                m_path = path;
                m_picture = loadPicture(path);
                setProperty("picture", path);
                update();
            }
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), KitResources::style().surface);
        if (m_picture.isNull()) {
            return;
        }
        const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(
            (width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_picture);
    }

private:
    QString m_path;
    QPixmap m_picture;
};

// The name: on one line where the row has room for it, wrapped between words only where
// it has not (a plain wrapping label would rather wrap a long name into a narrow block).
class NameLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int line = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        const int width = std::max(QLabel::sizeHint().width(), line);
        return {width, heightForWidth(width)};
    }
};

// The avatar and the name: one tap target.
class HeaderRow : public QWidget {
public:
    explicit HeaderRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// One entry of the menu: icon, text and chevron in the primary colour.
class MenuRow : public QWidget {
public:
    MenuRow(const char* icon, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_icon(new QLabel(this))
        , m_text(new QLabel(this))
        , m_chevron(new QLabel(this))
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(52);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 12, 0);
        row->setSpacing(14);
        row->addWidget(m_icon);
        row->addWidget(m_text, 1);
        row->addWidget(m_chevron);
        QFont f = m_text->font();
        f.setPixelSize(16);
        m_text->setFont(f);
        KitResources::followStyle(this, [this, icon] {
            const QColor primary = KitResources::style().primary;
            m_icon->setPixmap(kitSvgPixmap(icon, primary, 22, devicePixelRatioF()));
            m_chevron->setPixmap(kitIconPixmap(KitIcon::chevronRight, primary, 18, devicePixelRatioF()));
            account::setTextColor(m_text, KitResources::style().text);
        });
    }

    void setText(const QString& text) { m_text->setText(text); }
    QString text() const { return m_text->text(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && m_onTap) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
    QLabel* m_chevron;
    std::function<void()> m_onTap;
};

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    KitResources::followStyle(line, [line] {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, KitResources::style().divider);
        line->setPalette(pal);
    });
    return line;
}

QCoro::Task<> loadUnreadCount(QPointer<UserPage> page, std::shared_ptr<brenmor_client::UmsMessageService> inbox,
    QPointer<QToolButton> button, std::shared_ptr<quint64> generation, quint64 mine)
{
    std::int64_t count = 0;
    try {
        QCoro::Task<std::int64_t> asking = inbox->getUnreadCount();
        count = co_await std::move(asking);
    } catch (...) {
        count = 0; // a failed request shows "0"
    }
    if (!page || !button || *generation != mine) {
        co_return;
    }
    button->setText(QString::number(count));
}

} // namespace

UserPage::UserPage(UserPageDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_inbox(std::make_shared<brenmor_client::UmsMessageService>(m_deps.context->login->client().getNopService()))
    , m_name(new NameLabel())
    , m_unread(new QToolButton())
    , m_menu(new QWidget())
    , m_menuColumn(new QVBoxLayout(m_menu))
{
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        setPalette(pal);
    });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* scroll = kitScrollArea(nullptr, this, {.background = KitScrollOptions::Background::clearViewport});
    page->addWidget(scroll);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    // Header: the banner, and over its lower left edge the avatar, the name and the
    // unread button.
    auto* header = new QWidget(content);
    // The avatar straddles the banner's lower edge; the name and the unread button sit
    // just below it, on the page.
    header->setFixedHeight(kBannerHeight + 52);
    auto* banner = new HeaderBanner(header);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 0, 20, 0);
    headerLayout->addStretch();
    auto* rowHost = new QWidget(header);
    auto* row = new QHBoxLayout(rowHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* tapArea = new HeaderRow([this] { tapHeader(); }, rowHost);
    auto* tapRow = new QHBoxLayout(tapArea);
    tapRow->setContentsMargins(0, 0, 0, 0);
    tapRow->setSpacing(14);
    auto* avatar = new CircleImage(
        QStringLiteral(":/assets/images/icon_head.png"), 80, KitResources::style().primary, 2, tapArea);
    tapRow->addWidget(avatar);
    m_name->setParent(tapArea);
    // On one line where the row has room; wrapped between words only in a narrow window.
    m_name->setWordWrap(true);
    m_name->setObjectName(QStringLiteral("accountName"));
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    tapRow->addWidget(m_name, 0, Qt::AlignBottom);
    row->addWidget(tapArea);
    m_unread->setParent(rowHost);
    m_unread->setObjectName(QStringLiteral("unreadButton"));
    m_unread->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_unread->setCursor(Qt::PointingHandCursor);
    connect(m_unread, &QToolButton::clicked, this, &UserPage::openMessages);
    row->addWidget(m_unread, 0, Qt::AlignBottom);
    row->addStretch();
    headerLayout->addWidget(rowHost);
    banner->lower();
    column->addWidget(header);
    KitResources::followStyle(this, [this, avatar, banner, header] {
        const KitStyle& s = KitResources::style();
        account::setTextColor(m_name, s.primary);
        avatar->setShadowColor(s.primary);
        m_unread->setIcon(kitSvgIcon(account::icons::notification, s.danger, 16));
        m_unread->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %1;border-radius:12px;"
                                               "padding:2px 10px;background:%2;}")
                                    .arg(s.danger.name(), s.surface.name()));
        banner->setGeometry(0, 0, header->width(), kBannerHeight);
    });

    m_menuColumn->setContentsMargins(12, 0, 12, 0);
    m_menuColumn->setSpacing(12);
    column->addWidget(m_menu);
    column->addStretch();

    // Keep the banner as wide as the header.
    struct Resize : QObject {
        QWidget* banner;
        explicit Resize(QWidget* b, QObject* parent)
            : QObject(parent)
            , banner(b)
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                banner->setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), kBannerHeight);
            }
            return false;
        }
    };
    header->installEventFilter(new Resize(banner, header));

    TbClientService* login = m_deps.context->login;
    connect(login, &TbClientService::authenticatedChanged, this, [this] {
        rebuildHeader();
        rebuildMenu();
    });
    connect(login, &TbClientService::currentUserChanged, this, [this] { updateName(); });
    if (m_deps.context->bloc) {
        m_deps.context->bloc->watch(
            this, [](const AppConfig& c) { return c.debugModeOn(); }, [this](const AppConfig&) { rebuildMenu(); });
    }
    AppLocalizer::bind(this, [this] {
        updateName();
        rebuildMenu();
        m_unread->setToolTip(AppL10n::current().unreadMessagesTooltip());
    });
    rebuildHeader();

    // Each opening while signed out tries the stored sign-in again.
    if (!login->authenticated()) {
        // The login service's own work: it runs on when the page closes.
        QCoro::Task<> restore = CallScope::Ref().run([&] {
            return runDetached(login->initialize(),
                [](std::exception_ptr e) { debugLog(QStringLiteral("initialize failed: ") + platformErrorText(e)); });
        });
        Q_UNUSED(restore);
    }
}

UserPage::~UserPage() = default;

QString UserPage::shownName() const
{
    return m_name->text();
}

bool UserPage::unreadShown() const
{
    return !m_unread->isHidden();
}

QString UserPage::unreadText() const
{
    return m_unread->text();
}

void UserPage::rebuildHeader()
{
    updateName();
    refreshUnread();
}

void UserPage::updateName()
{
    if (!m_deps.context->login->authenticated()) {
        m_name->setText(AppL10n::current().notLoggedIn());
        return;
    }
    m_name->setText(
        m_deps.context->login->getDisplayName(lastNameFirst(currentLocale())).value_or(QString()).trimmed());
}

void UserPage::refreshUnread()
{
    ++*m_unreadGeneration;
    const bool signedIn = m_deps.context->login->authenticated();
    m_unread->setVisible(signedIn);
    if (!signedIn) {
        return;
    }
    m_unread->setText(QStringLiteral("0"));
    // Only the newest request's answer is shown.
    QCoro::Task<> task = m_calls.run(
        [&] { return loadUnreadCount(this, m_inbox, m_unread, m_unreadGeneration, *m_unreadGeneration); });
    Q_UNUSED(task);
}

void UserPage::rebuildMenu()
{
    const bool signedIn = m_deps.context->login->authenticated();
    const bool debug = m_deps.context->bloc && m_deps.context->bloc->state().debugModeOn();
    const QList<QList<MeMenuEntry>> groups = meMenuGroups(signedIn, debug);
    QList<MeMenuEntry> entries;
    for (const auto& g : groups) {
        entries += g;
    }
    // The rows are rebuilt only when the entries change; texts follow the language.
    if (entries != m_entries) {
        m_entries = entries;
        m_rows.clear();
        while (QLayoutItem* item = m_menuColumn->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        for (const auto& group : groups) {
            auto* card = new account::Card(m_menu, 0);
            card->body()->setSpacing(0);
            for (int i = 0; i < group.size(); ++i) {
                const MeMenuEntry entry = group.at(i);
                if (i > 0) {
                    card->body()->addWidget(divider(card));
                }
                if (entry == MeMenuEntry::language) {
                    if (m_deps.context->bloc) {
                        card->body()->addWidget(new LanguageSwitchTile(*m_deps.context->bloc, card));
                    }
                    continue;
                }
                auto* rowWidget = new MenuRow(
                    meMenuRow(entry).icon, [this, entry] { openEntry(entry); }, card);
                rowWidget->setObjectName(QStringLiteral("menu_%1").arg(static_cast<int>(entry)));
                rowWidget->setProperty("menuEntry", static_cast<int>(entry));
                card->body()->addWidget(rowWidget);
                m_rows.append(rowWidget);
            }
            m_menuColumn->addWidget(card);
        }
    }
    for (const QPointer<QWidget>& row : std::as_const(m_rows)) {
        if (row) {
            const MeMenuRow& entry = meMenuRow(static_cast<MeMenuEntry>(row->property("menuEntry").toInt()));
            static_cast<MenuRow*>(row.data())->setText((AppL10n::current().*entry.label)());
        }
    }
}

void UserPage::openEntry(MeMenuEntry entry)
{
    const QString route = meMenuRoute(entry);
    if (!route.isEmpty() && m_deps.context->router) {
        m_deps.context->router->push(route);
    }
}

void UserPage::tapHeader()
{
    if (!m_deps.context->router) {
        return;
    }
    if (m_deps.context->login->authenticated()) {
        if (m_deps.makeAccountPage) {
            m_deps.context->router->pushPage(m_deps.makeAccountPage());
        }
        return;
    }
    if (!m_deps.makeLoginPage) {
        return;
    }
    QPointer<UserPage> self(this);
    m_deps.context->router->pushPage(m_deps.makeLoginPage([self] {
        if (self) {
            self->onSignedIn();
        }
    }));
}

void UserPage::onSignedIn()
{
    debugLog(QStringLiteral("login success"));
    // A platform administrator's first sign-in turns advanced mode on, once: only
    // while it was never set.
    if (m_deps.context->bloc && m_deps.context->login->isPlatformAdmin()
        && !m_deps.context->bloc->state().advancedMode.has_value()) {
        m_deps.context->bloc->switchAdvancedMode(true);
    }
}

void UserPage::openMessages()
{
    if (!m_deps.context->router || !m_deps.makeNotificationPage) {
        return;
    }
    QWidget* page = m_deps.makeNotificationPage();
    QPointer<UserPage> self(this);
    connect(page, &QObject::destroyed, this, [self] {
        if (self && self->isVisible()) {
            self->refreshUnread();
        }
    });
    m_deps.context->router->pushPage(page);
}
