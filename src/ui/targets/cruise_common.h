#pragma once

#include "ui/targets/logic/cruise_values.h"

#include <functional>

class QWidget;

// The "Cruise Management" card at the top of the motorised pages' target lists: a
// full-width tappable card with a route icon; a tap runs `onTap` (the page opens the
// cruise path popup on J3, the path and point sheet on J4).
QWidget* createCruiseManagementCard(QWidget* parent, std::function<void()> onTap);
