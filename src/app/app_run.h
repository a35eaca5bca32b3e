#pragma once

#include <functional>

class QApplication;
class QWidget;

// Options of one run of the client (benchmarks watch the window through them).
struct AppRunOptions {
    std::function<void(QWidget* window)> onWindowCreated;
};

// The composition root: builds the window, settings, router and pages, starts the start
// driver and runs the event loop. Returns the process's exit code.
int runClient(QApplication& app, const AppRunOptions& options = {});
