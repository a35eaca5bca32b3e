#pragma once

#include <QOpenGLWidget>
#include <QPointer>

class MpvPlayer;
struct mpv_render_context;

// Draws the pictures of an MpvPlayer with OpenGL. Without a working OpenGL context (a
// display that offers none) it draws nothing and says so once.
class MpvVideoView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MpvVideoView(MpvPlayer* player, QWidget* parent = nullptr);
    ~MpvVideoView() override;

    int framesRendered() const { return m_frames; }
    bool renderReady() const { return m_render != nullptr; }

signals:
    // The renderer exists (again: it is made anew with each new OpenGL context).
    void renderContextReady();
    void frameRendered();
    void renderUnavailable(const QString& why);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void onMpvUpdate();
    void onContextGone();
    void freeRenderContext();

    QPointer<MpvPlayer> m_player;
    mpv_render_context* m_render = nullptr;
    bool m_newFrame = false;
    int m_frames = 0;
};
