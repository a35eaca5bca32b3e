// The test programs live below the build folder, the video module in it.
#include "ui/device_home/media_engine.h"

namespace {

const bool kModulePathSet = [] {
    setMediaModulePath(QStringLiteral(WY_VIDEO_MODULE_PATH));
    return true;
}();

} // namespace
