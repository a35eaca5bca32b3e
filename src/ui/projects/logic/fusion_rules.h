#pragma once

#include "core/json.h"
#include "model/fusion_additional_info.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// The rules of three-dimensional fusion: two devices, a master and a slave, paired by
// the targets both of them measure. The platform keeps a pairing as a "3D_Fusion"
// relation from the master device to the slave device whose additional information
// holds the fusion parameters.

// One target pair as the fusion pages show and edit it.
struct FusionPair {
    QString targetKey; // the target on the master device
    QString peerTargetKey; // the same point's target on the slave device
    double c1TD = 0; // distance of the target from the master device, m
    double c1TH = 0; // height difference against the master device, m
    double c2TD = 0; // distance of the target from the slave device, m
    double c2TH = 0; // height difference against the slave device, m
    QList<double> dm3dCoff; // calibration coefficients, carried over
    double rotationAxisXAngle = 0; // degrees
    bool clockwise = true;
    std::optional<bool> invertXDirection;
    std::optional<bool> invertYDirection;
    std::optional<bool> switch3DXY;

    bool operator==(const FusionPair&) const = default;

    // At least six coefficients, not all of them 0 (NaN counts as non-zero).
    bool isCalibrated() const;
    // Names the pair's rotation-angle field: target key "::" peer target key.
    QString key() const { return targetKey + QStringLiteral("::") + peerTargetKey; }
};

// One pairing as the editor takes and produces it.
struct FusionData {
    QString masterId;
    QString slaveId;
    double deviceDistance = 0; // m
    double heightDiff = 0; // m
    std::int64_t aggWindow = 3000; // ms
    std::vector<FusionPair> pairs;

    bool operator==(const FusionData&) const = default;
};

// One pairing of the open device as the fusion list shows it.
struct FusionItem {
    QString masterName;
    QString slaveName;
    QStringList targetKeys;
    FusionData data;

    bool operator==(const FusionItem&) const = default;
};

// A device that can be chosen as master or slave.
struct FusionDeviceOption {
    QString id;
    QString name;

    bool operator==(const FusionDeviceOption&) const = default;
};

namespace fusion {

inline const QString kRelationType = QStringLiteral("3D_Fusion");

// Whether a platform device "type" is one of the known model codes, compared exactly
// (case and spaces count): the devices offered for a pairing besides the open one.
bool isFusionModelType(const QString& type);

// The fusion parameters of a relation's additional information: a JSON object, or JSON
// text holding one. Nothing when there is none (null, or absent); a value that does not
// read raises JsonReadError.
std::optional<FusionAdditionalInfo> readParams(const Json& additionalInfo);

// The slave target id of a stored pair, from its "peerXField": a ".dx" / ".dy" ending is
// removed first, then a ".x" / ".y" one, as long as something is left; an empty field
// gives `fallback`.
QString peerTargetKey(const QString& peerXField, const QString& fallback);

// The pairs of stored parameters, in order; a pair whose trimmed target key is empty is
// left out.
std::vector<FusionPair> pairsOf(const FusionAdditionalInfo& params);
// The distinct trimmed, non-empty target keys of the parameters, first appearance first.
QStringList targetKeysOf(const FusionAdditionalInfo& params);
// A stored pairing: without parameters 0 m, 0 m, 3000 ms and no pairs.
FusionData dataOf(const QString& masterId, const QString& slaveId, const std::optional<FusionAdditionalInfo>& params);

// The parameters to store: fields named by the target keys with ".dx" / ".dy", the
// rotation angle rounded down to a whole number of degrees.
FusionAdditionalInfo paramsToWrite(const FusionData& data);

// A number typed by the operator: trimmed text that reads as a finite real.
std::optional<double> typedReal(const QString& text);
// The editor's number form: within 0.00001 of a whole number without decimals, else
// with exactly three ("12.500").
QString formatNumber(double value);

// One target of a device that can be paired.
struct TargetOption {
    QString id;
    double distance = 0; // m, greater than 0
    double heightDiff = 0; // m

    bool operator==(const TargetOption&) const = default;
};

// A device's "targets" attribute: a list of target objects, or an object whose "targets"
// holds that list, either decoded or as JSON text (text that is no JSON raises
// JsonReadError). Each target's id is "targetId", else "id" (any value, as text,
// trimmed); "actualMeasureDistance" and "heightDiff" are numbers or numeric text, else 0.
// Targets without an id or with a distance not above 0 are left out, a later target of
// the same id replaces an earlier one, and the list is sorted by id (character codes).
std::vector<TargetOption> readTargets(const Json& value);

// Adding the pending master and slave targets as a new pair.
enum class AddPairOutcome { nothing, alreadyAdded, added };
AddPairOutcome addPair(std::vector<FusionPair>& pairs, const std::optional<QString>& pendingMaster,
    const std::optional<QString>& pendingSlave, const std::vector<TargetOption>& masterOptions,
    const std::vector<TargetOption>& slaveOptions);
// The master targets not yet the master target of a pair.
std::vector<TargetOption> freeMasterTargets(
    const std::vector<TargetOption>& masterOptions, const std::vector<FusionPair>& pairs);

// The editor's form as typed.
struct FusionForm {
    std::optional<QString> masterId;
    std::optional<QString> slaveId;
    QString distanceText;
    QString heightText;
    QString windowText;
    std::vector<FusionPair> pairs;
    QMap<QString, QString> rotationTexts; // by FusionPair::key()
};

enum class FormProblem {
    noMaster,
    noSlave,
    sameDevices,
    noPairs,
    distanceNotPositive,
    noTriangle, // names the pair's two target keys
    heightInvalid,
    windowNotPositive,
    angleNotNumber,
    angleOutOfRange,
};
struct FormError {
    FormProblem problem;
    QString targetKey; // noTriangle: the pair's keys
    QString peerTargetKey;

    bool operator==(const FormError&) const = default;
};

// The checks in their order; the first that fails is the result. On success the pairs
// carry the angles typed into their fields.
std::variant<FusionData, FormError> validate(const FusionForm& form);

// The side of the pairings the list shows: where the open device is master, or slave.
enum class Role { master, slave };
// The items of that role of the device `currentId` whose lower-cased names or ids
// contain the trimmed, lower-cased query (all of them for an empty query).
std::vector<FusionItem> filterItems(
    const std::vector<FusionItem>& items, const QString& currentId, Role role, const QString& query);

// The devices offered for a pairing, one per id (a later one replaces an earlier one),
// without those lacking an id or a name; sorted by lower-cased name.
class DeviceOptions {
public:
    void add(const QString& id, const QString& name);
    std::vector<FusionDeviceOption> sorted() const;

private:
    std::vector<FusionDeviceOption> m_options;
};

// The devices chosen once the options are known, for a new pairing: a master not among
// the options becomes the open device when offered, else the first option, else none;
// a slave not among them, or equal to the master, becomes none.
struct ChosenDevices {
    std::optional<QString> masterId;
    std::optional<QString> slaveId;

    bool operator==(const ChosenDevices&) const = default;
};
ChosenDevices presetDevices(
    const std::vector<FusionDeviceOption>& options, ChosenDevices chosen, const std::optional<QString>& openDeviceId);

} // namespace fusion
