// The video player page on a real OpenGL display: a short clip made here is drawn, the
// controls drive the player and fade, full screen covers the window and comes back, and
// an address that cannot be played says why.
#include "app/l10n/app_localizer.h"
#include "support/coro_test.h"
#include "support/free_port.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_home/mpv_player.h"
#include "ui/device_home/mpv_video_view.h"
#include "ui/device_home/video_player.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <dlfcn.h>

using namespace std::chrono_literals;

namespace {

// Mesa's software driver keeps a few bytes for the life of the process and is unloaded
// when the display closes, after which the leak checker can no longer tell that they
// belong to it (and its suppression cannot apply). Holding it loaded keeps its name.
[[maybe_unused]] void* const g_keepGlDriver
    = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);

// A clip of `frames` frames of one colour (given in BT.601 studio-range YUV) in the
// YUV4MPEG2 format, which the media library reads without any codec.
QString writeClip(const QString& dir, int frames, unsigned char y, unsigned char u, unsigned char v)
{
    const int w = 64;
    const int h = 48;
    const QString path = dir + QStringLiteral("/clip.y4m");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(QByteArray("YUV4MPEG2 W64 H48 F10:1 Ip A1:1 C420jpeg\n"));
    const QByteArray luma(w * h, static_cast<char>(y));
    const QByteArray cb(w * h / 4, static_cast<char>(u));
    const QByteArray cr(w * h / 4, static_cast<char>(v));
    for (int i = 0; i < frames; ++i) {
        file.write("FRAME\n");
        file.write(luma);
        file.write(cb);
        file.write(cr);
    }
    return path;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initMediaEngine(); }
    void SetUp() override
    {
        AppLocalizer::instance().setLanguage(Language::en_US);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { AppLocalizer::instance().setLanguage(Language::zh_CN); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(VideoPlayerTest, playsALocalClipAndTheControlsDriveThePlayer)
{
    // Red: Y 81, Cb 90, Cr 240; 30 frames at 10 per second.
    const QString clip = writeClip(dir.path(), 30, 81, 90, 240);
    VideoPlayer page(clip);
    page.resize(640, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.stage()->height(), 640 * 9 / 16);

    MpvVideoView* view = page.videoView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([view] { return view->framesRendered() > 0; }, 20s))
        << page.errorText().toStdString() << " render ready " << view->renderReady() << " playing "
        << page.player()->isPlaying();
    EXPECT_TRUE(page.errorText().isEmpty());
    const QImage picture = view->grabFramebuffer();
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(centre.red(), 180) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 80) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 80) << centre.name().toStdString();

    // Play/pause follows the player and toggles it.
    ASSERT_TRUE(testsupport::waitUntil([&page] { return page.player()->isPlaying(); }, 10s));
    EXPECT_EQ(page.controls()->playButton()->toolTip(), QStringLiteral("Pause"));
    page.controls()->playButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&page] { return !page.player()->isPlaying(); }));
    EXPECT_EQ(page.controls()->playButton()->toolTip(), QStringLiteral("Play"));
    page.controls()->playButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&page] { return page.player()->isPlaying(); }));

    // Reload opens the address again and draws again.
    const int before = view->framesRendered();
    page.controls()->reloadButton()->click();
    EXPECT_TRUE(testsupport::waitUntil([view, before] { return view->framesRendered() > before; }, 20s));
}

TEST_F(VideoPlayerTest, anAddressThatCannotBePlayedSaysWhy)
{
    const QString refused = QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(testsupport::freeLoopbackPort());
    for (const QString& url : {dir.path() + QStringLiteral("/missing.mp4"), refused}) {
        VideoPlayer page(url);
        page.resize(480, 360);
        page.show();
        ASSERT_TRUE(testsupport::waitUntil([&page] { return !page.errorText().isEmpty(); }, 30s)) << url.toStdString();
        EXPECT_TRUE(page.errorText().startsWith(QStringLiteral("The video could not be played: ")))
            << page.errorText().toStdString();
        EXPECT_FALSE(page.player()->isPlaying());
        page.reload();
        EXPECT_TRUE(page.errorText().isEmpty());
        EXPECT_TRUE(testsupport::waitUntil([&page] { return !page.errorText().isEmpty(); }, 30s));
    }
}

TEST_F(VideoPlayerTest, controlsFadeAfterTheirTimeAndATapBringsThemBack)
{
    const QString clip = writeClip(dir.path(), 5, 81, 90, 240);
    VideoPlayer page(clip);
    page.resize(640, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    MinimalVideoControls* controls = page.controls();
    EXPECT_TRUE(controls->barVisible());
    EXPECT_TRUE(controls->hideTimer()->isActive());
    EXPECT_EQ(controls->hideTimer()->interval(), 3000);

    controls->hideTimer()->setInterval(30);
    controls->use();
    ASSERT_TRUE(testsupport::waitUntil([controls] { return !controls->barVisible(); }));
    EXPECT_TRUE(controls->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a hidden bar lets taps through";

    // A tap on the picture shows the bar again and restarts its timer.
    controls->hideTimer()->setInterval(3000);
    QTest::mouseClick(page.videoView(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(controls->barVisible());
    EXPECT_TRUE(controls->hideTimer()->isActive());
    EXPECT_FALSE(controls->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(VideoPlayerTest, fullScreenCoversTheWindowAndComesBack)
{
    const QString clip = writeClip(dir.path(), 30, 81, 90, 240);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new VideoPlayer(clip, &window);
    layout->addWidget(page);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testsupport::waitUntil([page] { return page->videoView()->framesRendered() > 0; }, 20s));

    page->controls()->fullScreenButton()->click();
    EXPECT_TRUE(page->isFullScreen());
    EXPECT_EQ(page->stage()->parentWidget(), &window);
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(page->controls()->fullScreenButton()->toolTip(), QStringLiteral("Exit full screen"));
    ASSERT_TRUE(testsupport::waitUntil([&window, page] { return page->stage()->size() == window.size(); }));

    QTest::keyClick(page->stage(), Qt::Key_Escape);
    EXPECT_FALSE(page->isFullScreen());
    EXPECT_EQ(page->stage()->parentWidget(), page);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    const int before = page->videoView()->framesRendered();
    page->reload();
    EXPECT_TRUE(testsupport::waitUntil([page, before] { return page->videoView()->framesRendered() > before; }, 20s));

    // Closing the page in full screen gives the window back.
    page->toggleFullScreen();
    delete page;
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window.findChildren<MpvVideoView*>().isEmpty());
}
