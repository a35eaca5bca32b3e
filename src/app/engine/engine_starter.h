#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

// What start-up needs of the measurement engine bridge: start it once, without waiting.
// The bridge plugs in behind this; until then the product's starter reports that the
// engine library cannot be opened, and the rest of the application works.
class EngineStarter {
public:
    virtual ~EngineStarter() = default;
    // Throws when the engine cannot be started.
    virtual QCoro::Task<void> start() = 0;
};

class EngineUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A starter whose start fails at once (a build without the engine, tests).
class MissingEngineStarter : public EngineStarter {
public:
    QCoro::Task<void> start() override;
};

// The product's starter: loads the engine library next to the executable through the
// application's engine bridge and starts it.
class BridgeEngineStarter : public EngineStarter {
public:
    QCoro::Task<void> start() override;
};
