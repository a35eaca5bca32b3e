#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// While it lives, the client looks for the WebSocket module at a file of a temporary
// folder that does not exist yet; provide() puts the built module there. The built
// module's path comes back at the end.
class AbsentWebSocketModule {
public:
    AbsentWebSocketModule();
    ~AbsentWebSocketModule();
    AbsentWebSocketModule(const AbsentWebSocketModule&) = delete;
    AbsentWebSocketModule& operator=(const AbsentWebSocketModule&) = delete;

    QString path() const;
    // Copies the built module to path(); false when it could not.
    bool provide();

private:
    QTemporaryDir m_dir;
    QString m_built;
};

} // namespace testsupport
