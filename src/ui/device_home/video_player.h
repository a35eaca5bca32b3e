#pragma once

#include "ui/device_home/logic/video_controls_model.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class MpvPlayer;
class MpvVideoView;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QToolButton;

// The small bar of video controls at the bottom right: play/pause, full screen and
// reload. It fades out 3 s after the last use and back in on the next.
class MinimalVideoControls : public QWidget {
    Q_OBJECT
public:
    MinimalVideoControls(MpvPlayer* player, QWidget* parent = nullptr);

    // A tap on the picture or a button press.
    void use();
    bool barVisible() const { return m_model.visible(); }
    void setFullScreen(bool fullScreen);

    QToolButton* playButton() const { return m_play; }
    QToolButton* fullScreenButton() const { return m_fullScreen; }
    QToolButton* reloadButton() const { return m_reload; }
    QTimer* hideTimer() { return &m_hideTimer; }

signals:
    void fullScreenToggled();
    void reloadRequested();

private:
    void showPlaying(bool playing);
    void fadeTo(bool visible);
    void retranslate();

    MpvPlayer* m_player;
    VideoControlsModel m_model;
    QTimer m_hideTimer;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    QToolButton* m_play;
    QToolButton* m_fullScreen;
    QToolButton* m_reload;
    bool m_isFullScreen = false;
};

// Plays one live video stream (such as a camera's RTSP stream) in a 16:9 box as wide
// as the page, with the minimal controls over it.
class VideoPlayer : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayer(const QString& url, QWidget* parent = nullptr);
    ~VideoPlayer() override;

    MpvPlayer* player() const { return m_player.get(); }
    MpvVideoView* videoView() const { return m_view; }
    MinimalVideoControls* controls() const { return m_controls; }
    QWidget* stage() const { return m_stage; }
    bool isFullScreen() const { return m_fullScreen; }
    QString errorText() const; // what the page shows in place of the picture, if anything

    void toggleFullScreen();
    void reload();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeStage();
    void showError(const QString& text);

    QString m_url;
    std::unique_ptr<MpvPlayer> m_player;
    QWidget* m_stage;
    MpvVideoView* m_view = nullptr;
    MinimalVideoControls* m_controls = nullptr;
    QLabel* m_error;
    bool m_fullScreen = false;
    Qt::WindowStates m_windowStateBefore;
};
