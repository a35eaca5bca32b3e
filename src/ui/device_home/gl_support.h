#pragma once

// Whether the display offers OpenGL to widgets (it does not on the offscreen and
// minimal platforms, or without a working driver). Checked once per process.
bool openGlAvailable();
