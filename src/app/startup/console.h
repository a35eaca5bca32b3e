#pragma once

#include <QString>

#include <functional>

// Console output of the start-up (not the application log): the start cost, a failed
// login restore, a failed media engine start, and every uncaught error.
void printToConsole(const QString& line);

// Where console lines go (stdout unless a test takes them).
void setConsoleSink(std::function<void(const QString&)> sink);
