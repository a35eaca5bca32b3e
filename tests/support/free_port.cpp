/*
 * Binds to port 0 so that the system picks a free port; 0 comes back when listening fails.
 */
#include "support/free_port.h"

#include <QTcpServer>

namespace testsupport {

quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace testsupport
