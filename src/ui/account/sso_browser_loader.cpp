#include "ui/account/sso_browser_loader.h"

#include "core/client_module.h"
#include "ui/account/sso_browser.h"

namespace {

ClientModuleLocation& location()
{
    static ClientModuleLocation where(QStringLiteral(WY_BROWSER_MODULE_FILE));
    return where;
}

} // namespace

QString ssoBrowserModulePath()
{
    return location().path();
}

void setSsoBrowserModulePath(const QString& absolutePath)
{
    location().setPath(absolutePath);
}

SsoBrowserModule* loadSsoBrowserModule(QString* error)
{
    return loadClientModuleAs<SsoBrowserModule>(ssoBrowserModulePath(), QStringLiteral("browser"), error);
}
