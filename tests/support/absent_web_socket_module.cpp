/*
 * Swaps the client's WebSocket module path for one in a temporary folder, keeping the old path to
 * name the file, to copy from and to restore.
 */
#include "support/absent_web_socket_module.h"

#include "core/client_web_socket.h"

#include <QFile>
#include <QFileInfo>

namespace testsupport {

AbsentWebSocketModule::AbsentWebSocketModule()
    : m_built(webSocketModulePath())
{
    setWebSocketModulePath(path());
}

AbsentWebSocketModule::~AbsentWebSocketModule()
{
    setWebSocketModulePath(m_built);
}

QString AbsentWebSocketModule::path() const
{
    return m_dir.filePath(QFileInfo(m_built).fileName());
}

bool AbsentWebSocketModule::provide()
{
    return m_dir.isValid() && QFile::copy(m_built, path());
}

} // namespace testsupport
