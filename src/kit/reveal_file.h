#pragma once

#include <QString>

// Shows the file's folder in the system's file manager with the file selected (the folder
// alone where no file manager can select it).
void revealInFileManager(const QString& path);
