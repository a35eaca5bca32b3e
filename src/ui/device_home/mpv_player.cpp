#include "ui/device_home/mpv_player.h"

#include "core/log.h"
#include "ui/device_home/media_engine.h"

#include <mpv/client.h>

#include <QMetaObject>

namespace {

enum ObservedProperty : uint64_t { kPause = 1, kIdle = 2 };

void setOption(mpv_handle* mpv, const char* name, const char* value)
{
    if (mpv_set_option_string(mpv, name, value) < 0) {
        debugLog(QStringLiteral("mpv: option %1 not taken").arg(QString::fromLatin1(name)));
    }
}

} // namespace

MpvPlayer::MpvPlayer(QObject* parent)
    : QObject(parent)
{
    if (!mediaEngineReady()) {
        initMediaEngine();
    }
    m_mpv = mpv_create();
    if (!m_mpv) {
        throw MediaEngineError("media engine: the player could not be created");
    }
    // Pictures go to our own view; nothing of the user's configuration, no scripts, no
    // helper programs and no key bindings of the library's own.
    setOption(m_mpv, "vo", "libmpv");
    setOption(m_mpv, "hwdec", "no");
    setOption(m_mpv, "gpu-hwdec-interop", "no");
    setOption(m_mpv, "config", "no");
    setOption(m_mpv, "load-scripts", "no");
    setOption(m_mpv, "ytdl", "no");
    setOption(m_mpv, "osc", "no");
    setOption(m_mpv, "input-default-bindings", "no");
    setOption(m_mpv, "input-vo-keyboard", "no");
    setOption(m_mpv, "terminal", "no");
    setOption(m_mpv, "idle", "yes");
    setOption(m_mpv, "keep-open", "yes");
    setOption(m_mpv, "audio-fallback-to-null", "yes");
    setOption(m_mpv, "network-timeout", "15");
    if (mpv_initialize(m_mpv) < 0) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        throw MediaEngineError("media engine: the player could not be started");
    }
    mpv_request_log_messages(m_mpv, "warn");
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kIdle, "idle-active", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer()
{
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

void MpvPlayer::open(const QString& url)
{
    m_url = url;
    const QByteArray path = url.toUtf8();
    const char* command[] = {"loadfile", path.constData(), "replace", nullptr};
    mpv_command_async(m_mpv, 0, command);
    play();
}

void MpvPlayer::play()
{
    int no = 0;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &no);
}

void MpvPlayer::pause()
{
    int yes = 1;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &yes);
}

void MpvPlayer::playOrPause()
{
    if (m_playing) {
        pause();
    } else {
        play();
    }
}

void MpvPlayer::setPlaying(bool playing)
{
    if (playing != m_playing) {
        m_playing = playing;
        emit playingChanged(playing);
    }
}

void MpvPlayer::drainEvents()
{
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<mpv_event_property*>(event->data);
            if (property->format == MPV_FORMAT_FLAG && property->data) {
                const bool on = *static_cast<int*>(property->data) != 0;
                if (event->reply_userdata == kPause) {
                    m_paused = on;
                } else if (event->reply_userdata == kIdle) {
                    m_idle = on;
                }
                setPlaying(!m_paused && !m_idle);
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            emit fileLoaded();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString reason = QString::fromUtf8(mpv_error_string(end->error));
                debugLog(QStringLiteral("视频播放失败: ") + reason);
                emit playbackFailed(reason);
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<mpv_event_log_message*>(event->data);
            debugLog(QStringLiteral("mpv [%1] %2")
                         .arg(QString::fromUtf8(message->prefix), QString::fromUtf8(message->text).trimmed()));
            break;
        }
        default:
            break;
        }
    }
}
