#pragma once

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The target managers' column (picture, operation row, tabs, list) inside a scroll area
// that fills `page`. Where the window is tall enough the column fills it and only the
// list scrolls; below that height the whole page scrolls, so that nothing overlaps and
// the list keeps `listMinimumHeight` to be used.
struct ManagePageColumn {
    QScrollArea* scroll;
    QVBoxLayout* column;
};
ManagePageColumn managePageColumn(QWidget* page);

// The least height the list (or the tab shown in its place) keeps when the page scrolls.
inline constexpr int kManageListMinimumHeight = 240;

// Keeps `button` at its parent's top right corner, `right` from the right edge and `top()`
// from the top, whenever the parent's size changes (a scroll bar coming or going
// changes it without a resize of the page).
void pinToTopRight(QWidget* button, int right, std::function<int()> top);

// The operation row of a target manager, built again in `operations` (its old layout
// and widgets go): the buttons go in `row` on `body`, a group that scrolls sideways when
// the page is narrow. `finish()` once they are in; what stays in view ("Add") then goes
// in `outer` after the group.
struct OperationRow {
    QHBoxLayout* outer;
    QScrollArea* group;
    QWidget* body;
    QHBoxLayout* row;

    void finish() const;
};
OperationRow rebuildOperationRow(QWidget* operations);
