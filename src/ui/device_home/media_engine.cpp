/*
 * Readies the process for video playback and hands out the video module. Initialisation sets the
 * number locale, checks that the module's file is there and only then marks the engine ready; the
 * module itself is loaded when a player first asks for it. Both steps read the same stored path,
 * so an override has to be set before them to count.
 */
#include "ui/device_home/media_engine.h"

#include "core/client_module.h"
#include "core/log.h"
#include "ui/device_home/media_module.h"

#include <QFileInfo>

#include <atomic>
#include <clocale>

namespace {

std::atomic_bool g_ready {false};

ClientModuleLocation& location()
{
    static ClientModuleLocation where(QStringLiteral(WY_VIDEO_MODULE_FILE));
    return where;
}

} // namespace

QString mediaModulePath()
{
    return location().path();
}

void setMediaModulePath(const QString& absolutePath)
{
    location().setPath(absolutePath);
}

void initMediaEngine()
{
    // The media library parses and prints numbers with the C library and refuses to
    // start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    const QString path = mediaModulePath();
    if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        throw MediaEngineError("media engine: the video module is missing: " + path.toStdString());
    }
    // Reached only when the check passed: after a throw the flag stays false, and the next
    // MpvPlayer runs the initialisation again.
    g_ready = true;
}

bool mediaEngineReady()
{
    return g_ready;
}

MediaModule& loadMediaModule()
{
    QString error;
    auto* module = qobject_cast<MediaModule*>(loadClientModule(mediaModulePath(), &error));
    if (!module) {
        throw MediaEngineError(
            "media engine: " + (error.isEmpty() ? QStringLiteral("not a video module") : error).toStdString());
    }
    // The static's initialiser runs once, on the first successful load, so later calls do not set
    // the sink again. A load that throws leaves before this point.
    static bool logging = [module] {
        module->setLogSink([](const QString& line) { debugLog(line); });
        return true;
    }();
    Q_UNUSED(logging);
    return *module;
}
