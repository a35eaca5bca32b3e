#include "ui/device_home/mpv_video_view.h"

#include "ui/device_home/media_engine.h"
#include "ui/device_home/media_module.h"
#include "ui/device_home/mpv_player.h"

#include <QVBoxLayout>

MpvVideoView::MpvVideoView(MpvPlayer* player, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The player made the module loaded; its view reports while this widget lives.
    MediaModuleView::Events events;
    events.renderContextReady = [this] { emit renderContextReady(); };
    events.frameRendered = [this] { emit frameRendered(); };
    events.renderUnavailable = [this](const QString& why) { emit renderUnavailable(why); };
    m_view = loadMediaModule().createView(player->modulePlayer(), std::move(events), this);
    layout->addWidget(m_view->widget());
}

MpvVideoView::~MpvVideoView()
{
    // The module's view goes while this widget is still whole.
    delete m_view->widget();
}

int MpvVideoView::framesRendered() const
{
    return m_view->framesRendered();
}

bool MpvVideoView::renderReady() const
{
    return m_view->renderReady();
}

QImage MpvVideoView::grabFramebuffer()
{
    return m_view->grabFrame();
}
