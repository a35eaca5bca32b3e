#pragma once

// What the target views' page tests share: an open device session on the simulated
// device with full-size pictures, and finding the toasts and dialogs the views open.

#include "state/state_test_fixture.h"

#include "app/device_page/device_home_config.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/language.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "kit/picture_decoder.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "support/settled_layout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QWidget>

#include <memory>

class ManagerSessionTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        AppLocalizer::instance().setLanguage(Language::en_US);
        device->device().setLargePictures(true);
        auto context = std::make_shared<PageContext>();
        context->api = &api;
        context->back = [this] { ++pagesPopped; };
        config = std::make_shared<DeviceHomeConfig>();
        config->context = context;
        DeviceSession::Options o = shortSessionWaits();
        o.decodePicture = decodeJpegPicture;
        session = openSession(api, o);
        testsupport::runTask(session->targets()->requestTargets());
        ASSERT_TRUE(testsupport::waitUntil([&] { return session->attributes()->state().deviceAttribute.has_value(); }));
        appConfig = std::make_unique<AppConfigBloc>([](const AppConfigPo&) { return true; }, nullptr);
        AppConfigBloc::setInstance(appConfig.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
    }

    void TearDown() override
    {
        window.reset();
        testsupport::spinEventLoop(std::chrono::milliseconds(300));
        QThreadPool::globalInstance()->waitForDone();
        AppConfigBloc::setInstance(nullptr);
        appConfig.reset();
        session.reset();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        StateTest::TearDown();
    }

    DeviceScope scope() const { return DeviceScope::of(*session, config); }

    // The page's requests so far are over (its opening pictures and paths, or what a
    // mode change asks for): the device has seen nothing but the state polls for 250 ms.
    void waitForQuietDevice() const
    {
        qsizetype seen = -1;
        QElapsedTimer quiet;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            qsizetype now = 0;
            for (const devicesim::DeviceSimRequest& r : device->requests())
                now += r.rpcMethod != u"getAttribute" && r.rpcMethod != u"getMotorAngle";
            if (now != seen) {
                seen = now;
                quiet.start();
            }
            return quiet.elapsed() >= 250;
        }));
    }

    // The visible top-level dialog of type T (waits for it); null when none opens.
    template <typename T> static T* openDialog(const QString& objectName = {})
    {
        T* found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<T*>(w);
                    d && d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName))
                    found = d;
            }
            return found != nullptr;
        });
        return found;
    }

    static bool toastShown(const QString& text)
    {
        return testsupport::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (const KitToast* t : top->findChildren<KitToast*>()) {
                    if (t->text() == text)
                        return true;
                }
            }
            return false;
        });
    }

    QStringList rpcMethods() const
    {
        QStringList methods;
        for (const devicesim::DeviceSimRequest& r : device->requests()) {
            if (!r.rpcMethod.isEmpty())
                methods << r.rpcMethod;
        }
        return methods;
    }

    WyApiClient api;
    std::shared_ptr<DeviceHomeConfig> config;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<AppConfigBloc> appConfig;
    std::unique_ptr<QWidget> window;
    int pagesPopped = 0;
};

// The visible parts of a target manager's column (picture, operation row, tabs, list)
// follow each other from top to bottom without overlapping.
inline void expectColumnWithoutOverlap(QWidget* page)
{
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    QLayout* column = scroll->widget()->layout();
    int bottom = 0;
    for (int i = 0; i < column->count(); ++i) {
        QWidget* part = column->itemAt(i)->widget();
        if (!part || !part->isVisible())
            continue;
        EXPECT_GE(part->geometry().top(), bottom) << part->metaObject()->className() << " at " << i;
        EXPECT_GT(part->height(), 0) << i;
        bottom = part->geometry().bottom() + 1;
    }
    EXPECT_LE(bottom, scroll->widget()->height());
}

// Every scroll area of the page's shown parts holds its content within its width, in
// every language and at 500x270 in a 14 px font, for each tab in `tabs` (a page with
// selectTab()); the widest parts are named on a failure.
template <typename Page> void expectTabsFitNarrowPage(Page* page, std::initializer_list<int> tabs)
{
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(14);
    QApplication::setFont(font);
    QWidget* window = page->window();
    for (Language language : kAllLanguages) {
        AppLocalizer::instance().setLanguage(language);
        for (int tab : tabs) {
            page->selectTab(tab);
            window->resize(500, 270);
            page->resize(500, 270);
            ASSERT_TRUE(testsupport::waitForSettledLayout(window));
            for (QScrollArea* scroll : page->template findChildren<QScrollArea*>()) {
                // Rows made to scroll sideways (the operation row, the pictures' tool bar) may.
                if (!scroll->isVisible() || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                    continue;
                const int room = scroll->viewport()->width();
                QStringList widest;
                for (const QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
                    if (w->isVisible() && w->minimumSizeHint().width() > room - 24)
                        widest << QStringLiteral("%1 %2 %3")
                                      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                      .arg(w->minimumSizeHint().width());
                }
                EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                    << languageLocaleTag(language).toStdString() << " tab " << tab << " "
                    << scroll->objectName().toStdString() << " in " << scroll->parentWidget()->metaObject()->className()
                    << " " << scroll->parentWidget()->objectName().toStdString() << ": "
                    << widest.join(QStringLiteral(", ")).toStdString();
            }
        }
    }
    QApplication::setFont(before);
    AppLocalizer::instance().setLanguage(Language::en_US);
}
