#pragma once

// The projects pages over the simulated platform: a router with its view in a window,
// the area's collaborators with the device and file handling recorded instead of done,
// and helpers to answer dialogs and pickers and to read toasts.

#include "projects_fixture.h"

#include "app/l10n/app_localizer.h"
#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_toast.h"
#include "support/kit_probe.h"
#include "support/test_page_context.h"
#include "ui/projects/projects_env.h"
#include "ui/projects/projects_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace projectstest {

// The page area of the smallest window (640 x 320): less the navigation rail (140) and
// the title bar (32).
inline constexpr QSize kSmallestPageArea {500, 288};

// What does not fit under `root` as it is laid out now: the window held wider or taller
// than it was made, content wider than the scroll area showing it (pushed out to the
// side), a widget reaching out of its parent (cut at the edge), a widget given less room
// than its layout needs (its controls overlap) or lower than its lines need at its width
// (wrapped text cut).
// Empty when everything fits.
inline QStringList overflow(QWidget* root, QSize wanted)
{
    QStringList out;
    const auto name = [](const QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    };
    if (root->width() > wanted.width() || root->height() > wanted.height()) {
        out << QStringLiteral("window held at %1 x %2").arg(root->width()).arg(root->height());
    }
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible()) {
            continue;
        }
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            if (area->widget()->width() > area->viewport()->width()) {
                out << QStringLiteral("%1 scrolls sideways: %2 in %3")
                           .arg(name(area->widget()))
                           .arg(area->widget()->width())
                           .arg(area->viewport()->width());
            }
        }
        // (A scroll area's content is larger than its viewport by design.)
        if (w != root && !w->isWindow() && !w->geometry().isEmpty()
            && w->parentWidget()->objectName() != QLatin1String("qt_scrollarea_viewport")
            && !w->parentWidget()->rect().contains(w->geometry())) {
            out << QStringLiteral("%1 outside %2: %3,%4 %5 x %6 in %7 x %8")
                       .arg(name(w), name(w->parentWidget()))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(w->parentWidget()->width())
                       .arg(w->parentWidget()->height());
        }
        if (!w->layout() && w->hasHeightForWidth() && w->height() < w->heightForWidth(w->width())) {
            out << QStringLiteral("%1 cut: %2 high for %3")
                       .arg(name(w))
                       .arg(w->height())
                       .arg(w->heightForWidth(w->width()));
        }
        const QLayout* layout = w->layout();
        if (layout && (w->width() < layout->minimumSize().width() || w->height() < layout->minimumSize().height())) {
            out << QStringLiteral("%1 squeezed: %2 x %3 for %4 x %5")
                       .arg(name(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(layout->minimumSize().width())
                       .arg(layout->minimumSize().height());
        }
    }
    return out;
}

class ProjectsPageTest : public ProjectsSimTest {
protected:
    void SetUp() override
    {
        AppLocalizer::instance().setLanguage(Language::en_US);
        ProjectsSimTest::SetUp();
        ASSERT_TRUE(documents.isValid());
        showRouter(QSize(1000, 760));

        // The test's page context, its navigation on the test's router and the device and
        // file steps recorded here.
        const std::shared_ptr<PageContext> c = pageContext.context;
        c->login = login.get();
        c->push = [this](QWidget* page) { router->pushPage(page); };
        c->back = [this] { router->back(); };
        c->isDeviceSaved = [this](QString id) { return savedLookup(this, id); };
        c->saveDevice = [this](QString id, QString entity, QString name) { return saveRow(this, id, entity, name); };
        c->setPlatformEntityId = [this](QString id) { platformEntityId = id; };
        c->openDevicePage = [this](QString id) { openedDevices << id; };
        c->saveDirectory = [this] { return documents.path(); };
        c->openFile = [this](QString path) {
            opened << path;
            return openSucceeds;
        };
        c->revealFile = [this](QString path) { revealed << path; };
        c->shareFile = [this](QString path) {
            shared << path;
            return true;
        };
        auto e = std::make_shared<ProjectsEnv>();
        e->context = c;
        e->chooseImageFile = [this](QWidget*) { return chosenFile(this); };
        e->images = std::make_shared<PlanImages>();
        env = e;
        registerRoutePages();
        clearLogs();
    }

    void TearDown() override
    {
        // The pages' loads run to their end first (no request for 100 ms, none held back
        // by a delay): a load left waiting for a reply that never comes would keep its
        // frame, and what it holds, alive.
        for (int round = 0; round < 50; ++round) {
            const std::size_t before = sim.requests().size();
            testsupport::spinEventLoop(std::chrono::milliseconds(100));
            if (sim.requests().size() == before && sim.http().inFlight() == 0) {
                break;
            }
        }
        closeRouter();
        env.reset();
        ProjectsSimTest::TearDown();
    }

