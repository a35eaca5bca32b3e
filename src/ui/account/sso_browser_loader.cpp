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
    auto* module = qobject_cast<SsoBrowserModule*>(loadClientModule(ssoBrowserModulePath(), error));
    if (!module && error->isEmpty()) {
        *error = QStringLiteral("not a browser module: ") + ssoBrowserModulePath();
    }
    return module;
}
