/*
 * Puts the engine bridge behind coroutine starters and turns a failed library load into the error
 * type of the starter interface.
 */
#include "app/engine/engine_starter.h"

#include "engine/engine_bridge.h"

QCoro::Task<void> MissingEngineStarter::start()
{
    throw EngineUnavailableError("the measurement engine library could not be opened");
    // Never reached, but it makes this function a coroutine, so the exception is kept in the task
    // and raised when awaited.
    co_return;
}

QCoro::Task<void> BridgeEngineStarter::start()
{
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isStarted()) {
        try {
            bridge.start();
        } catch (const EngineLoadError& e) {
            throw EngineUnavailableError(e.what());
        }
    }
    co_return;
}
