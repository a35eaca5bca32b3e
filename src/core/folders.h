#pragma once

#include <QString>

#include <stdexcept>

// Where the client keeps its files. The documents folder holds exports and camera
// pictures, the application-support folder the databases.
//
// Both come from the system's known folders unless overridden, by
// AppFolders::setOverrides (tests) or the environment variables
// WY_DOCUMENTS_DIR and WY_APP_SUPPORT_DIR (demos).

class FolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AppFolders {
public:
    // Empty texts clear the overrides.
    static void setOverrides(const QString& documents, const QString& appSupport);

    static QString documentsDir(); // throws FolderError
    static QString appSupportDir(); // throws FolderError
};

// The user's documents folder; exports and saved files go here.
// Throws FolderError("Unable to get application documents directory").
QString getSaveDirectory();

// <application support>/databases, created with its parents when missing.
QString getGlobalDatabasesPath();

// <databases>/<deviceId>; not created. The id is checked as a path component
// (throws UnsafePathComponentError).
QString getDatabasePath(const QString& deviceId);

// <documents>/cameraImage/<deviceId>; not created.
QString getImagePath(const QString& deviceId);

// <documents>/cameraImage/<deviceId>/<cameraId>; not created.
QString getCameraImagePath(const QString& deviceId, int cameraId);
