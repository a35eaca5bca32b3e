#include "core/log.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wyclient"));
    QApplication::setOrganizationName(QStringLiteral("brenmor"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("卢梅塔"));
    window.resize(920, 680);
    window.setMinimumSize(640, 320);
    auto* placeholder = new QLabel(QStringLiteral("卢梅塔"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    if (const QScreen* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    traceLog(QStringLiteral("window shown"));
    return QApplication::exec();
}
