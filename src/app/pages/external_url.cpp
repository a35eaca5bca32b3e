/*
 * Checks an address's scheme and hands accepted ones to one shared, replaceable opener, by default
 * the desktop's.
 */
#include "app/pages/external_url.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> o = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return o;
}
} // namespace

bool openExternalUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme, such as "example.com", has an empty one and is refused
    // before the opener runs.
    if (!url.isValid() || !(scheme == u"http" || scheme == u"https" || scheme == u"mailto")) {
        return false;
    }
    return opener()(url);
}

void setExternalUrlOpener(std::function<bool(const QUrl&)> o)
{
    opener() = std::move(o);
}
