#pragma once

#include <QObject>
#include <QString>

struct mpv_handle;

// One media player on the media library: opens a stream or file and plays it; its
// pictures are drawn by an MpvVideoView bound to it. Events of the library arrive on
// the thread the player lives in.
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    // Throws MediaEngineError when the library cannot start a player.
    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    mpv_handle* handle() const { return m_mpv; }

    // Opens `url` in place of what plays now; playback starts at once.
    void open(const QString& url);
    void play();
    void pause();
    void playOrPause();

    bool isPlaying() const { return m_playing; }
    QString url() const { return m_url; }

signals:
    void playingChanged(bool playing);
    void fileLoaded();
    void playbackFailed(const QString& reason);

private:
    void drainEvents();
    void setPlaying(bool playing);

    mpv_handle* m_mpv = nullptr;
    QString m_url;
    bool m_paused = false;
    bool m_idle = true;
    bool m_playing = false;
};
