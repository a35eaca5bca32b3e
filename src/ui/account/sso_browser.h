#pragma once

// The surface of the browser module: the embedded browser of the single sign-on page
// lives in a shared library of its own, which the page loads by absolute path when it
// first opens (sso_browser_loader.h). Only Qt and standard types cross it, and no
// exception.

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// One browser view with a profile of its own, off the record: cookies, storage and cache
// stay in memory and go with it.
class SsoBrowser {
public:
    enum class Loading { started, succeeded, failed, stopped };

    struct Events {
        // Asked before every navigation to an address; false cancels it.
        std::function<bool(const QUrl& url)> acceptNavigation;
        // A page started or finished loading.
        std::function<void(Loading loading, const QUrl& url)> loadingChanged;
    };

    virtual ~SsoBrowser() = default;

    // The browser's view, owned by the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    // Deletes every cookie, the cache and the web storage; the error text when that
    // failed, else empty.
    virtual QString clearData() = 0;
};

class SsoBrowserModule {
public:
    virtual ~SsoBrowserModule() = default;

    // A browser whose view is a child of `parent`. Deleting the browser deletes its view,
    // then its profile.
    virtual std::unique_ptr<SsoBrowser> createBrowser(SsoBrowser::Events events, QWidget* parent) = 0;
};

#define WY_SSO_BROWSER_MODULE_IID "com.brenmor.wyclient.SsoBrowserModule/1"
Q_DECLARE_INTERFACE(SsoBrowserModule, WY_SSO_BROWSER_MODULE_IID)
