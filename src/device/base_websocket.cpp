/*
 * Relays push messages and errors to listeners as Qt signals until the stream is closed, and gives
 * a channel a stream of its own when none is handed in.
 */
#include "device/base_websocket.h"

WebSocketMessageStream::WebSocketMessageStream(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<WebSocketMessagePtr>();
}

void WebSocketMessageStream::add(const WebSocketMessagePtr& message)
{
    if (!m_closed && message) {
        emit this->message(message);
    }
}

void WebSocketMessageStream::addError(const QString& error)
{
    if (!m_closed) {
        emit this->error(error);
    }
}

void WebSocketMessageStream::close()
{
    if (m_closed) {
        return;
    }
    // Set before the signal goes out, so a listener that calls close() or add() from it finds the
    // stream already closed.
    m_closed = true;
    emit closed();
}

BaseWebsocket::BaseWebsocket(std::shared_ptr<WebSocketMessageStream> stream)
    : m_stream(std::move(stream))
{
    if (!m_stream) {
        m_stream = std::make_shared<WebSocketMessageStream>();
    }
}

BaseWebsocket::~BaseWebsocket() = default;

void BaseWebsocket::dispose()
{
    disconnect();
    m_stream->close();
}
