#include "ui/account/sso_browser_loader.h"

#include "core/client_module.h"
#include "ui/account/sso_browser.h"

namespace {

QString& pathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString ssoBrowserModulePath()
{
    if (!pathOverride().isEmpty()) {
        return pathOverride();
    }
    return clientModulePath(QStringLiteral(WY_BROWSER_MODULE_FILE));
}

void setSsoBrowserModulePath(const QString& absolutePath)
{
    pathOverride() = absolutePath;
}

SsoBrowserModule* loadSsoBrowserModule(QString* error)
{
    auto* module = qobject_cast<SsoBrowserModule*>(loadClientModule(ssoBrowserModulePath(), error));
    if (!module && error->isEmpty()) {
        *error = QStringLiteral("not a browser module: ") + ssoBrowserModulePath();
    }
    return module;
}
