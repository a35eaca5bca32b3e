#pragma once

// What the tests of pages that close with calls in flight share. A request's reply
// stays a child of its client's network manager until the coroutine that waits on it
// has ended and let it go, so a client without replies has no call left waiting: the
// page's coroutines resumed and ended (LeakSanitizer, at the exit of the test program,
// fails a run that left a frame behind).

#include "support/coro_test.h"

#include <QNetworkReply>
#include <QObject>

#include <chrono>

namespace testsupport {

inline qsizetype repliesOf(const QObject* client)
{
    return client->findChildren<QNetworkReply*>().size();
}

// Waits until `client` holds no reply; the deadline is generous, far below the 30 s a
// reply would wait for a silent peer on its own.
inline bool repliesEnd(const QObject* client)
{
    return waitUntil([client] { return repliesOf(client) == 0; }, std::chrono::seconds(20));
}

} // namespace testsupport
