#pragma once

class QWidget;

// With the environment variable WY_STARTUP_MARKS set (to anything but "" or "0"), the
// client reports how its start went on standard output and ends at the device list: it
// prints "first-frame" when its window first painted, and once the device list shows
// and has painted, its resident memory and loaded libraries (first_frame_mark.h); then it
// quits. The start-up benchmark runs the shipped executable so.
bool startupMarksRequested();

// Watches `window` and the router for the marks.
void installStartupMarks(QWidget* window);
