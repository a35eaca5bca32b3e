#include "ui/device_home/mpv_video_view.h"

#include "core/log.h"
#include "ui/device_home/mpv_player.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

MpvVideoView::MpvVideoView(MpvPlayer* player, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_player(player)
{
}

MpvVideoView::~MpvVideoView()
{
    if (context()) {
        disconnect(context(), nullptr, this, nullptr);
    }
    if (m_render) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
}

void MpvVideoView::freeRenderContext()
{
    if (m_render) {
        mpv_render_context_free(m_render); // no update callback runs after this returns
        m_render = nullptr;
    }
}

void MpvVideoView::initializeGL()
{
    if (!context() || !context()->isValid()) {
        emit renderUnavailable(QStringLiteral("no OpenGL context"));
        return;
    }
    // The context goes away when the widget moves to another window; the library's
    // renderer goes with it and is made again for the next context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvVideoView::onContextGone, Qt::UniqueConnection);
    if (!m_player || !m_player->handle() || m_render) {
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
        debugLog(QStringLiteral("视频渲染初始化失败: ") + why);
        emit renderUnavailable(why);
        return;
    }
    mpv_render_context_set_update_callback(
        m_render,
        [](void* self) {
            QMetaObject::invokeMethod(
                static_cast<MpvVideoView*>(self), &MpvVideoView::onMpvUpdate, Qt::QueuedConnection);
        },
        this);
    emit renderContextReady();
}

void MpvVideoView::onContextGone()
{
    makeCurrent();
    freeRenderContext();
    doneCurrent();
}

void MpvVideoView::onMpvUpdate()
{
    if (!m_render) {
        return;
    }
    if (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) {
        m_newFrame = true;
        update();
    }
}

void MpvVideoView::paintGL()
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
    const qreal dpr = devicePixelRatioF();
    mpv_opengl_fbo fbo {static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * dpr),
        static_cast<int>(height() * dpr), 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
    if (m_newFrame) {
        m_newFrame = false;
        ++m_frames;
        emit frameRendered();
    }
}
