#pragma once

#include <functional>

class QApplication;
class QWidget;
class AppConfigBloc;
class LoginState;
class Router;
class SpStorage;
class FxApplication;
class StartDriver;
class UpdateManager;
class PageRegistry;

// What the application's pages are built with. The start driver, its callbacks and the
// update manager may be null (tests, screenshots): the splash then listens to nothing
// and nothing checks for an update.
struct AppPageContext {
    AppConfigBloc* bloc = nullptr;
    LoginState* login = nullptr;
    Router* router = nullptr;
    SpStorage* storage = nullptr;
    FxApplication* fx = nullptr;
    StartDriver* driver = nullptr;
    UpdateManager* updates = nullptr;
};

// Registers the shell's pages for their routes. The view areas register theirs after
// this call (AppRunOptions::registerPages).
void registerAppPages(PageRegistry& pages, const AppPageContext& context);

// Options of one run of the client (benchmarks watch the window through them).
struct AppRunOptions {
    std::function<void(QWidget* window)> onWindowCreated;
    // Prepares video playback once the start succeeded; may throw (printed, the start
    // goes on).
    std::function<void()> initMediaEngine;
    // Registers the pages of the view areas above the shell, after the shell's own.
    std::function<void(PageRegistry& pages)> registerPages;
};

// The composition root: builds the window, settings, router and pages, starts the start
// driver and runs the event loop. Returns the process's exit code.
int runClient(QApplication& app, const AppRunOptions& options = {});
