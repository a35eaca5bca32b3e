// Test entry: every test runs inside the application's event loop, so that queued
// signals, timers, sockets and coroutines behave as they do in the client.
#include "core/client_web_socket.h"
#include "core/secret_mask.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QTimer>

#ifdef WY_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// The secrets one test typed are masked for the rest of the run: each test starts
// without them.
class ForgetTypedSecrets : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { forgetTypedSecrets(); }
};

// Runs what a test left queued when it ended: the aborts and resumptions of calls whose
// pages its teardown closed, and deferred deletions. So the coroutines of a closed page
// end within the test that closed it, and none is left suspended at exit.
class FlushPostedWork : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Each round may queue the next step (an abort queues the resumption, which
        // queues deletions); a few rounds end every chain the client makes.
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
                dispatcher->processEvents(QEventLoop::AllEvents);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
#ifdef WY_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // The test programs live below the build folder, the WebSocket module in it.
    setWebSocketModulePath(QStringLiteral(WY_WEB_SOCKET_MODULE_PATH));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetTypedSecrets);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("wyclient-tests"));
    TestApplication::setOrganizationName(QStringLiteral("wyclient-tests"));

    ::testing::UnitTest::GetInstance()->listeners().Append(new FlushPostedWork);

    int result = 1;
    QTimer::singleShot(0, &app, [&] {
        result = RUN_ALL_TESTS();
        TestApplication::exit(result);
    });
    TestApplication::exec();
    return result;
}
