#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// What an open-file dialog asks for.
struct KitOpenFileRequest {
    QString title; // empty: the dialog's own ("Open")
    QString folder; // where it starts; empty: the working folder
    QString nameFilter; // for instance "Images (*.png *.jpg)"; empty: every file
};

// Lets the user choose one existing file in a dialog that is modal to the window of
// `parent`, while the event loop runs on. Completes with the file's local path, or none
// when the dialog was cancelled, the choice has no local path, or `parent` went away
// first. The choice is taken from the dialog at the moment it closes; the dialog is
// deleted afterwards. Every file dialog of the client goes through here.
QCoro::Task<std::optional<QString>> kitChooseOpenFile(QWidget* parent, KitOpenFileRequest request);
