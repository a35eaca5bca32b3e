// The video module: players of the media library and the OpenGL view that draws their
// pictures. Built as a shared library of its own so that the media library and its codec
// stack are loaded only with the first player.
#include "ui/device_home/media_module.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointer>

#include <string>

namespace {

// One sink shared by the module's players and views. It is created on first use and stays empty
// until setLogSink is called; until then moduleLog drops its lines.
std::function<void(const QString&)>& logSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

void moduleLog(const QString& line)
{
    if (logSink()) {
        logSink()(line);
    }
}

// Tags handed to mpv_observe_property; mpv returns them in reply_userdata, which is how
// drainEvents tells the two flags apart.
enum ObservedProperty : uint64_t { kPause = 1, kIdle = 2 };

// A refused option is only logged, so the player is still created and runs with the library's
// default for it.
void setOption(mpv_handle* mpv, const char* name, const char* value)
{
    if (mpv_set_option_string(mpv, name, value) < 0) {
        moduleLog(QStringLiteral("mpv: option %1 not taken").arg(QString::fromLatin1(name)));
    }
}

// Owns the mpv handle and turns its events into the callbacks in Events. The library signals from
// its own threads; the state flags are touched only in drainEvents, on this object's thread, so
// they need no lock.
class ModulePlayer : public QObject, public MediaModulePlayer {
public:
    ModulePlayer(mpv_handle* mpv, Events events)
        : m_mpv(mpv)
        , m_events(std::move(events))
    {
        mpv_request_log_messages(m_mpv, "warn");
        // Observing a property also makes mpv report its present value once, so both flags are
        // brought up to date without a separate query.
        mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(m_mpv, kIdle, "idle-active", MPV_FORMAT_FLAG);
        // mpv may call this from any thread and forbids calling its API from inside it. The queued
        // call moves the work to the player's thread, and Qt discards it if the player has been
        // destroyed meanwhile.
        mpv_set_wakeup_callback(
            m_mpv,
            [](void* self) {
                auto* player = static_cast<ModulePlayer*>(self);
                QMetaObject::invokeMethod(
                    player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
            },
            this);
    }

    ~ModulePlayer() override
    {
        // The callback is removed first so that the shutdown cannot wake a player that is being
        // destroyed. A view's render context must already be freed by now, because mpv requires
        // that before its core ends.
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }

    mpv_handle* handle() const { return m_mpv; }

    void open(const QString& url) override
    {
        // The named array keeps the UTF-8 bytes alive while the command points into them; mpv
        // copies the arguments before the asynchronous call returns.
        const QByteArray path = url.toUtf8();
        const char* command[] = {"loadfile", path.constData(), "replace", nullptr};
        mpv_command_async(m_mpv, 0, command);
    }

    void setPaused(bool paused) override
    {
        // MPV_FORMAT_FLAG reads an int, so the address of the bool must not be passed. The value
        // is copied during the call, so a local variable is enough.
        int flag = paused ? 1 : 0;
        mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    }

    bool isPlaying() const override { return m_playing; }

private:
    void setPlaying(bool playing)
    {
        if (playing != m_playing) {
            m_playing = playing;
            if (m_events.playingChanged) {
                m_events.playingChanged(playing);
            }
        }
    }

    // One wakeup can stand for several events, so the queue is emptied until mpv answers
    // MPV_EVENT_NONE; the timeout of 0 keeps this from blocking the thread. The event and its data
    // stay valid only until the next mpv_wait_event.
    void drainEvents()
    {
        for (;;) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE) {
                break;
            }
            switch (event->event_id) {
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<mpv_event_property*>(event->data);
                // A property without a value arrives with another format and no data; the last
                // known flag is then kept.
                if (property->format == MPV_FORMAT_FLAG && property->data) {
                    const bool on = *static_cast<int*>(property->data) != 0;
                    if (event->reply_userdata == kPause) {
                        m_paused = on;
                    } else if (event->reply_userdata == kIdle) {
                        m_idle = on;
                    }
                    // Playing means neither paused nor idle. At the start idle is true, so the
                    // result is false; a load clears idle and gives true; a pause gives false
                    // again. setPlaying reports only actual changes.
                    setPlaying(!m_paused && !m_idle);
                }
                break;
            }
            case MPV_EVENT_FILE_LOADED:
                if (m_events.fileLoaded) {
                    m_events.fileLoaded();
                }
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<mpv_event_end_file*>(event->data);
                // A file also ends when it is replaced by the next open or stopped, which is no
                // failure, so only the error reason reaches playbackFailed.
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    const QString reason = QString::fromUtf8(mpv_error_string(end->error));
                    moduleLog(QStringLiteral("视频播放失败: ") + reason);
                    if (m_events.playbackFailed) {
                        m_events.playbackFailed(reason);
                    }
                }
                break;
            }
            case MPV_EVENT_LOG_MESSAGE: {
                const auto* message = static_cast<mpv_event_log_message*>(event->data);
                moduleLog(QStringLiteral("mpv [%1] %2")
                              .arg(QString::fromUtf8(message->prefix), QString::fromUtf8(message->text).trimmed()));
                break;
            }
            default:
                break;
            }
        }
    }

    mpv_handle* m_mpv;
    Events m_events;
    bool m_paused = false;
    bool m_idle = true;
    bool m_playing = false;
};

