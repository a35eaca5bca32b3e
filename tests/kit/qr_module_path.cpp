// The test programs live below the build folder, the QR module in it.
#include "kit/qr_code_view.h"

namespace {

const bool kModulePathSet = [] {
    setQrModulePath(QStringLiteral(WY_QR_MODULE_PATH));
    return true;
}();

} // namespace
