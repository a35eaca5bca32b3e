// The settings the sign-in tests run the embedded browser with, made before the
// application exists (the browser engine prepares its graphics when it is loaded).
#include <QCoreApplication>

#include <unistd.h>

namespace {

const bool kPrepared = [] {
    // The browser shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As root the browser cannot run its sandbox (the product keeps it).
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The provider's page needs no graphics acceleration; drawing in software keeps the
    // system's GL driver (and its leaks at exit) out of the tests.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    return true;
}();

} // namespace

// The browser engine's own library frees some objects with a smaller size than it made
// them with; that is not ours to mend, and the check stays on for everything else.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
