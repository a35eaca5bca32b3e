/*
 * Keeps the texts and choices being edited apart from the target they came from, so that m_target
 * stays as passed while the user types. check() judges this state and build() lays it over a copy
 * of m_target; both read numbers through parseFinite(), so a text that passes is the number that
 * is sent. The selectors take their entries from `options` once it is set and derive them from the
 * passed targets until then. The current path decides which points are listed, so pointOptions()
 * has to be asked again after choosePath().
 */
#include "ui/targets/logic/target_editor_form.h"

#include "core/log.h"
#include "core/number_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Tests for ASCII ranges, so accented letters and non-Latin digits fail. An empty id passes, as
// all_of holds for an empty range.
bool idCharactersValid(const QString& id)
{
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    });
}

// The result points into `options` and is valid only while that value is neither replaced nor
// reset; null stands for both no options and an unknown id.
const AvailableCruisePath* findPath(const std::optional<AvailableCruisePathData>& options, std::int64_t id)
{
    if (!options)
        return nullptr;
    for (const AvailableCruisePath& path : options->paths) {
        if (path.id == id)
            return &path;
    }
    return nullptr;
}

QList<std::int64_t> sortedDistinct(QList<std::int64_t> numbers)
{
    // unique() drops only neighbouring duplicates, so the sort has to come first: 3, 1, 3 becomes
    // 1, 3, 3 and then 1, 3.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

// Members are initialised in the order of their declaration. The editable fields are declared
// before m_target, so they read `target` before it is moved from; declaring m_target above them
// would leave them reading a moved-from value.
TargetEditorForm::TargetEditorForm(bool create, Target target, bool rotatable)
    : idText(target.targetId)
    , targetModel(target.targetModel)
    , distanceText(decimalText(target.actualMeasureDistance))
    , heightText(target.heightDiff ? decimalText(target.heightDiff) : QStringLiteral("0"))
    , weightText(weightTextOf(target.irAutoPolicy))
    , isBasePoint(target.basePoint)
    , skipMeasurement(target.skipMeasurement)
    , isSelfAdaption(target.selfAdaption)
    , path(target.cruisingPath)
    , point(target.cruisingPoint)
    , role(normalizeTargetRole(target.role))
    , linkId(target.linkId)
    , m_create(create)
    , m_target(std::move(target))
    , m_rotatable(rotatable)
{
}

// Choosing the path already selected clears the point as well, since nothing compares the two.
void TargetEditorForm::choosePath(std::optional<std::int64_t> newPath)
{
    path = newPath;
    point.reset();
}

void TargetEditorForm::chooseRole(const QString& newRole)
{
    role = newRole.isEmpty() ? QStringLiteral("MP") : newRole;
}

std::optional<double> TargetEditorForm::parseFinite(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Returns at the first problem, so the two questions are set only once every check has passed. An
// empty distance is a problem, and the constructor leaves that field empty for a target without
// one; a missing height starts as "0" and passes.
TargetEditorForm::Check TargetEditorForm::check(const QList<Target>& targets) const
{
    Check result;
    const QString id = idText.trimmed();
    // Both id checks apply to a new target only, so an existing target does not collide with its
    // own entry in `targets`.
    if (m_create && !idCharactersValid(id)) {
        result.problem = Problem::IdCharacters;
        return result;
    }
    if (m_create && !id.isEmpty()) {
        const bool taken
            = std::any_of(targets.cbegin(), targets.cend(), [&id](const Target& t) { return t.targetId == id; });
        if (taken) {
            result.problem = Problem::IdExists;
            return result;
        }
    }
    if (!parseFinite(heightText)) {
        result.problem = Problem::InvalidAltitude;
        return result;
    }
    if (!parseFinite(distanceText)) {
        result.problem = Problem::InvalidDistance;
        return result;
    }
    // An empty weight is allowed and means none; otherwise both ends count, so "0" and "1" pass
    // and "1.01" fails.
    if (!weightText.trimmed().isEmpty()) {
        const std::optional<double> weight = parseFinite(weightText);
        if (!weight || *weight < 0 || *weight > 1) {
            result.problem = Problem::InvalidWeight;
            return result;
        }
    }
    if (m_rotatable) {
        // Path and point go together: path 2 without a point asks for the point, a point without a
        // path asks for the path. Past this test both are set or both are absent.
        if (path.has_value() != point.has_value()) {
            result.problem = path ? Problem::SelectPoint : Problem::SelectPath;
            return result;
        }
        result.askNoCruise = !path && !point;
    }
    result.askLink = linkId != m_target.linkId;
    return result;
}

Target TargetEditorForm::build() const
{
    // Starting from the passed target keeps the fields that the form does not edit.
    Target built = m_target;
    built.targetId = idText.trimmed();
    built.targetModel = targetModel;
    built.actualMeasureDistance = parseFinite(distanceText);
    built.heightDiff = parseFinite(heightText);
    built.basePoint = isBasePoint;
    built.skipMeasurement = skipMeasurement;
    built.selfAdaption = isSelfAdaption;
    built.role = role;
    built.linkId = linkId;
    const std::optional<double> weight = weightText.trimmed().isEmpty() ? std::nullopt : parseFinite(weightText);
    // Clearing the weight of a target that had a policy still writes a policy, one without a
    // weight. Only a target that had none and gets no weight stays without.
    if (weight || m_target.irAutoPolicy)
        built.irAutoPolicy = IrAutoPolicy {weight, IrRecoveryClass::ignored};
    // Without a motor the path and point of the passed target go back unchanged, whatever the form
    // holds.
    if (m_rotatable) {
        built.cruisingPath = path;
        built.cruisingPoint = point;
    }
    return built;
}

// Lists the known paths in ascending order and ends with the number offered for a new one. With
// `options` that number is the device's nextPathId; without them it is worked out from the paths
// the targets use.
QList<TargetEditorForm::CruiseOption> TargetEditorForm::pathOptions(const QList<Target>& targets) const
{
    QList<CruiseOption> entries;
    std::int64_t next = 1;
    if (options) {
        QList<AvailableCruisePath> paths = options->paths;
        std::sort(paths.begin(), paths.end(),
            [](const AvailableCruisePath& a, const AvailableCruisePath& b) { return a.id < b.id; });
        for (const AvailableCruisePath& p : paths)
            entries.append({p.id, p.fallbackFor.has_value(), false});
        next = options->nextPathId;
    } else {
        QList<std::int64_t> numbers;
        for (const Target& t : targets) {
            if (t.cruisingPath)
                numbers.append(*t.cruisingPath);
        }
        numbers = sortedDistinct(numbers);
        for (const std::int64_t n : numbers)
            entries.append({n, false, false});
        // One above the highest, so gaps are not filled: targets on paths 1, 1 and 4 list 1 and 4
        // and offer 5.
        next = numbers.isEmpty() ? 1 : numbers.last() + 1;
    }
    entries.append({next, false, true});
    return entries;
}

// Works like pathOptions() for the points of the chosen path, but the targets also serve when
// `options` is there and does not hold that path, as with one just offered as new. Without a path
// there is nothing to list.
QList<TargetEditorForm::CruiseOption> TargetEditorForm::pointOptions(const QList<Target>& targets) const
{
    QList<CruiseOption> entries;
    if (!path)
        return entries;
    std::optional<std::int64_t> next;
    if (const AvailableCruisePath* known = findPath(options, *path)) {
        QList<std::int64_t> numbers;
        for (const AvailableCruisePoint& p : known->points)
            numbers.append(p.id);
        std::sort(numbers.begin(), numbers.end());
        for (const std::int64_t n : numbers)
            entries.append({n, false, false});
        // A fallback path lists its points but offers no new one, so `next` stays empty.
        if (!known->fallbackFor) {
            next = known->nextPointId;
            debugLog(QStringLiteral("nextPointId : ") + formatNumber(*next));
        }
    } else {
        QList<std::int64_t> numbers;
        for (const Target& t : targets) {
            // `path` is set here, so a target without a path never compares equal.
            if (t.cruisingPath == path && t.cruisingPoint)
                numbers.append(*t.cruisingPoint);
        }
        numbers = sortedDistinct(numbers);
        for (const std::int64_t n : numbers)
            entries.append({n, false, false});
        // Points count from 0 where paths count from 1: a path no target uses offers point 0, one
        // with points 0 and 2 offers 3.
        next = numbers.isEmpty() ? 0 : numbers.last() + 1;
    }
    if (next)
        entries.append({*next, false, true});
    return entries;
}

// Offers the targets that this one can be linked to, sorted by id, and makes sure the current link
// is among them.
QList<TargetEditorForm::LinkOption> TargetEditorForm::linkOptions(const QList<Target>& targets) const
{
    const QString own = idText.trimmed();
    QList<LinkOption> entries;
    for (const Target& t : targets) {
        // A candidate needs both path and point and must not be linked itself, so a new link
        // cannot lead on to a further one. The own id is the one typed now, not that of the passed
        // target.
        if (t.targetId != own && t.cruisingPath && t.cruisingPoint && !t.linkId)
            entries.append({t.targetId, t.cruisingPath, t.cruisingPoint});
    }
    std::sort(entries.begin(), entries.end(),
        [](const LinkOption& a, const LinkOption& b) { return a.targetId < b.targetId; });
    // A current link that fails the conditions above still gets an entry, so the selector can show
    // it; with no path and point, linkLabel() gives its bare id.
    if (linkId) {
        const bool listed = std::any_of(
            entries.cbegin(), entries.cend(), [this](const LinkOption& o) { return o.targetId == *linkId; });
        if (!listed)
            entries.append({*linkId, std::nullopt, std::nullopt});
    }
    return entries;
}

QString TargetEditorForm::cruiseLabel(
    const CruiseOption& option, const QString& word, const QString& fallbackWord, const QString& createWord)
{
    QString text = word + QLatin1Char(' ') + formatNumber(option.number);
    // `create` is tested first, so an entry with both marks shows only the create word.
    if (option.create)
        return text + QLatin1Char('(') + createWord + QLatin1Char(')');
    if (option.fallback)
        text += QStringLiteral(" (") + fallbackWord + QLatin1Char(')');
    return text;
}

QString TargetEditorForm::linkLabel(const LinkOption& option, const QString& pathWord, const QString& pointWord)
{
    if (!option.path || !option.point)
        return option.targetId;
    return option.targetId + QLatin1Char('(') + pathWord + formatNumber(*option.path) + QLatin1Char('/') + pointWord
        + formatNumber(*option.point) + QLatin1Char(')');
}

QStringList TargetEditorForm::targetModels()
{
    return {QStringLiteral("RA5"), QStringLiteral("RA4"), QStringLiteral("RA3"), QStringLiteral("RA2"),
        QStringLiteral("RA1")};
}

int TargetEditorForm::modelIndex(const QString& model)
{
    // indexOf() gives -1 for a model not in the list, which becomes row 0, "RA5".
    return std::max(0, static_cast<int>(targetModels().indexOf(model)));
}

QString TargetEditorForm::decimalText(std::optional<double> value)
{
    return value ? formatNumber(*value) : QString();
}

QString TargetEditorForm::weightTextOf(const std::optional<IrAutoPolicy>& policy)
{
    // A policy without a weight shows as an empty text, which check() accepts.
    if (!policy || !policy->controlWeight)
        return {};
    return numToStringWithoutTrailingZeros(*policy->controlWeight, 6);
}
