#pragma once

#include <QtGlobal>

namespace testsupport {

// A TCP port on 127.0.0.1 that was free a moment ago (bound and released).
quint16 freeLoopbackPort();

} // namespace testsupport
