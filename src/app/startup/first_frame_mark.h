#pragma once

#include <QObject>

class QWidget;

// Marks of a start-up measured from outside the process (the start-up benchmark reads
// them on standard output). Used by the client with WY_STARTUP_MARKS set, and by the
// benchmark's bare reference window, so that both are measured alike.

// Prints "first-frame" once any widget of the window has painted (a window covered by
// opaque pages gets no paint event of its own).
class FirstFrameMark : public QObject {
public:
    explicit FirstFrameMark(QWidget* window);

    bool event(QEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_painted = false;
};

// Prints "rss-kib <n>" and "libraries <n>" (the process's resident memory and its loaded
// shared libraries) and ends the event loop with exit code 0.
void printHomeMarksAndQuit();
