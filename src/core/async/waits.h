#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>

// Completes after `ms` milliseconds, never earlier (a precise timer).
QCoro::Task<> sleepAtLeast(int ms);

// Completes after `delay`, or soon after `owner` is destroyed (so that a view's waiting
// step ends with the view instead of keeping its coroutine alive). The caller checks
// its own guard afterwards.
QCoro::Task<> sleepWhileAlive(QObject* owner, std::chrono::milliseconds delay);

// Completes soon after `object` is destroyed (at once when it is already gone), resumed
// from the event loop rather than from inside the destructor.
QCoro::Task<> untilDestroyed(QObject* object);
