#pragma once

#include "app/app_run.h"

// The product's composition, as the shipped executable runs it (src/main.cpp) and as the
// start-up test runs it: registers the views the areas lend each other at once, and
// returns the run's options with the media engine's start and every area's pages for
// their routes.
AppRunOptions productRunOptions();
