#include "app/app_run.h"
#include "app/startup/font_warm_up.h"

#include <QApplication>

int main(int argc, char** argv)
{
    startFontWarmUp();
    QApplication app(argc, argv);
    return runClient(app);
}
