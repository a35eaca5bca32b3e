/*
 * Plays one stream on a stage widget that carries the picture, an error label and a control bar
 * that fades when unused. Construction makes the player, checks for OpenGL, then makes the view
 * and the controls; if either of the first two steps fails it stops with a message, so m_view and
 * m_controls can stay null. The stream is opened by reload, first when the view reports a ready
 * renderer and later on the reload button. For full screen the stage moves to the top-level
 * window, and the event filter then keeps its size and handles Escape.
 */
#include "ui/device_home/video_player.h"

#include "app/device_page/home_icons.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "kit/kit_colors.h"
#include "ui/device_home/gl_support.h"
#include "ui/device_home/mpv_player.h"
#include "ui/device_home/mpv_video_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

QToolButton* controlButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:4px;}"));
    return button;
}

// The bar's rounded dark background.
class ControlsBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kitColor(KitColor::videoControls));
        p.drawRoundedRect(rect(), 8, 8);
    }
};

} // namespace

MinimalVideoControls::MinimalVideoControls(MpvPlayer* player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ControlsBackground(this);
    outer->addWidget(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    m_play = controlButton(bar, "videoPlayPause");
    m_fullScreen = controlButton(bar, "videoFullScreen");
    m_reload = controlButton(bar, "videoReload");
    row->addWidget(m_play);
    row->addWidget(m_fullScreen);
    row->addWidget(m_reload);
    m_reload->setIcon(homeIcon(HomeIcon::refresh, kitColor(KitColor::overlayText), 22));

    m_opacity->setOpacity(1.0);
    // The widget takes ownership of the effect, and the animation changes its opacity property, so
    // the whole bar fades as one.
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(VideoControlsModel::kFadeMs);

    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(VideoControlsModel::kHideAfterMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        m_model.hideTimerFired();
        fadeTo(false);
    });

    connect(m_play, &QToolButton::clicked, this, [this] {
        m_player->playOrPause();
        use();
    });
    connect(m_fullScreen, &QToolButton::clicked, this, [this] {
        emit fullScreenToggled();
        use();
    });
    connect(m_reload, &QToolButton::clicked, this, [this] {
        emit reloadRequested();
        use();
    });
    connect(m_player, &MpvPlayer::playingChanged, this, &MinimalVideoControls::showPlaying);
    AppLocalizer::bind(this, [this] { retranslate(); });
    showPlaying(m_player->isPlaying());
    setFullScreen(false);
    m_hideTimer.start(); // the bar hides 3 s after the page opens unless used
}

// Restarts the countdown on every use, but fades in only from the hidden state. Visibility is
// therefore read before the model is told of the use.
void MinimalVideoControls::use()
{
    const bool wasVisible = m_model.visible();
    m_model.use();
    m_hideTimer.start();
    if (!wasVisible) {
        fadeTo(true);
    }
}

void MinimalVideoControls::fadeTo(bool visible)
{
    // A hidden bar lets taps through to the picture, which brings it back.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    // Starting from the current opacity avoids a jump when the direction changes midway: a
    // fade-out caught at 0.4 turns back from 0.4 to 1.0.
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(visible ? 1.0 : 0.0);
    m_fade->start();
}

void MinimalVideoControls::showPlaying(bool playing)
{
    m_play->setIcon(homeIcon(playing ? HomeIcon::pause : HomeIcon::play, kitColor(KitColor::overlayText), 22));
    m_play->setProperty("playing", playing);
    retranslate();
}

void MinimalVideoControls::setFullScreen(bool fullScreen)
{
    m_isFullScreen = fullScreen;
    m_fullScreen->setIcon(
        homeIcon(fullScreen ? HomeIcon::fullscreenExit : HomeIcon::fullscreen, kitColor(KitColor::overlayText), 22));
    retranslate();
}

// Reads the state from the player and m_isFullScreen, so the same method serves a language change
// and a state change.
void MinimalVideoControls::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_play->setToolTip(m_player->isPlaying() ? t.videoPause() : t.videoPlay());
    m_fullScreen->setToolTip(m_isFullScreen ? t.videoExitFullScreen() : t.videoFullScreen());
    m_reload->setToolTip(t.videoReload());
}

VideoPlayer::VideoPlayer(const QString& url, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_stage(new QWidget(this))
    , m_error(new QLabel(m_stage))
{
    m_stage->setObjectName(QStringLiteral("videoStage"));
    m_stage->setAutoFillBackground(true);
    QPalette black = m_stage->palette();
    black.setColor(QPalette::Window, kitColor(KitColor::videoStage));
    m_stage->setPalette(black);
    // The stage needs the keyboard focus for Escape to arrive at the event filter as its key
    // press.
    m_stage->setFocusPolicy(Qt::StrongFocus);
    m_stage->installEventFilter(this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("color:%1;font-size:14px;padding:16px;").arg(kitColor(KitColor::videoErrorText).name()));
    m_error->hide();

    try {
        // The constructor throws when the player cannot be made; the page then stays usable and
        // shows only the message.
        m_player = std::make_unique<MpvPlayer>();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("视频播放组件不可用: ") + QString::fromUtf8(e.what()));
        showError(AppL10n::current().videoEngineUnavailable());
        return;
    }
    if (!openGlAvailable()) {
        // A widget that needs OpenGL must not even be made where there is none.
        showError(AppL10n::current().videoNoDisplay());
        return;
    }
    m_view = new MpvVideoView(m_player.get(), m_stage);
    // The view was created after the error label and would cover it; lowering it keeps the label,
    // and the controls made next, above the picture.
    m_view->lower();
    connect(m_view, &MpvVideoView::renderUnavailable, this, [this] { showError(AppL10n::current().videoNoDisplay()); });
    m_controls = new MinimalVideoControls(m_player.get(), m_stage);
    connect(m_controls, &MinimalVideoControls::fullScreenToggled, this, &VideoPlayer::toggleFullScreen);
    connect(m_controls, &MinimalVideoControls::reloadRequested, this, &VideoPlayer::reload);
    connect(m_player.get(), &MpvPlayer::playbackFailed, this,
        [this](const QString& reason) { showError(AppL10n::current().videoPlaybackFailed(reason)); });
    connect(m_player.get(), &MpvPlayer::fileLoaded, m_error, &QLabel::hide);
    // The stream opens once pictures can be drawn; a renderer made anew (the view moved
    // to another window) opens it again.
    connect(m_view, &MpvVideoView::renderContextReady, this, &VideoPlayer::reload);
}

