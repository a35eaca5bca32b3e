#pragma once

// Pages over a signed-in platform client: the platform tests' fixture (a simulated
// platform on loopback, loopback addresses, a token store) with a login service of the
// pages' own over its token store, and, once showRouter() is called, a router whose view
// (in a test shell) fills a shown window.

#include "app/router/router.h"
#include "app/router/router_view.h"
#include "platform/sim_client_fixture.h"
#include "platform/tb_client_service.h"
#include "support/coro_test.h"
#include "support/page_registry_scope.h"
#include "support/test_shell.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace testsupport {

class PlatformPagesTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        login = std::make_unique<brenmor_client::TbClientService>(
            storage, brenmor_client::TbClientServiceOptions {sim.baseUrl(), {}});
    }

    // The router's window closes (closeRouter()), then the login service goes.
    void TearDown() override
    {
        closeRouter();
        login.reset();
        SimClientTest::TearDown();
    }

    // Dialogs still open are dismissed, then the window and the router go. A fixture whose
    // own members must outlive the pages but not the login service calls it first in its
    // TearDown; once closed (or never shown) it does nothing.
    void closeRouter()
    {
        if (!window && !router) {
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
            }
        }
        window.reset();
        spinEventLoop(std::chrono::milliseconds(20));
        Router::setInstance(nullptr);
        router.reset();
    }

    // Signs in as a fixture user (e-mail; empty: the first) with a fresh token pair.
    void signInAs(const QString& user = {})
    {
        const auto pair = sim.signIn(user);
        runTask(login->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(login->authenticated());
    }

    // The router of the pages under test, the current one until the test ends (it lets in
    // the signed-in, and debug pages while `debugMode` says so), with its view filling a
    // window of `size` that is shown.
    void showRouter(
        QSize size, std::function<bool()> debugMode = [] { return false; })
    {
        registerEmptyPages();
        router = std::make_unique<Router>(Router::Guards {[this] { return login->authenticated(); }, debugMode});
        Router::setInstance(router.get());
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(
            *router, [](QWidget* parent) { return new TestShell(parent); }, window.get());
        RouterView::setInstance(view);
        layout->addWidget(view);
        window->show();
    }

    std::unique_ptr<brenmor_client::TbClientService> login;
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
    RouterView* view = nullptr;
};

} // namespace testsupport
