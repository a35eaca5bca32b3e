#pragma once

// The account pages over a simulated platform on loopback: a login service, the
// settings holder, a router with its view in a window, and helpers to answer dialogs
// and read toasts.

#include "app/l10n/app_localizer.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/app_config_bloc.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "platform/secret_store.h"
#include "platform/sim_client_fixture.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "support/test_shell.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace accounttest {

using testsupport::TestShell;

// The simulated platform and the loopback addresses come from the platform tests'
// fixture; the pages get a login service of their own over its token store.
class AccountTest : public SimClientTest {
protected:
    void SetUp() override
    {
        AppLocalizer::instance().setLanguage(Language::en_US);
        SimClientTest::SetUp();
        login = std::make_unique<brenmor_client::TbClientService>(
            storage, brenmor_client::TbClientServiceOptions {sim.baseUrl(), {}});
        bloc = std::make_unique<AppConfigBloc>(
            [this](const AppConfigPo&) {
                ++settingsWrites;
                return true;
            },
            nullptr);
        router = std::make_unique<Router>(
            Router::Guards {[this] { return login->authenticated(); }, [this] { return bloc->state().debugModeOn(); }});
        Router::setInstance(router.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(
            *router, [](QWidget* parent) { return new TestShell(parent); }, window.get());
        RouterView::setInstance(view);
        layout->addWidget(view);
        window->show();
        AppLog::clearLogs();
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
            }
        }
        window.reset();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        Router::setInstance(nullptr);
        router.reset();
        bloc.reset();
        login.reset();
        SimClientTest::TearDown();
    }

    // Signs in as a fixture user (e-mail; empty: the first) with a fresh token pair.
    void signIn(const QString& user = {})
    {
        const auto pair = sim.signIn(user);
        testsupport::runTask(login->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(login->authenticated());
    }

    QWidget* top() const { return view->currentPage(); }

    // Pages closed from the test's own code are deleted now, as the event loop would.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The dialog open now (waits a little for it).
    KitDialog* openDialog() { return testsupport::waitForDialog(window.get(), std::chrono::seconds(3)); }

    // Answers the open confirmation: the confirming button, else "Cancel".
    bool answer(bool confirm)
    {
        KitDialog* dialog = openDialog();
        if (!dialog) {
            return false;
        }
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        return true;
    }

    // The texts of the toasts shown since the last call.
    QStringList takeToasts() { return testsupport::takeToasts(window.get()); }

    bool waitForToast(const QString& text) { return testsupport::waitForToast(window.get(), text); }

    int requestsTo(const QString& method, const QString& path) const
    {
        return static_cast<int>(sim.requestsTo(method, path).size());
    }

    std::unique_ptr<brenmor_client::TbClientService> login;
    std::unique_ptr<AppConfigBloc> bloc;
    int settingsWrites = 0;
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
    RouterView* view = nullptr;
};

} // namespace accounttest
