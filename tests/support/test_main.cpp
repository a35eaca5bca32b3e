// Test entry: every test runs inside the application's event loop, so that queued
// signals, timers, sockets and coroutines behave as they do in the client.
#include <gtest/gtest.h>

#include <QTimer>

#ifdef WY_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef WY_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("wyclient-tests"));
    TestApplication::setOrganizationName(QStringLiteral("wyclient-tests"));

    int result = 1;
    QTimer::singleShot(0, &app, [&] {
        result = RUN_ALL_TESTS();
        TestApplication::exit(result);
    });
    TestApplication::exec();
    return result;
}
