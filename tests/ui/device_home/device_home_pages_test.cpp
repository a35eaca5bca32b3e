// The device area's routes and the media engine's start.
#include "app/l10n/app_localizer.h"
#include "app/router/page_registry.h"
#include "ui/device_home/device_home_pages.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_home/mpv_player.h"
#include "ui/device_home/video_player.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>
#include <memory>

TEST(DeviceHomePagesTest, videoRouteOpensThePlayerForItsAddressAndSaysWhenItCannotShowIt)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    PageRegistry& pages = PageRegistry::instance();
    registerDeviceHomePages(pages, std::make_shared<PageContext>());
    ASSERT_TRUE(pages.has(QStringLiteral("wy_device_video")));
    RouteMatch match;
    match.chain = {QStringLiteral("wy_device_video")};
    match.extra = QStringLiteral("rtsp://127.0.0.1:9/stream");
    std::unique_ptr<QWidget> page(pages.create(QStringLiteral("wy_device_video"), match));
    auto* player = qobject_cast<VideoPlayer*>(page.get());
    ASSERT_NE(player, nullptr);
    page->resize(480, 360);
    page->show();
    // The offscreen display has no OpenGL: the page says so instead of drawing, and
    // opens nothing.
    EXPECT_EQ(player->errorText(), QStringLiteral("Video cannot be shown on this display"));
    EXPECT_EQ(player->videoView(), nullptr);
    player->reload();
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

TEST(DeviceHomePagesTest, mediaEngineStartsUnderAnyNumberFormat)
{
    // The process's number format may have been set from the environment.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    initMediaEngine();
    EXPECT_TRUE(mediaEngineReady());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    MpvPlayer player; // starts, or throws
    EXPECT_FALSE(player.isPlaying());
}

TEST(DeviceHomePagesTest, withoutItsVideoModuleThePageSaysThePlayerIsNotAvailable)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    const QString shipped = mediaModulePath();
    QTemporaryDir dir;
    // A file of the module's name that is no library.
    const QString broken = dir.path() + QStringLiteral("/") + QFileInfo(shipped).fileName();
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    const struct {
        QString path;
        bool startTells; // the start registers the module: it prints the fault and goes on
    } cases[] = {
        {dir.path() + QStringLiteral("/no-such-folder/") + QFileInfo(shipped).fileName(), true},
        {QStringLiteral("relative/libwy_video.so"), true},
        {broken, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        setMediaModulePath(c.path);
        if (c.startTells) {
            EXPECT_THROW(initMediaEngine(), MediaEngineError);
        } else {
            EXPECT_NO_THROW(initMediaEngine());
        }
        EXPECT_THROW(MpvPlayer {}, MediaEngineError);
        VideoPlayer page(QStringLiteral("rtsp://127.0.0.1:9/stream"));
        page.resize(480, 360);
        page.show();
        EXPECT_EQ(page.errorText(), QStringLiteral("The video player is not available"));
        EXPECT_EQ(page.player(), nullptr);
        page.reload();
    }
    setMediaModulePath(shipped);
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}
