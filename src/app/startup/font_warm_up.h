#pragma once

// The system's font configuration (on Linux: fontconfig parsing its configuration files
// and mapping its caches) takes several milliseconds to read, and the first text layout
// of the process reads it on the UI thread. startFontWarmUp() reads it on a worker thread
// instead, in parallel with the toolkit's own start-up; call it first thing in main(),
// before the application object exists. awaitFontWarmUp() waits for it to finish (call it
// before the first text is measured, so that the UI thread never reads the configuration
// a second time). Both do nothing where there is nothing to warm up.
void startFontWarmUp();
void awaitFontWarmUp();
