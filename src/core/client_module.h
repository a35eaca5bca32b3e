#pragma once

#include <QObject>
#include <QString>

#include <utility>

// Modules of the client: shared libraries built beside the executable that carry a heavy
// library only one page needs (the sign-in page's browser, the video player). They are
// opened by absolute path only, never through the system's library search, when their
// page first needs them, and stay loaded for the rest of the run.

// `fileName` in the executable's own folder.
QString clientModulePath(const QString& fileName);

// Where one module is looked for: its file in the executable's folder, or the absolute
// path a test gave instead.
class ClientModuleLocation {
public:
    explicit ClientModuleLocation(QString fileName)
        : m_fileName(std::move(fileName))
    {
    }
    QString path() const { return m_given.isEmpty() ? clientModulePath(m_fileName) : m_given; }
    void setPath(const QString& absolutePath) { m_given = absolutePath; }

private:
    QString m_fileName;
    QString m_given;
};

// The module's root object, loaded once per path; null with the reason in `error` when
// the path is not absolute, the file is missing or it does not load as a module. A failed
// load is tried again by the next call.
QObject* loadClientModule(const QString& absolutePath, QString* error);

// The module at `absolutePath` as its interface `Module`; null with the reason in `error`,
// also when the file loads but is no `kind` module ("not a chart module: <path>").
template <typename Module> Module* loadClientModuleAs(const QString& absolutePath, const QString& kind, QString* error)
{
    auto* module = qobject_cast<Module*>(loadClientModule(absolutePath, error));
    if (!module && error->isEmpty()) {
        *error = QStringLiteral("not a ") + kind + QStringLiteral(" module: ") + absolutePath;
    }
    return module;
}
