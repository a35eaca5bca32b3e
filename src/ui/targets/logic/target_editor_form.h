#pragma once

#include "model/available_cruise_path_data.h"
#include "model/target.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The state and rules of the target editor, apart from its widgets: the texts and
// choices set from the passed target, the save's checks in their order, the cruise
// path, cruise point and linked-target entries, and the target a save builds.
class TargetEditorForm {
public:
    // The first failing check of a save.
    enum class Problem {
        None,
        IdCharacters, // "Target ID may only contain letters, numbers, and underscores"
        IdExists, // "Target ID already exists, please use another one"
        InvalidAltitude, // "Invalid altitude difference"
        InvalidDistance, // "Invalid Distance"
        InvalidWeight, // "Fill light weight must be a number between 0 and 1"
        SelectPath, // exactly one of path and point: the path is missing
        SelectPoint, // ... the point is missing
    };

    struct Check {
        Problem problem = Problem::None;
        // With no problem: the questions to ask, in this order, before the save.
        bool askNoCruise = false; // motorised, neither path nor point chosen
        bool askLink = false; // the linked target changes
    };

    // One entry of the path or point selector: an existing number, or the number
    // offered for a new one (`create`); `fallback` marks a fallback path.
    struct CruiseOption {
        std::int64_t number = 0;
        bool fallback = false;
        bool create = false;
        bool operator==(const CruiseOption&) const = default;
    };

    // One entry of the linked-target selector after "None"; `path` and `point` are
    // absent for the extra entry of a linked id that no longer qualifies.
    struct LinkOption {
        QString targetId;
        std::optional<std::int64_t> path;
        std::optional<std::int64_t> point;
        bool operator==(const LinkOption&) const = default;
    };

    TargetEditorForm(bool create, Target target, bool rotatable);

    bool create() const { return m_create; }
    bool rotatable() const { return m_rotatable; }
    const Target& target() const { return m_target; }
    // The link can be chosen only when the passed target has none.
    bool linkEditable() const { return !m_target.linkId.has_value(); }

    // Editable state, set from the passed target.
    QString idText;
    QString targetModel;
    QString distanceText;
    QString heightText;
    QString weightText;
    bool isBasePoint = false;
    bool skipMeasurement = false;
    bool isSelfAdaption = false;
    std::optional<std::int64_t> path;
    std::optional<std::int64_t> point;
    QString role;
    std::optional<QString> linkId;
    // The device's cruise path options once read; none while pending or after a failure.
    std::optional<AvailableCruisePathData> options;

    // A new path clears the point.
    void choosePath(std::optional<std::int64_t> newPath);
    // An empty choice is "MP".
    void chooseRole(const QString& newRole);

    Check check(const QList<Target>& targets) const;
    // The target the save sends (call after a check without problem).
    Target build() const;

    QList<CruiseOption> pathOptions(const QList<Target>& targets) const;
    QList<CruiseOption> pointOptions(const QList<Target>& targets) const;
    QList<LinkOption> linkOptions(const QList<Target>& targets) const;

    // "Path 2", "Path 2 (Fallback)", "Path 3(Create)" with the words of the language.
    static QString cruiseLabel(
        const CruiseOption& option, const QString& word, const QString& fallbackWord, const QString& createWord);
    // "T01(Path1/Point2)", or the bare id.
    static QString linkLabel(const LinkOption& option, const QString& pathWord, const QString& pointWord);

    // The model picker's entries and the row it opens on.
    static QStringList targetModels();
    static int modelIndex(const QString& model);

    // A decimal with at least one fraction digit ("50.0"); empty when absent.
    static QString decimalText(std::optional<double> value);
    // The fill-light weight with up to six fraction digits ("0.25", "1").
    static QString weightTextOf(const std::optional<IrAutoPolicy>& policy);
    // A trimmed text as a finite number; "nan", "inf" and "1e999" are no numbers.
    static std::optional<double> parseFinite(const QString& text);

private:
    bool m_create;
    Target m_target;
    bool m_rotatable;
};
