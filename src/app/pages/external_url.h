#pragma once

#include <QUrl>

#include <functional>

// Opens an address with the system (browser or mail program). Only web and mail
// addresses are opened; anything else reports failure. Tests replace the opener.
bool openExternalUrl(const QUrl& url);
void setExternalUrlOpener(std::function<bool(const QUrl&)> opener);
