#pragma once

#include <QString>

#include <stdexcept>

class MediaModule;

class MediaEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prepares the process for video playback and registers the video module: the media
// library needs the "C" number format, and the module must lie where the client loads it
// from. Called once at start-up; loads nothing. Throws MediaEngineError naming what is
// wrong (the start prints it and goes on; the video page then shows its error).
void initMediaEngine();
bool mediaEngineReady();

// The video module, loaded by absolute path with the first player and kept for the rest
// of the run. Throws MediaEngineError when it is missing or cannot be loaded.
MediaModule& loadMediaModule();

// The module's file: beside the executable unless a test set another absolute path.
QString mediaModulePath();
void setMediaModulePath(const QString& absolutePath);
