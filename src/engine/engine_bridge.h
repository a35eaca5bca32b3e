#pragma once

// The client side of the measurement engine: loads the engine library, prepares
// and starts it, hands it encoded commands, and publishes the messages it posts
// on the UI thread, in the order they were posted.

#include "engine/engine_messages.h"

#include <QByteArray>
#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <stdexcept>
#include <utility>

// The engine library could not be loaded, or lacks an entry point.
class EngineLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handler of one posted message kind: the message bytes and the binary payload.
using ZoltSignalHandler = std::function<void(const QByteArray& message, const QByteArray& binary)>;
using ZoltSignalHandlers = QHash<QString, ZoltSignalHandler>;

// The handler table of the three message kinds: each decodes its bytes and
// publishes the message on the stream of its kind.
ZoltSignalHandlers assignZoltSignal();

namespace enginedetail {

// Messages that arrive before a stream's first-ever listener are held for it.
template <typename T> class HeldMessages {
public:
    // Keeps the message when it must wait: no listener yet, or held messages still
    // to deliver before it. False when it may go out now.
    bool hold(const T& message, const QByteArray& binary)
    {
        if (m_everListened && !m_flushScheduled) {
            return false;
        }
        m_items.emplace_back(message, binary);
        return true;
    }

    // Notes a listener; true for the first-ever one when held messages wait for it,
    // which the stream then delivers with flush() (queued).
    bool firstListener()
    {
        if (m_everListened) {
            return false;
        }
        m_everListened = true;
        m_flushScheduled = !m_items.empty();
        return m_flushScheduled;
    }

    // Hands every held message, in order, to `deliver`.
    template <typename Deliver> void flush(Deliver deliver)
    {
        while (!m_items.empty()) {
            auto item = std::move(m_items.front());
            m_items.pop_front();
            deliver(item.first, item.second);
        }
        m_flushScheduled = false;
    }

private:
    std::deque<std::pair<T, QByteArray>> m_items;
    bool m_everListened = false;
    bool m_flushScheduled = false;
};

} // namespace enginedetail

// The public progress streams. Connect to `received`; every listener connected
// when a message arrives receives it. The messages posted before the first
// listener ever connected are delivered to it right after it connected (queued,
// in order, before any later message); later messages without a listener are dropped.
class ExportProgressStream : public QObject {
    Q_OBJECT
public:
    void publish(const ExportProgress& message, const QByteArray& binary);

signals:
    void received(const ExportProgress& message, const QByteArray& binary);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void flushHeld();
    enginedetail::HeldMessages<ExportProgress> m_held;
};

class SyncProgressStream : public QObject {
    Q_OBJECT
public:
    void publish(const SyncProgress& message, const QByteArray& binary);

signals:
    void received(const SyncProgress& message, const QByteArray& binary);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void flushHeld();
    enginedetail::HeldMessages<SyncProgress> m_held;
};

class EngineBridge : public QObject {
    Q_OBJECT
public:
    // The one bridge of the application, living on the UI thread.
    static EngineBridge& instance();

    // The engine library: by default the file next to the application's executable
    // (libhub.so, hub.dll, libhub.dylib), never found through the system's library
    // search. Tests name their own build's file. Must be an absolute path.
    static void setLibraryPath(const QString& absolutePath);
    static QString libraryPath();

    // Adds the text-output handler to `handlers`, opens the receiving port, and calls
    // the engine's prepare and start entries. Throws EngineLoadError.
    void start(ZoltSignalHandlers handlers = assignZoltSignal());
    bool isStarted() const { return m_port != 0; }

    // Copies the bytes into fresh buffers, calls the engine's export or sync command
    // entry, and frees the buffers when the call returns. Throws EngineLoadError.
    void sendExportCommand(const Bytes& message);
    void sendSyncCommand(const Bytes& message);

    // Where unhandled errors (unknown message names, undecodable messages) and the
    // engine's text output go; both print to the console unless replaced.
    void setUnhandledErrorSink(std::function<void(const QString&)> sink);
    void setConsoleSink(std::function<void(const QString&)> sink);

    // Runs on the UI thread for every posted message (the port's receiving end).
    void dispatch(const QString& name, const QByteArray& message, const QByteArray& binary);

    ~EngineBridge() override;

private:
    EngineBridge();
    void* resolve(const char* entry); // loads the library on first use; throws EngineLoadError
    void sendCommand(const char* entry, const Bytes& message);
    void reportUnhandled(const QString& text);

    ZoltSignalHandlers m_handlers;
    std::int64_t m_port = 0;
    QHash<QByteArray, void*> m_entries;
    std::function<void(const QString&)> m_unhandledSink;
    std::function<void(const QString&)> m_consoleSink;
};

Q_DECLARE_METATYPE(ExportProgress)
Q_DECLARE_METATYPE(SyncProgress)
