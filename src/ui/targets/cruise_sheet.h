#pragma once

#include "ui/targets/logic/cruise_path_actions.h"

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// What the two cruise sheets (the single-camera popup and the two-camera sheet) show
// alike: the header row and the list that scrolls beyond the sheet's limit.
struct CruiseSheetHeader {
    QWidget* sheet;
    QLabel* icon;
    QLabel* title; // bold, a fifth larger, wrapping a long translation
    QToolButton* close; // the sheet connects it

    // The route icon, `text` and the close icon, in the current style.
    void show(const QString& text) const;
};
CruiseSheetHeader addCruiseSheetHeader(QWidget* sheet, QVBoxLayout* column);

// The list column in a scroll area as tall as the list needs up to the sheet's limit;
// `body` is the widget the list's rows go on.
QVBoxLayout* addCruiseSheetList(QWidget* sheet, QVBoxLayout* column, QWidget** body);

// The sheet as the view of its cruise path flows: outcomes are toasts on it, `reload`
// loads its paths again.
CruisePathActions::View cruiseSheetView(
    QWidget* sheet, std::function<void()> reload, std::function<void()> afterRemoval = {});
