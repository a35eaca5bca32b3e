#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// A confirmation: "Cancel" first (false), the confirming button second (true), red when
// `danger`; any other close counts as cancelling. False when the parent went away
// meanwhile.
QCoro::Task<bool> kitConfirm(QWidget* parent, QString title, QString text, QString confirmText, bool danger);
