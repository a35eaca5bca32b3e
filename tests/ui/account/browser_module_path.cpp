// The test programs live below the build folder, the browser module in it.
#include "ui/account/sso_browser_loader.h"

namespace {

const bool kModulePathSet = [] {
    setSsoBrowserModulePath(QStringLiteral(WY_BROWSER_MODULE_PATH));
    return true;
}();

} // namespace
