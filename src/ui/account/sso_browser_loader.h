#pragma once

#include <QString>

class SsoBrowserModule;

// The browser module of the sign-in page, loaded by absolute path when the first sign-in
// page opens and kept for the rest of the run; null with the reason in `error` when it is
// missing or cannot be loaded (the page then shows its error).
SsoBrowserModule* loadSsoBrowserModule(QString* error);

// The module's file: beside the executable unless a test set another absolute path.
QString ssoBrowserModulePath();
void setSsoBrowserModulePath(const QString& absolutePath);
