#pragma once

#include <QImage>
#include <QWidget>

class MediaModuleView;
class MpvPlayer;

// Draws the pictures of an MpvPlayer: holds the video module's OpenGL view, filling this
// widget. Without a working OpenGL context (a display that offers none) it draws nothing
// and says so once.
class MpvVideoView : public QWidget {
    Q_OBJECT
public:
    explicit MpvVideoView(MpvPlayer* player, QWidget* parent = nullptr);
    ~MpvVideoView() override;

    int framesRendered() const;
    bool renderReady() const;
    // The picture last drawn.
    QImage grabFramebuffer();

signals:
    // The renderer exists (again: it is made anew with each new OpenGL context).
    void renderContextReady();
    void frameRendered();
    void renderUnavailable(const QString& why);

private:
    MediaModuleView* m_view = nullptr;
};
