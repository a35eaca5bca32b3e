#pragma once

// A page context of a test's own: pushed pages, backs, locations and toasts recorded, a
// clock the test sets, the files the pages open, reveal and share recorded, and the
// device-page steps recorded. A test points the clients at its fakes and replaces any
// entry it needs to behave otherwise; pages it pushed that are still there go with it.

#include "app/pages/page_context.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace testsupport {

struct PageContextLog {
    QList<QPointer<QWidget>> pushed;
    int backs = 0;
    QStringList locations;
    QStringList toasts;
    QStringList opened;
    QStringList revealed;
    QStringList shared;
    // "id=entity=name" per saved row.
    QStringList savedRows;
    QString platformEntityId;
    QStringList openedDevices;
    qint64 nowMs = 1'760'000'000'000;
    QString saveDirectory;
    bool openSucceeds = true;
    bool deviceSaved = false;

    // The pages pushed that are still there, newest last.
    QList<QWidget*> livePages() const
    {
        QList<QWidget*> out;
        for (const QPointer<QWidget>& page : pushed) {
            if (page) {
                out << page.data();
            }
        }
        return out;
    }
};

class TestPageContext {
public:
    TestPageContext()
        : log(std::make_shared<PageContextLog>())
        , context(std::make_shared<PageContext>())
    {
        const std::shared_ptr<PageContextLog> l = log;
        context->push = [l](QWidget* page) { l->pushed << page; };
        context->back = [l] { ++l->backs; };
        context->go = [l](QString location) { l->locations << location; };
        context->now = [l] { return l->nowMs; };
        context->saveDirectory = [l] { return l->saveDirectory; };
        context->openFile = [l](QString path) {
            l->opened << path;
            return l->openSucceeds;
        };
        context->revealFile = [l](QString path) { l->revealed << path; };
        context->shareFile = [l](QString path) {
            l->shared << path;
            return true;
        };
        context->toast = [l](QWidget*, QString text, bool) { l->toasts << text; };
        context->isDeviceSaved = [l](QString) { return deviceSaved(l); };
        context->saveDevice = [l](QString id, QString entity, QString name) {
            return saveRow(l, std::move(id), std::move(entity), std::move(name));
        };
        context->setPlatformEntityId = [l](QString id) { l->platformEntityId = id; };
        context->openDevicePage = [l](QString id) { l->openedDevices << id; };
    }

    ~TestPageContext()
    {
        for (QWidget* page : log->livePages()) {
            delete page;
        }
    }

    TestPageContext(const TestPageContext&) = delete;
    TestPageContext& operator=(const TestPageContext&) = delete;

    std::shared_ptr<PageContextLog> log;
    std::shared_ptr<PageContext> context;

private:
    static QCoro::Task<bool> deviceSaved(std::shared_ptr<PageContextLog> l) { co_return l->deviceSaved; }
    static QCoro::Task<> saveRow(std::shared_ptr<PageContextLog> l, QString id, QString entity, QString name)
    {
        l->savedRows << id + QLatin1Char('=') + entity + QLatin1Char('=') + name;
        co_return;
    }
};

} // namespace testsupport
