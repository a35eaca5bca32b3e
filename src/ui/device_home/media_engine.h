#pragma once

#include <stdexcept>

class MediaEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prepares the process for video playback: the media library needs the "C" number
// format, and its interface version must be the one the client was built against.
// Called once at start-up; throws MediaEngineError naming what is wrong.
void initMediaEngine();
bool mediaEngineReady();
