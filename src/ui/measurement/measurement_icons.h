#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the measurement views, drawn in one colour.
enum class MeasureIcon {
    play,
    stop,
    calendar,
    chevronDown,
    chevronRight,
    clock,
    hourglass,
    bell,
    save,
    add,
    close,
    remove, // a bin
    allChecked, // a filled box with a check cut out
    someChecked, // a filled box with a minus cut out
    noneChecked, // an empty box
};

QIcon measureIcon(MeasureIcon icon, const QColor& color, int size = 20);
