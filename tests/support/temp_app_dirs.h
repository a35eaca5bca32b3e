#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A fresh documents folder and application-support folder for one test, removed
// with the object. The client's folder functions use them while it lives.
class TempAppDirs {
public:
    TempAppDirs();
    ~TempAppDirs();
    TempAppDirs(const TempAppDirs&) = delete;
    TempAppDirs& operator=(const TempAppDirs&) = delete;

    QString root() const { return m_root.path(); }
    QString documents() const;
    QString appSupport() const;

private:
    QTemporaryDir m_root;
};

} // namespace testsupport
