/*
 * Creates two folders under a temporary root and points AppFolders at them.
 */
#include "support/temp_app_dirs.h"

#include "core/folders.h"

#include <QDir>

namespace testsupport {

TempAppDirs::TempAppDirs()
{
    QDir(m_root.path()).mkpath(QStringLiteral("Documents"));
    QDir(m_root.path()).mkpath(QStringLiteral("AppSupport"));
    AppFolders::setOverrides(documents(), appSupport());
}

TempAppDirs::~TempAppDirs()
{
    // Replaces the overrides before the folders go: m_root is destroyed after this body has run.
    AppFolders::setOverrides(QString(), QString());
}

QString TempAppDirs::documents() const
{
    return m_root.path() + QStringLiteral("/Documents");
}

QString TempAppDirs::appSupport() const
{
    return m_root.path() + QStringLiteral("/AppSupport");
}

} // namespace testsupport
