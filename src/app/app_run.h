#pragma once

#include <functional>

#include "app/pages/page_context.h"

class QApplication;
class QWidget;
class PageRegistry;

// Registers the shell's pages for their routes, with the context's settings, login
// state, storage, router and start driver. The view areas register theirs after this
// call (AppRunOptions::registerPages).
void registerAppPages(PageRegistry& pages, const PageContextPtr& context);

// Options of one run of the client (benchmarks watch the window through them).
struct AppRunOptions {
    std::function<void(QWidget* window)> onWindowCreated;
    // Prepares video playback once the start succeeded; may throw (printed, the start
    // goes on).
    std::function<void()> initMediaEngine;
    // Registers the pages of the view areas above the shell, after the shell's own, each
    // with the run's one page context.
    std::function<void(PageRegistry& pages, const PageContextPtr& context)> registerPages;
};

// The composition root: builds the window, settings, router and pages, starts the start
// driver and runs the event loop. Returns the process's exit code.
int runClient(QApplication& app, const AppRunOptions& options = {});
