#include "app/startup/font_warm_up.h"
#include "client/product_client.h"

#include <QApplication>

int main(int argc, char** argv)
{
    startFontWarmUp();
    // The sign-in page's browser, loaded later from its module, shares the application's
    // OpenGL contexts: that must be set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Its view draws with OpenGL (the default on Linux, not on Windows); the engine used
    // to ask for it itself when it was loaded before the application.
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        qputenv("QSG_RHI_BACKEND", "opengl");
    }
    QApplication app(argc, argv);
    return runClient(app, productRunOptions());
}
