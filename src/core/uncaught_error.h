#pragma once

#include <QString>

#include <functional>

// The application's handler of uncaught errors: failures that have no caller to go
// back to (a push frame that cannot be decoded, a failed background step). Until the
// start-up installs its own handler, each one is printed to the console as
// "Unhandled error: " + text, with secrets masked.
void reportUncaughtError(const QString& text);

// Installs the handler (an empty function restores the console); returns the one
// it replaces. Called on the UI thread.
std::function<void(const QString&)> setUncaughtErrorHandler(std::function<void(const QString&)> handler);
