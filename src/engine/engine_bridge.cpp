/*
 * Links the client to the engine library in both directions. Outgoing commands are encoded, copied
 * into native buffers and passed to an entry point that resolve() looks up, loading the library on
 * first use. Incoming messages reach postToPort, which queues copies to the bridge registered
 * under the port number; dispatch then picks a handler by name, and the progress handlers publish
 * the decoded message on a stream. start() has to run before messages can arrive, because it
 * installs the handlers and registers the port. The port table is shared between threads, and its
 * mutex guards the receiver map.
 */
#include "engine/engine_bridge.h"

#include "engine/hub_abi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Wraps the bytes without copying them, so the array must stay alive and unchanged while the view
// is in use. The handlers meet this by finishing the decoding before they return.
ByteView viewOf(const QByteArray& bytes)
{
    return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

// --- receiving ports -----------------------------------------------------------------------------

struct PortTable {
    QMutex mutex;
    // Pointers are not owned; a bridge removes its own entry in its destructor.
    std::map<std::int64_t, EngineBridge*> receivers;
    // Starts at 1 because an m_port of 0 means that no port is open.
    std::atomic<std::int64_t> next {1};
};

PortTable& ports()
{
    static PortTable* table = new PortTable; // the engine may post until the process ends
    return *table;
}

// The host's posting function handed to the engine: copies the parts and queues
// them to the receiving bridge's thread. Called from the engine's threads.
int postToPort(std::int64_t port, const char* name, const std::uint8_t* message, std::size_t messageLength,
    const std::uint8_t* binary, std::size_t binaryLength)
{
    // The parts are copied because the queued call runs after this function has returned, when the
    // engine's buffers may be gone. Copying before taking the lock keeps the mutex held only for
    // the lookup and the queueing. A null pointer becomes an empty value.
    const QString nameText = name ? QString::fromUtf8(name) : QString();
    const QByteArray messageBytes = message
        ? QByteArray(reinterpret_cast<const char*>(message), static_cast<qsizetype>(messageLength))
        : QByteArray();
    const QByteArray binaryBytes = binary
        ? QByteArray(reinterpret_cast<const char*>(binary), static_cast<qsizetype>(binaryLength))
        : QByteArray();
    PortTable& table = ports();
    // Held until the call is queued, so a bridge being destroyed cannot leave the table between
    // the lookup and invokeMethod. Qt discards calls still queued for an object once it is
    // destroyed.
    QMutexLocker lock(&table.mutex);
    auto it = table.receivers.find(port);
    if (it == table.receivers.end()) {
        return 0;
    }
    EngineBridge* receiver = it->second;
    // Queued events of one receiver run in posting order.
    QMetaObject::invokeMethod(
        receiver,
        [receiver, nameText, messageBytes, binaryBytes] { receiver->dispatch(nameText, messageBytes, binaryBytes); },
        Qt::QueuedConnection);
    // 1 means queued, not handled: an unknown name or a decoding failure shows up only later, in
    // dispatch.
    return 1;
}

// --- library -------------------------------------------------------------------------------------

QString& libraryPathOverride()
{
    static QString path;
    return path;
}

QString defaultLibraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("hub.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libhub.dylib");
#else
    return QStringLiteral("libhub.so");
#endif
}

QLibrary& library()
{
    static QLibrary* lib = new QLibrary; // kept for the life of the application
    return *lib;
}

