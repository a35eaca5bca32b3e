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
#include "support/platform_pages_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace accounttest {

// The simulated platform, the loopback addresses, the pages' login service and their
// router come from the pages' platform fixture (support/platform_pages_fixture.h).
class AccountTest : public testsupport::PlatformPagesTest {
protected:
    void SetUp() override
    {
        AppLocalizer::instance().setLanguage(Language::en_US);
        PlatformPagesTest::SetUp();
        bloc = std::make_unique<AppConfigBloc>(
            [this](const AppConfigPo&) {
                ++settingsWrites;
                return true;
            },
            nullptr);
        showRouter(QSize(900, 700), [this] { return bloc->state().debugModeOn(); });
        AppLog::clearLogs();
    }

    void TearDown() override
    {
        closeRouter();
        bloc.reset();
        PlatformPagesTest::TearDown();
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

    std::unique_ptr<AppConfigBloc> bloc;
    int settingsWrites = 0;
};

} // namespace accounttest
