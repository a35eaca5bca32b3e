#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A target the chart query row of the device page can offer.
struct TargetChoice {
    QString id;
    QString name;
};

// Opens a target picker; `picked` gets the confirmed id (not called on cancel).
using TargetChoicePicker = std::function<void(QWidget* anchor, const QList<TargetChoice>& targets,
    const std::optional<QString>& current, std::function<void(QString)> picked)>;