    static QCoro::Task<bool> savedLookup(ProjectsPageTest* test, QString id)
    {
        test->lookedUp << id;
        co_return test->savedDevices.contains(id);
    }
    // "id=entity" per saved row; a row the projects pages save is named by its id.
    static QCoro::Task<> saveRow(ProjectsPageTest* test, QString id, QString entity, QString name)
    {
        EXPECT_EQ(name, id);
        test->savedRows << id + QLatin1Char('=') + entity;
        co_return;
    }
    static QCoro::Task<std::optional<QString>> chosenFile(ProjectsPageTest* test)
    {
        const std::optional<QString> file = test->nextFile; // co_return would move from a member
        co_return file;
    }

    // The page on top, once it is of that type.
    template <typename Page> Page* topPage()
    {
        Page* page = nullptr;
        testsupport::waitUntil([&] {
            page = qobject_cast<Page*>(view->currentPage());
            return page != nullptr;
        });
        return page;
    }

    // Back from the top page; the closed page is deleted now, as the event loop would
    // (pages closed from the test's own code would otherwise wait for the outer loop).
    void back()
    {
        router->back();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void push(QWidget* page)
    {
        router->pushPage(page);
        testsupport::spinEventLoop(std::chrono::milliseconds(5));
    }

    // The other areas' pages the projects pages open by route: each names its route and
    // the argument it was opened with.
    static void registerRoutePages()
    {
        const auto page = [](const QString& what) {
            auto* w = new QWidget();
            w->setObjectName(QStringLiteral("routePage"));
            w->setProperty("opened", what);
            return w;
        };
        PageRegistry& pages = PageRegistry::instance();
        pages.set(pageroutes::alarmCenter, [page](const brenmor_client::ProjectInfo& p) {
            return page(pageroutes::alarmCenter.key + u' ' + p.id.id());
        });
        pages.set(pageroutes::alarmConfig, [page](const brenmor_client::ProjectInfo& p) {
            return page(pageroutes::alarmConfig.key + u' ' + p.id.id());
        });
        pages.set(pageroutes::createWorkorder, [page](const ProjectWorkorderDraft& d) {
            return page(QStringList {
                pageroutes::createWorkorder.key, d.workorderType, d.title, d.refEntityType, d.refId, d.refTitle}
                            .join(u' '));
        });
    }

    // The route page on top: its route and argument.
    QString openedRoute()
    {
        QString opened;
        testsupport::waitUntil([&] {
            QWidget* page = view->currentPage();
            opened = page && page->objectName() == u"routePage" ? page->property("opened").toString() : QString();
            return !opened.isEmpty();
        });
        return opened;
    }

    KitDialog* openDialog() { return testsupport::waitForDialog(window.get()); }

    // Answers the open confirmation; gives its text.
    QString answer(bool confirm)
    {
        KitDialog* dialog = openDialog();
        if (!dialog) {
            return QStringLiteral("<no dialog>");
        }
        const QString text = dialog->message();
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        return text;
    }

    // Picks a row of the open option picker.
    bool pick(int index)
    {
        KitOptionPicker* picker = nullptr;
        testsupport::waitUntil([&] {
            const auto pickers = window->findChildren<KitOptionPicker*>();
            picker = pickers.isEmpty() ? nullptr : pickers.last();
            return picker != nullptr;
        });
        if (!picker) {
            return false;
        }
        emit picker->chosen(index);
        testsupport::spinEventLoop(std::chrono::milliseconds(5));
        return true;
    }

    QStringList takeToasts() { return testsupport::takeToasts(window.get()); }

    bool waitForToast(const QString& text)
    {
        QStringList seen;
        const bool found = testsupport::waitForToast(window.get(), text, &seen);
        if (!found) {
            ADD_FAILURE() << "toasts seen: " << seen.join(QStringLiteral(" | ")).toStdString();
        }
        return found;
    }

    static void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Presses at `from`, moves in steps to `to`, releases there.
    static void drag(QWidget* target, QPointF from, QPointF to, int steps = 4)
    {
        mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            mouse(target, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
        }
        mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    static void click(QWidget* target, QPointF at)
    {
        mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    testsupport::TestPageContext pageContext;
    ProjectsEnvPtr env;
    QTemporaryDir documents;
    QStringList savedDevices;
    QStringList lookedUp;
    QStringList savedRows;
    QString platformEntityId;
    QStringList openedDevices;
    QStringList opened;
    QStringList revealed;
    QStringList shared;
    bool openSucceeds = true;
    std::optional<QString> nextFile;
};

} // namespace projectstest
