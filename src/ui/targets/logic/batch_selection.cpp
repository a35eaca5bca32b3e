/*
 * Keeps the ticks of a batch dialog and works out what its rows show, without touching a widget.
 * setAll() and setRow() update the same list of ticked ids and the "All" flag. The two row status
 * functions keep nothing and derive chip, lock and tooltip afresh at each call.
 */
#include "ui/targets/logic/batch_selection.h"

#include "app/l10n/app_l10n.h"
#include "ui/targets/logic/target_list_rules.h"

BatchSelection::BatchSelection(QStringList targetIds)
    : m_ids(std::move(targetIds))
{
}

void BatchSelection::setAll(bool on)
{
    m_all = on;
    // Cleared first, so rows ticked earlier lose their place and the ids follow list order.
    m_selected.clear();
    if (on) {
        for (const QString& id : std::as_const(m_ids)) {
            if (!m_selected.contains(id))
                m_selected.append(id);
        }
    }
}

void BatchSelection::setRow(const QString& targetId, bool on)
{
    if (on && !m_selected.contains(targetId))
        m_selected.append(targetId);
    else if (!on)
        m_selected.removeAll(targetId);
    // Compared by count: with 3 targets, unticking one leaves 2 and clears "All"; ticking it again
    // sets it.
    m_all = m_selected.size() == m_ids.size();
}

QString BatchSelection::countText(int count, int total, int offeredWidth)
{
    const QString counted = QString::number(count) + QLatin1Char('/') + QString::number(total);
    return offeredWidth >= 300 ? AppL10n::current().batchSelected() + QStringLiteral(": ") + counted : counted;
}

BatchRowStatus initializeRowStatus(const TargetState& state, const Target& target, const QDateTime& now)
{
    using IS = targetlist::InitStatus;
    using Chip = BatchRowStatus::Chip;
    switch (targetlist::initStatus(state, target, now)) {
    // The only status that locks the box; a failed row stays tickable.
    case IS::initializing:
        return {Chip::initializing, false, std::nullopt};
    case IS::failed:
        return {Chip::failed, true, state.initializationErrors.value(target.targetId)};
    case IS::succeeded:
        return {Chip::initializedThisTime, true, std::nullopt};
    case IS::initialized:
        return {Chip::initialized, true, std::nullopt};
    case IS::none:
        break;
    }
    return {};
}

BatchRowStatus debugRowStatus(const Target& target)
{
    return {target.refPoint ? BatchRowStatus::Chip::initialized : BatchRowStatus::Chip::notInited, true, std::nullopt};
}
