/*
 * Wraps one player of the video module as a QObject. Constructing it readies the engine if needed,
 * loads the module and creates the player; commands then go down to that player, and its callbacks
 * come back as signals.
 */
#include "ui/device_home/mpv_player.h"

#include "ui/device_home/media_engine.h"
#include "ui/device_home/media_module.h"

MpvPlayer::MpvPlayer(QObject* parent)
    : QObject(parent)
{
    if (!mediaEngineReady()) {
        initMediaEngine();
    }
    MediaModule& module = loadMediaModule();
    // The module's player reports on this thread while this object lives; it goes first.
    MediaModulePlayer::Events events;
    events.playingChanged = [this](bool playing) {
        // Repeated reports of the same state are dropped, so the signal marks real changes.
        if (playing != m_playing) {
            m_playing = playing;
            emit playingChanged(playing);
        }
    };
    events.fileLoaded = [this] { emit fileLoaded(); };
    events.playbackFailed = [this](const QString& reason) { emit playbackFailed(reason); };
    QString error;
    m_player = module.createPlayer(std::move(events), &error);
    if (!m_player) {
        throw MediaEngineError("media engine: " + error.toStdString());
    }
}

MpvPlayer::~MpvPlayer() = default;

void MpvPlayer::open(const QString& url)
{
    m_url = url;
    m_player->open(url);
    // Clears a pause left from the previous item, so the new one starts playing.
    play();
}

void MpvPlayer::play()
{
    m_player->setPaused(false);
}

void MpvPlayer::pause()
{
    m_player->setPaused(true);
}

void MpvPlayer::playOrPause()
{
    // The choice rests on the state the module last reported, not on the last play() or pause()
    // request.
    if (m_playing) {
        pause();
    } else {
        play();
    }
}