// Lets mpv look up OpenGL functions by name. The lookup uses the context current on the calling
// thread, so mpv's renderer has to be created while one is current, as it is in initializeGL.
void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Draws the pictures of one player with OpenGL. Without a working OpenGL context it
// draws black and says so once.
class ModuleView : public QOpenGLWidget, public MediaModuleView {
public:
    ModuleView(ModulePlayer* player, Events events, QWidget* parent)
        : QOpenGLWidget(parent)
        , m_player(player)
        , m_events(std::move(events))
    {
    }

    ~ModuleView() override
    {
        // The base class destroys the context after this part of the object is gone; without the
        // disconnect its signal could still reach onContextGone.
        if (context()) {
            disconnect(context(), nullptr, this, nullptr);
        }
        if (m_render) {
            // mpv releases its OpenGL objects while freeing the renderer, which needs their
            // context to be current.
            makeCurrent();
            freeRenderContext();
            doneCurrent();
        }
    }

    QWidget* widget() override { return this; }
    int framesRendered() const override { return m_frames; }
    bool renderReady() const override { return m_render != nullptr; }
    QImage grabFrame() override { return grabFramebuffer(); }

protected:
    void initializeGL() override
    {
        if (!context() || !context()->isValid()) {
            unavailable(QStringLiteral("no OpenGL context"));
            return;
        }
        // The context goes away when the widget moves to another window; the library's
        // renderer goes with it and is made again for the next context.
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ModuleView::onContextGone, Qt::UniqueConnection);
        // Qt calls initializeGL again for each new context. onContextGone has cleared m_render by
        // then, so a renderer is made again; the QPointer is null if the player has already gone.
        if (!m_player || m_render) {
            return;
        }
        mpv_opengl_init_params gl {procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int result = mpv_render_context_create(&m_render, m_player->handle(), params);
        if (result < 0) {
            m_render = nullptr;
            const QString why = QString::fromUtf8(mpv_error_string(result));
            moduleLog(QStringLiteral("视频渲染初始化失败: ") + why);
            unavailable(why);
            return;
        }
        // Like the wakeup callback, this can come from any thread and must not call the render
        // API, so the update is queued to the view's thread.
        mpv_render_context_set_update_callback(
            m_render,
            [](void* self) {
                auto* view = static_cast<ModuleView*>(self);
                QMetaObject::invokeMethod(
                    view, [view] { view->onMpvUpdate(); }, Qt::QueuedConnection);
            },
            this);
        if (m_events.renderContextReady) {
            m_events.renderContextReady();
        }
    }

    void paintGL() override
    {
        if (!m_render) {
            if (!context()) {
                return;
            }
            QOpenGLFunctions* gl = context()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // The framebuffer is measured in device pixels, the widget in logical ones: 640 by 360 at
        // a ratio of 1.5 gives 960 by 540.
        const qreal dpr = devicePixelRatioF();
        mpv_opengl_fbo fbo {static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * dpr),
            static_cast<int>(height() * dpr), 0};
        // OpenGL counts rows from the bottom, so without the flip the picture would stand on its
        // head.
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_render, params);
        // Qt also repaints for reasons such as a resize. Only a paint that follows a frame
        // announced by mpv counts and is reported.
        if (m_newFrame) {
            m_newFrame = false;
            ++m_frames;
            if (m_events.frameRendered) {
                m_events.frameRendered();
            }
        }
    }

