#include "core/client_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

QString clientModulePath(const QString& fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

QObject* loadClientModule(const QString& absolutePath, QString* error)
{
    // Kept for the life of the application: the module's code stays loaded.
    static auto* loaders = new QHash<QString, QPluginLoader*>;
    if (QPluginLoader* loaded = loaders->value(absolutePath)) {
        return loaded->instance();
    }
    // Only an absolute path is opened, so the system's library search never picks a file.
    const QFileInfo file(absolutePath);
    if (absolutePath.isEmpty() || !file.isAbsolute()) {
        *error = QStringLiteral("the module path is not absolute: ") + absolutePath;
        return nullptr;
    }
    if (!file.exists()) {
        *error = QStringLiteral("the module is missing: ") + absolutePath;
        return nullptr;
    }
    auto* loader = new QPluginLoader(absolutePath);
    QObject* root = loader->instance();
    if (!root) {
        *error = QStringLiteral("the module cannot be loaded: ") + loader->errorString();
        loader->unload();
        delete loader;
        return nullptr;
    }
    loaders->insert(absolutePath, loader);
    return root;
}
