#include "app/engine/engine_starter.h"

QCoro::Task<void> MissingEngineStarter::start()
{
    throw EngineUnavailableError("the measurement engine library could not be opened");
    co_return;
}
