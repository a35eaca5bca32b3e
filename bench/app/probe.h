#pragma once

#include <QObject>

class QWidget;

// Prints "first-frame" on standard output once any widget of the window has painted
// (a window covered by opaque pages gets no paint event of its own).
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QWidget* window);

    bool event(QEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_painted = false;
};

// The resident memory of this process in KiB (0 where it cannot be read).
long residentKiB();

// Prints "rss-kib <n>" and ends the process.
void reportMemoryAndQuit();