void printToConsole(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Text without a final newline gets one, so an empty text prints a blank line. The flush makes
    // the output appear at once even when stdout is buffered.
    if (!bytes.endsWith('\n')) {
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

} // namespace

// --- streams -------------------------------------------------------------------------------------

void ExportProgressStream::publish(const ExportProgress& message, const QByteArray& binary)
{
    if (!m_held.hold(message, binary)) {
        emit received(message, binary);
    }
}

void ExportProgressStream::connectNotify(const QMetaMethod& signal)
{
    // The signal is compared first, so connecting to another signal, such as destroyed, does not
    // count as the first listener. The flush is queued because this runs inside connect(), before
    // the caller has gone on.
    if (signal == QMetaMethod::fromSignal(&ExportProgressStream::received) && m_held.firstListener()) {
        QMetaObject::invokeMethod(this, &ExportProgressStream::flushHeld, Qt::QueuedConnection);
    }
}

void ExportProgressStream::flushHeld()
{
    // A message published by a listener during this loop joins the end of the queue and goes out
    // in the same loop. With 1 and 2 held and 3 published while 1 is delivered, the order stays 1,
    // 2, 3.
    m_held.flush([this](const ExportProgress& message, const QByteArray& binary) { emit received(message, binary); });
}

void SyncProgressStream::publish(const SyncProgress& message, const QByteArray& binary)
{
    if (!m_held.hold(message, binary)) {
        emit received(message, binary);
    }
}

void SyncProgressStream::connectNotify(const QMetaMethod& signal)
{
    // This stream has its own queue, so a listener on the export stream does not release messages
    // held here.
    if (signal == QMetaMethod::fromSignal(&SyncProgressStream::received) && m_held.firstListener()) {
        QMetaObject::invokeMethod(this, &SyncProgressStream::flushHeld, Qt::QueuedConnection);
    }
}

void SyncProgressStream::flushHeld()
{
    m_held.flush([this](const SyncProgress& message, const QByteArray& binary) { emit received(message, binary); });
}

ExportProgressStream& ExportProgress::zoltSignalStream()
{
    static ExportProgressStream* stream = [] {
        // Registering the type lets the message travel through queued connections. The stream
        // belongs to the thread that makes the first call here, and flushHeld later runs on that
        // thread.
        qRegisterMetaType<ExportProgress>();
        return new ExportProgressStream; // lives until the application ends
    }();
    return *stream;
}

SyncProgressStream& SyncProgress::zoltSignalStream()
{
    static SyncProgressStream* stream = [] {
        qRegisterMetaType<SyncProgress>();
        return new SyncProgressStream;
    }();
    return *stream;
}

ZoltSignalHandlers assignZoltSignal()
{
    ZoltSignalHandlers handlers;
    // A decoding failure leaves the handler as an exception, which dispatch reports; nothing is
    // published for such a message.
    handlers.insert(QStringLiteral(HUB_DISPLACEMENT_RECORD_NAME), [](const QByteArray& message, const QByteArray&) {
        // Decoded for its check only: nothing in the client reads displacement records.
        DisplacementRecord::bincodeDeserialize(viewOf(message));
    });
    handlers.insert(QStringLiteral(HUB_EXPORT_PROGRESS_NAME), [](const QByteArray& message, const QByteArray& binary) {
        ExportProgress::zoltSignalStream().publish(ExportProgress::bincodeDeserialize(viewOf(message)), binary);
    });
    handlers.insert(QStringLiteral(HUB_SYNC_PROGRESS_NAME), [](const QByteArray& message, const QByteArray& binary) {
        SyncProgress::zoltSignalStream().publish(SyncProgress::bincodeDeserialize(viewOf(message)), binary);
    });
    return handlers;
}

// --- bridge --------------------------------------------------------------------------------------

EngineBridge& EngineBridge::instance()
{
    static EngineBridge* bridge = [] {
        auto* b = new EngineBridge; // lives until the application ends
        // The first call may come from another thread, so the bridge is moved to the application's
        // thread, where its queued dispatch calls then run. Without an application object it stays
        // on the creating thread.
        if (auto* app = QCoreApplication::instance()) {
            b->moveToThread(app->thread());
        }
        return b;
    }();
    return *bridge;
}

EngineBridge::EngineBridge() = default;

EngineBridge::~EngineBridge()
{
    if (m_port != 0) {
        QMutexLocker lock(&ports().mutex);
        ports().receivers.erase(m_port);
    }
}

void EngineBridge::setLibraryPath(const QString& absolutePath)
{
    // Has an effect only until the library is loaded, since resolve() reads the path just before
    // loading. An empty path restores the default.
    libraryPathOverride() = absolutePath;
}

QString EngineBridge::libraryPath()
{
    if (!libraryPathOverride().isEmpty()) {
        return libraryPathOverride();
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(defaultLibraryFileName());
}

void EngineBridge::setUnhandledErrorSink(std::function<void(const QString&)> sink)
{
    m_unhandledSink = std::move(sink);
}

void EngineBridge::setConsoleSink(std::function<void(const QString&)> sink)
{
    m_consoleSink = std::move(sink);
}

void* EngineBridge::resolve(const char* entry)
{
    // Found addresses are cached by entry name. Failures are not, so a later call tries again.
    auto it = m_entries.constFind(QByteArray(entry));
    if (it != m_entries.constEnd()) {
        return it.value();
    }
    QLibrary& lib = library();
    if (!lib.isLoaded()) {
        const QString path = libraryPath();
        // Only an absolute path is opened, so the system's library search never picks a file.
        if (!QFileInfo(path).isAbsolute()) {
            throw EngineLoadError("The measurement engine path is not absolute: " + path.toStdString());
        }
        if (!QFileInfo::exists(path)) {
            throw EngineLoadError("The measurement engine library is missing: " + path.toStdString());
        }
        lib.setFileName(path);
        if (!lib.load()) {
            throw EngineLoadError("Cannot load the measurement engine: " + lib.errorString().toStdString());
        }
    }
    QFunctionPointer fn = lib.resolve(entry);
    if (!fn) {
        throw EngineLoadError(std::string("The measurement engine has no entry ") + entry);
    }
    // The type is lost here, so each caller must cast back to the function type that belongs to
    // the entry name.
    void* address = reinterpret_cast<void*>(fn);
    m_entries.insert(QByteArray(entry), address);
    return address;
}

void EngineBridge::start(ZoltSignalHandlers handlers)
{
    // Replaces any handler the caller supplied under this name. The text is in the binary part;
    // the message part is ignored.
    handlers.insert(QStringLiteral(HUB_TEXT_OUTPUT_NAME), [this](const QByteArray&, const QByteArray& binary) {
        const QString text = QString::fromUtf8(binary);
        if (m_consoleSink) {
            m_consoleSink(text);
        } else {
            printToConsole(text);
        }
    });
    m_handlers = std::move(handlers);

    // Both entries are resolved before the port opens, so a loading failure on the first start
    // leaves isStarted() false.
    auto prepare = reinterpret_cast<HubPrepareEntry>(resolve(HUB_PREPARE_ENTRY));
    auto startEntry = reinterpret_cast<HubStartEntry>(resolve(HUB_START_ENTRY));

    // A repeated start keeps the port number but replaces the handlers and calls both engine
    // entries again.
    if (m_port == 0) {
        PortTable& table = ports();
        QMutexLocker lock(&table.mutex);
        m_port = table.next++;
        table.receivers[m_port] = this;
    }
    // The handlers are installed and the table lock is released by now: the engine may post from
    // here on, and postToPort takes the same non-recursive mutex.
    prepare(&postToPort, m_port);
    startEntry();
}

void EngineBridge::sendCommand(const char* entry, const Bytes& message)
{
    auto command = reinterpret_cast<HubCommandEntry>(resolve(entry));
    // Fresh native buffers, valid only during the call.
    std::unique_ptr<std::uint8_t[]> messageBuffer(new std::uint8_t[message.size() + 1]);
    // The buffer has one spare byte, so even an empty message gets a real allocation. A 20-byte
    // message takes 21 bytes but is passed with length 20.
    std::memcpy(messageBuffer.get(), message.data(), message.size());
    std::unique_ptr<std::uint8_t[]> binaryBuffer(new std::uint8_t[1]);
    command(messageBuffer.get(), message.size(), binaryBuffer.get(), 0);
}

void EngineBridge::sendExportCommand(const Bytes& message)
{
    sendCommand(HUB_EXPORT_COMMAND_ENTRY, message);
}

void EngineBridge::sendSyncCommand(const Bytes& message)
{
    sendCommand(HUB_SYNC_COMMAND_ENTRY, message);
}

void EngineBridge::reportUnhandled(const QString& text)
{
    if (m_unhandledSink) {
        m_unhandledSink(text);
    } else {
        printToConsole(QStringLiteral("Unhandled error: ") + text);
    }
}

void EngineBridge::dispatch(const QString& name, const QByteArray& message, const QByteArray& binary)
{
    auto it = m_handlers.constFind(name);
    if (it == m_handlers.constEnd()) {
        reportUnhandled(QStringLiteral("No handler for the engine message ") + name);
        return;
    }
    // Exceptions stop here because this runs from Qt's event loop, which does not support
    // exceptions passing through it.
    try {
        it.value()(message, binary);
    } catch (const std::exception& e) {
        reportUnhandled(QStringLiteral("Cannot decode the engine message ") + name + QStringLiteral(": ")
            + QString::fromUtf8(e.what()));
    }
}

// Runs the engine's entry on the calling thread and returns after it does; an EngineLoadError
// reaches the caller.
void ExportCommand::sendSignalToZolt() const
{
    EngineBridge::instance().sendExportCommand(bincodeSerialize());
}

void SyncCommand::sendSignalToZolt() const
{
    EngineBridge::instance().sendSyncCommand(bincodeSerialize());
}