// Leaving while in full screen gives the window its earlier state back. The stage may then be a
// child of the window rather than of this widget, so it is deleted explicitly, taking the view,
// controls and label with it.
VideoPlayer::~VideoPlayer()
{
    if (m_fullScreen) {
        QWidget* win = window();
        win->removeEventFilter(this);
        win->setWindowState(m_windowStateBefore);
    }
    // The view's renderer goes before its player.
    delete m_stage;
    m_stage = nullptr;
    m_player.reset();
}

QString VideoPlayer::errorText() const
{
    // isVisible also depends on the parents, so the result is empty while the page itself is not
    // shown, even if an error is set.
    return m_error->isVisible() ? m_error->text() : QString();
}

void VideoPlayer::showError(const QString& text)
{
    m_error->setText(text);
    m_error->show();
    // The label is raised above the picture, then the controls above the label, so that reload
    // stays clickable.
    m_error->raise();
    if (m_controls) {
        m_controls->raise();
    }
}

void VideoPlayer::reload()
{
    // Both are missing after a failed construction; returning here also leaves the error message
    // on display.
    if (!m_player || !m_view) {
        return;
    }
    m_error->hide();
    m_player->open(m_url);
}

void VideoPlayer::toggleFullScreen()
{
    QWidget* win = window();
    if (!m_fullScreen) {
        m_fullScreen = true;
        m_windowStateBefore = win->windowState();
        // When the player is itself the window, the stage stays its child and placeStage stretches
        // it on resize; otherwise the stage is moved out of the page to cover its neighbours too.
        if (win != this) {
            // The picture covers the whole window, which fills the screen.
            m_stage->setParent(win);
            m_stage->setGeometry(win->rect());
            // Changing the parent hides a widget, so it has to be shown again, here and on the way
            // back.
            m_stage->show();
            m_stage->raise();
            win->installEventFilter(this);
        }
        // The minimized and maximized flags are removed so that only full screen applies. A
        // maximized window is maximized again on leaving, because the saved state still holds that
        // flag.
        win->setWindowState(
            (m_windowStateBefore & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
    } else {
        m_fullScreen = false;
        win->setWindowState(m_windowStateBefore);
        // The parent tells whether the stage was moved on entering; only then is there a filter to
        // remove and a stage to bring home.
        if (m_stage->parentWidget() != this) {
            win->removeEventFilter(this);
            m_stage->setParent(this);
            m_stage->show();
        }
        placeStage();
    }
    if (m_controls) {
        m_controls->setFullScreen(m_fullScreen);
    }
    // Moving the stage or clicking a button can leave the focus elsewhere, and Escape is only
    // heard on the stage.
    m_stage->setFocus();
}

void VideoPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeStage();
}

void VideoPlayer::placeStage()
{
    // While the stage lies on the window, its geometry follows the window through eventFilter and
    // not this page.
    if (m_stage->parentWidget() != this) {
        return;
    }
    if (m_fullScreen) {
        m_stage->setGeometry(rect());
        return;
    }
    // As wide as the page and 9/16 of that high, centred.
    const int w = width();
    // A page of 800 by 600 gives a height of 450 and a top of 75. At 1280 by 600 the rule would
    // give 720, so the height is capped at 600 and the top is 0.
    const int h = std::min(height(), w * 9 / 16);
    m_stage->setGeometry(0, (height() - h) / 2, w, h);
}

bool VideoPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stage) {
        switch (event->type()) {
        case QEvent::Resize: {
            // The children are in no layout, so each resize of the stage places them: picture and
            // label fill it, the bar keeps its preferred size in the lower right corner.
            const QRect area = m_stage->rect();
            if (m_view) {
                m_view->setGeometry(area);
            }
            m_error->setGeometry(area);
            if (m_controls) {
                const QSize size = m_controls->sizeHint();
                m_controls->setGeometry(
                    area.right() - size.width() - 12, area.bottom() - size.height() - 12, size.width(), size.height());
            }
            break;
        }
        // A press shows the bar or restarts its countdown; it is not consumed and goes on to the
        // stage.
        case QEvent::MouseButtonPress:
            if (m_controls) {
                m_controls->use();
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_fullScreen) {
                toggleFullScreen();
                // Escape is consumed only when it ends full screen; otherwise it passes on to the
                // usual handling.
                return true;
            }
            break;
        default:
            break;
        }
    } else if (m_fullScreen && watched == window() && event->type() == QEvent::Resize) {
        // No layout holds the stage on the window, so it is resized by hand, for instance once the
        // switch to full screen has taken effect.
        m_stage->setGeometry(window()->rect());
    }
    return QWidget::eventFilter(watched, event);
}
