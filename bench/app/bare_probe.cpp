// The reference: a bare Qt Widgets program that shows one window, with the same marks as
// the client (first frame; memory and libraries once its window shows).
#include "app/startup/first_frame_mark.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("卢梅塔"));
    window.resize(920, 680);
    auto* label = new QLabel(QStringLiteral("卢梅塔"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    new FirstFrameMark(&window);
    window.show();
    // Memory once the window shows, as for the client once its home page shows.
    QTimer::singleShot(700, &app, &printHomeMarksAndQuit);
    return QApplication::exec();
}