private:
    void unavailable(const QString& why)
    {
        if (m_events.renderUnavailable) {
            m_events.renderUnavailable(why);
        }
    }

    void onContextGone()
    {
        // The signal comes while the context still exists, which is the last chance to free the
        // renderer within it.
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }

    void onMpvUpdate()
    {
        // An update queued before the renderer was freed can still arrive afterwards.
        if (!m_render) {
            return;
        }
        // mpv also calls back for work that brings no new picture; only the frame flag asks for a
        // repaint.
        if (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) {
            m_newFrame = true;
            update();
        }
    }

    void freeRenderContext()
    {
        if (m_render) {
            mpv_render_context_free(m_render); // no update callback runs after this returns
            m_render = nullptr;
        }
    }

    QPointer<ModulePlayer> m_player;
    Events m_events;
    mpv_render_context* m_render = nullptr;
    bool m_newFrame = false;
    int m_frames = 0;
};

} // namespace

class MpvMediaModule : public QObject, public MediaModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WY_MEDIA_MODULE_IID)
    Q_INTERFACES(MediaModule)

public:
    void setLogSink(std::function<void(const QString&)> sink) override { logSink() = std::move(sink); }

    std::unique_ptr<MediaModulePlayer> createPlayer(MediaModulePlayer::Events events, QString* error) override
    {
        const unsigned long version = mpv_client_api_version();
        // The major version is in the upper 16 bits and the minor in the lower: 0x20003 reads as
        // 2.3. A different major means an incompatible interface, so no player is made; a
        // different minor is accepted.
        if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
            *error = QStringLiteral("libmpv client API %1.%2 does not match the expected %3.x")
                         .arg(version >> 16)
                         .arg(version & 0xFFFF)
                         .arg(MPV_CLIENT_API_VERSION >> 16);
            return nullptr;
        }
        mpv_handle* mpv = mpv_create();
        if (!mpv) {
            *error = QStringLiteral("the player could not be created");
            return nullptr;
        }
        // Pictures go to our own view; nothing of the user's configuration, no scripts,
        // no helper programs and no key bindings of the library's own.
        setOption(mpv, "vo", "libmpv");
        // Decoding stays on the processor, so no hardware decoder has to share pictures with the
        // view's OpenGL context.
        setOption(mpv, "hwdec", "no");
        setOption(mpv, "gpu-hwdec-interop", "no");
        setOption(mpv, "config", "no");
        setOption(mpv, "load-scripts", "no");
        setOption(mpv, "ytdl", "no");
        setOption(mpv, "osc", "no");
        setOption(mpv, "input-default-bindings", "no");
        setOption(mpv, "input-vo-keyboard", "no");
        setOption(mpv, "terminal", "no");
        // Keeps the core running with no file loaded, so that the player can exist before its
        // first open and outlast a failed one.
        setOption(mpv, "idle", "yes");
        // At the end of a file mpv pauses on the last picture instead of unloading it, so the
        // pause flag is what ends the playing state.
        setOption(mpv, "keep-open", "yes");
        // Without a usable audio device the video still plays, silently.
        setOption(mpv, "audio-fallback-to-null", "yes");
        setOption(mpv, "network-timeout", "15");
        // The options above come before this call because some, such as config, take effect during
        // initialization. On failure the handle is destroyed here, since no ModulePlayer owns it
        // yet.
        if (mpv_initialize(mpv) < 0) {
            mpv_terminate_destroy(mpv);
            *error = QStringLiteral("the player could not be started");
            return nullptr;
        }
        return std::make_unique<ModulePlayer>(mpv, std::move(events));
    }

    MediaModuleView* createView(MediaModulePlayer& player, MediaModuleView::Events events, QWidget* parent) override
    {
        // The cast relies on the player coming from this module's createPlayer. The view holds it
        // only weakly, and the view itself belongs to the given parent, if there is one.
        return new ModuleView(static_cast<ModulePlayer*>(&player), std::move(events), parent);
    }
};

#include "mpv_module.moc"
