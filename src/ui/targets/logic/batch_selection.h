#pragma once

#include "model/target.h"
#include "state/target_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The selection of a batch dialog: the ticked target ids in the order they were
// ticked, and the "All" box, which is ticked exactly when every target is.
class BatchSelection {
public:
    explicit BatchSelection(QStringList targetIds);

    // "All": every target in list order, or none. On an empty list the box stays ticked.
    void setAll(bool on);
    // One row's box.
    void setRow(const QString& targetId, bool on);

    bool allTicked() const { return m_all; }
    bool isSelected(const QString& targetId) const { return m_selected.contains(targetId); }
    const QStringList& selected() const { return m_selected; }
    int count() const { return static_cast<int>(m_selected.size()); }
    int total() const { return static_cast<int>(m_ids.size()); }

    // The count pill: "Selected: n/total" when it is offered at least 300 units, else "n/total".
    static QString countText(int count, int total, int offeredWidth);

private:
    QStringList m_ids;
    QStringList m_selected;
    bool m_all = false;
};

// The status chip of a target row and whether its box can be ticked.
struct BatchRowStatus {
    enum class Chip { none, initializing, failed, initializedThisTime, initialized, notInited };
    Chip chip = Chip::none;
    bool enabled = true;
    std::optional<QString> tooltip;

    bool operator==(const BatchRowStatus&) const = default;
};

// A row of the initialisation dialog: the target as the dialog was opened with it, the
// target holder's state at the redraw.
BatchRowStatus initializeRowStatus(const TargetState& state, const Target& target, const QDateTime& now);
// A row of the test dialog.
BatchRowStatus debugRowStatus(const Target& target);
