#pragma once

// The surface of the video module: the media library's player and the OpenGL view that
// draws its pictures live in a shared library of their own, which the client loads by
// absolute path when the first player is made (media_engine.h). Only Qt and standard
// types cross it, and no exception: a failure is a null result with its reason.

#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// One player of the media library. Its events arrive on the thread it was made on.
class MediaModulePlayer {
public:
    struct Events {
        std::function<void(bool playing)> playingChanged;
        std::function<void()> fileLoaded;
        std::function<void(const QString& reason)> playbackFailed;
    };

    virtual ~MediaModulePlayer() = default;

    // Opens `url` in place of what plays now.
    virtual void open(const QString& url) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool isPlaying() const = 0;
};

// The view that draws one player's pictures; a widget owned by its parent.
class MediaModuleView {
public:
    struct Events {
        // The renderer exists (again: it is made anew with each new OpenGL context).
        std::function<void()> renderContextReady;
        std::function<void()> frameRendered;
        std::function<void(const QString& why)> renderUnavailable;
    };

    virtual ~MediaModuleView() = default;

    virtual QWidget* widget() = 0;
    virtual int framesRendered() const = 0;
    virtual bool renderReady() const = 0;
    virtual QImage grabFrame() = 0;
};

class MediaModule {
public:
    virtual ~MediaModule() = default;

    // Where the module's log lines go (its own debug lines and the library's warnings).
    virtual void setLogSink(std::function<void(const QString& line)> sink) = 0;
    // A new player; null with the reason in `error` when the library cannot start one.
    virtual std::unique_ptr<MediaModulePlayer> createPlayer(MediaModulePlayer::Events events, QString* error) = 0;
    // A view of `player` (made by this module) under `parent`.
    virtual MediaModuleView* createView(MediaModulePlayer& player, MediaModuleView::Events events, QWidget* parent) = 0;
};

#define WY_MEDIA_MODULE_IID "com.brenmor.wyclient.MediaModule/1"
Q_DECLARE_INTERFACE(MediaModule, WY_MEDIA_MODULE_IID)
