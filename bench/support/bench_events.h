#pragma once

#include <QCoroTask>

// Waiting in a benchmark's main function, with the event loop running meanwhile.

// Runs the event loop for about `ms` milliseconds.
void spinEvents(int ms);

// Runs the event loop until the task has finished.
void waitForTask(QCoro::Task<> task);
