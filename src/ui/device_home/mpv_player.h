#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MediaModulePlayer;

// One media player: opens a stream or file and plays it; its pictures are drawn by an
// MpvVideoView bound to it. The player itself lives in the video module, which the first
// player loads (media_engine.h). Its events arrive on the thread the player lives in.
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    // Throws MediaEngineError when the video module is missing or cannot start a player.
    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    MediaModulePlayer& modulePlayer() const { return *m_player; }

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
    std::unique_ptr<MediaModulePlayer> m_player;
    QString m_url;
    bool m_playing = false;
};
