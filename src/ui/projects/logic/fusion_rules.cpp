/*
 * Holds the fusion rules as plain functions without network or widgets. Stored parameters go
 * through readParams() and dataOf() into the editor's form, and paramsToWrite() turns them back
 * into the stored field names. On the way, readTargets() supplies the targets, addPair() builds
 * pairs from them, and validate() turns the typed form into a FusionData or the first problem
 * found. Apart from addPair(), which appends to the caller's list, and DeviceOptions, which
 * collects entries, the functions change nothing they are given.
 */
#include "ui/projects/logic/fusion_rules.h"

#include "core/json_read.h"
#include "model/device_spec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

// Six zeros are not a calibration and neither are five non-zero values; 0, 0, 0.1, 0, 0, 0 is one.
bool FusionPair::isCalibrated() const
{
    if (dm3dCoff.size() < 6) {
        return false;
    }
    return std::any_of(dm3dCoff.begin(), dm3dCoff.end(), [](double v) { return !(v == 0); });
}

namespace fusion {

bool isFusionModelType(const QString& type)
{
    const std::vector<DeviceSpec>& specs = DeviceSpec::specs();
    return std::any_of(specs.begin(), specs.end(), [&type](const DeviceSpec& s) { return s.model == type; });
}

std::optional<FusionAdditionalInfo> readParams(const Json& additionalInfo)
{
    if (additionalInfo.is_null()) {
        return std::nullopt;
    }
    if (additionalInfo.is_string()) {
        const Json decoded = parseJson(additionalInfo.get_ref<const std::string&>());
        // The text "null" decodes to a JSON null, which means no parameters, just like a null that
        // was not wrapped in text.
        if (decoded.is_null()) {
            return std::nullopt;
        }
        return FusionAdditionalInfo::fromJson(decoded);
    }
    return FusionAdditionalInfo::fromJson(additionalInfo);
}

// At most one ending is removed: " T5.dx " gives "T5", while "T7.x.dx" gives "T7.x". The spaces
// around the field are trimmed first, or the ending would not be recognised.
QString peerTargetKey(const QString& peerXField, const QString& fallback)
{
    const QString field = peerXField.trimmed();
    if (field.isEmpty()) {
        return fallback;
    }
    if (field.endsWith(QLatin1String(".dx")) || field.endsWith(QLatin1String(".dy"))) {
        const QString head = field.chopped(3).trimmed();
        // For a bare ".dx" nothing would be left. It does not end in ".x" either, so it is
        // returned unchanged at the bottom.
        if (!head.isEmpty()) {
            return head;
        }
    }
    if (field.endsWith(QLatin1String(".x")) || field.endsWith(QLatin1String(".y"))) {
        const QString head = field.chopped(2).trimmed();
        return head.isEmpty() ? field : head;
    }
    return field;
}

std::vector<FusionPair> pairsOf(const FusionAdditionalInfo& params)
{
    std::vector<FusionPair> out;
    for (const FusionAdditionalInfoPair& p : params.pairs) {
        const QString key = p.targetKey.trimmed();
        if (key.isEmpty()) {
            continue;
        }
        FusionPair pair;
        pair.targetKey = key;
        // Only the peer's x field is read back. If it is empty, the slave target is assumed to
        // have the same key as the master target.
        pair.peerTargetKey = peerTargetKey(p.peerXField, key);
        pair.c1TD = p.c1TD;
        pair.c1TH = p.c1TH;
        pair.c2TD = p.c2TD;
        pair.c2TH = p.c2TH;
        pair.dm3dCoff = p.dm3dCoff;
        pair.rotationAxisXAngle = p.rotationAxisXAngle;
        pair.clockwise = p.clockwise;
        pair.invertXDirection = p.invertXDirection;
        pair.invertYDirection = p.invertYDirection;
        pair.switch3DXY = p.switch3DXY;
        out.push_back(std::move(pair));
    }
    return out;
}

// Unlike pairsOf(), this drops repeated keys: pairs on "T1", "T2" and " T1 " give "T1", "T2".
QStringList targetKeysOf(const FusionAdditionalInfo& params)
{
    QStringList keys;
    for (const FusionAdditionalInfoPair& p : params.pairs) {
        const QString key = p.targetKey.trimmed();
        if (!key.isEmpty() && !keys.contains(key)) {
            keys << key;
        }
    }
    return keys;
}

FusionData dataOf(const QString& masterId, const QString& slaveId, const std::optional<FusionAdditionalInfo>& params)
{
    FusionData data;
    data.masterId = masterId;
    data.slaveId = slaveId;
    if (params) {
        data.deviceDistance = params->c1C2D;
        data.heightDiff = params->c1C2H;
        data.aggWindow = params->allowAggWindow;
        data.pairs = pairsOf(*params);
    }
    return data;
}

FusionAdditionalInfo paramsToWrite(const FusionData& data)
{
    FusionAdditionalInfo info;
    info.c1C2D = data.deviceDistance;
    info.c1C2H = data.heightDiff;
    info.allowAggWindow = data.aggWindow;
    for (const FusionPair& pair : data.pairs) {
        FusionAdditionalInfoPair p;
        p.targetKey = pair.targetKey;
        p.primaryXField = pair.targetKey + QStringLiteral(".dx");
        p.primaryYField = pair.targetKey + QStringLiteral(".dy");
        // These endings are the ones peerTargetKey() strips again when the pairing is read, so the
        // two functions have to change together.
        p.peerXField = pair.peerTargetKey + QStringLiteral(".dx");
        p.peerYField = pair.peerTargetKey + QStringLiteral(".dy");
        // validate() lets fractions through, so they are cut here: 45.9 is stored as 45. A pairing
        // read back can therefore differ from what was typed.
        p.rotationAxisXAngle = std::floor(pair.rotationAxisXAngle);
        p.clockwise = pair.clockwise;
        p.invertXDirection = pair.invertXDirection;
        p.invertYDirection = pair.invertYDirection;
        p.switch3DXY = pair.switch3DXY;
        p.dm3dCoff = pair.dm3dCoff;
        p.c1TD = pair.c1TD;
        p.c1TH = pair.c1TH;
        p.c2TD = pair.c2TD;
        p.c2TH = pair.c2TH;
        info.pairs << p;
    }
    return info;
}

std::optional<double> typedReal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Examples: 2.999995 is 0.000005 away from 3 and gives "3"; 12.5 gives "12.500". The 'f' format
// keeps large values free of exponents.
QString formatNumber(double value)
{
    const double whole = std::round(value);
    if (std::abs(value - whole) < 0.00001) {
        return QString::number(whole, 'f', 0);
    }
    return QString::number(value, 'f', 3);
}

namespace {

// A number, or text holding one; anything else is 0.
double lenientReal(const Json* value)
{
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number()) {
        const double v = value->get<double>();
        return std::isfinite(v) ? v : 0;
    }
    if (value->is_string()) {
        // The whole text has to be a number: " 12.5 " gives 12.5, but "12 m" gives 0.
        return typedReal(QString::fromStdString(value->get_ref<const std::string&>())).value_or(0);
    }
    return 0;
}

// The pointer leads into the given object, so it is valid only while that object exists unchanged.
// A missing key gives nullptr, whereas a key holding null gives a pointer to that null, which
// callers have to test separately.
const Json* member(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString idText(const Json& object)
{
    const Json* id = member(object, "targetId");
    // Only a missing or null "targetId" falls back to "id". An empty text does not, and
    // readTargets() then leaves the target out.
    if (id == nullptr || id->is_null()) {
        id = member(object, "id");
    }
    if (id == nullptr || id->is_null()) {
        return {};
    }
    if (id->is_string()) {
        return QString::fromStdString(id->get_ref<const std::string&>()).trimmed();
    }
    // Values that are not text are written out as JSON, so the number 17 becomes the id "17".
    return QString::fromStdString(dumpJson(*id)).trimmed();
}

} // namespace

std::vector<TargetOption> readTargets(const Json& value)
{
    Json list = value.is_string() ? parseJson(value.get_ref<const std::string&>()) : value;
    if (list.is_object()) {
        const Json* inner = member(list, "targets");
        // The inner pointer leads into list itself. The conditional expression makes a separate
        // copy before list is overwritten, and the pointer must not be used afterwards.
        list = inner == nullptr ? Json() : *inner;
    }
    if (!list.is_array()) {
        return {};
    }
    std::map<QString, TargetOption> byId; // QString orders by character codes
    for (const Json& element : list) {
        if (!element.is_object()) {
            continue;
        }
        TargetOption option;
        option.id = idText(element);
        option.distance = lenientReal(member(element, "actualMeasureDistance"));
        option.heightDiff = lenientReal(member(element, "heightDiff"));
        // A missing or unreadable distance has become 0 and drops the target, while a missing
        // height difference stays as 0. Because this test comes before the map is written, an
        // unusable later entry does not displace a good earlier one with the same id.
        if (option.id.isEmpty() || !(option.distance > 0)) {
            continue;
        }
        byId[option.id] = option;
    }
    std::vector<TargetOption> out;
    // The map hands the targets out by character code, so "T10" comes before "T2".
    for (auto& [id, option] : byId) {
        out.push_back(option);
    }
    return out;
}

namespace {

// Returns a pointer into the caller's list, or nullptr for an unknown id; it must not be kept once
// that list changes.
const TargetOption* optionOf(const std::vector<TargetOption>& options, const QString& id)
{
    auto it = std::find_if(options.begin(), options.end(), [&id](const TargetOption& o) { return o.id == id; });
    return it == options.end() ? nullptr : &*it;
}

bool usedAsMaster(const std::vector<FusionPair>& pairs, const QString& id)
{
    return std::any_of(pairs.begin(), pairs.end(), [&id](const FusionPair& p) { return p.targetKey == id; });
}

} // namespace

// Only the master target has to be unique. One slave target may serve several pairs, because
// nothing checks it against the existing ones.
AddPairOutcome addPair(std::vector<FusionPair>& pairs, const std::optional<QString>& pendingMaster,
    const std::optional<QString>& pendingSlave, const std::vector<TargetOption>& masterOptions,
    const std::vector<TargetOption>& slaveOptions)
{
    if (!pendingMaster || !pendingSlave) {
        return AddPairOutcome::nothing;
    }
    if (usedAsMaster(pairs, *pendingMaster)) {
        return AddPairOutcome::alreadyAdded;
    }
    const TargetOption* master = optionOf(masterOptions, *pendingMaster);
    const TargetOption* slave = optionOf(slaveOptions, *pendingSlave);
    // A pending id can be missing from the current options, for instance after another device was
    // chosen. Nothing is added then, as the distances come from the options.
    if (master == nullptr || slave == nullptr) {
        return AddPairOutcome::nothing;
    }
    // The coefficients stay empty, so a new pair counts as not calibrated.
    FusionPair pair;
    pair.targetKey = master->id;
    pair.peerTargetKey = slave->id;
    pair.c1TD = master->distance;
    pair.c1TH = master->heightDiff;
    pair.c2TD = slave->distance;
    pair.c2TH = slave->heightDiff;
    pairs.push_back(std::move(pair));
    return AddPairOutcome::added;
}

std::vector<TargetOption> freeMasterTargets(
    const std::vector<TargetOption>& masterOptions, const std::vector<FusionPair>& pairs)
{
    std::vector<TargetOption> out;
    for (const TargetOption& option : masterOptions) {
        if (!usedAsMaster(pairs, option.id)) {
            out.push_back(option);
        }
    }
    return out;
}

std::variant<FusionData, FormError> validate(const FusionForm& form)
{
    const auto fail = [](FormProblem problem) { return FormError {problem, {}, {}}; };
    if (!form.masterId) {
        return fail(FormProblem::noMaster);
    }
    if (!form.slaveId) {
        return fail(FormProblem::noSlave);
    }
    if (*form.masterId == *form.slaveId) {
        return fail(FormProblem::sameDevices);
    }
    if (form.pairs.empty()) {
        return fail(FormProblem::noPairs);
    }
    const std::optional<double> distance = typedReal(form.distanceText);
    if (!distance || !(*distance > 0)) {
        return fail(FormProblem::distanceNotPositive);
    }
    const double big = *distance;
    for (const FusionPair& pair : form.pairs) {
        const double c = pair.c1TD;
        const double d = pair.c2TD;
        // The device distance and the target's two distances must form a real triangle. With a
        // device distance of 10, the sides 6 and 5 pass, but 4 and 6 fail because 4 + 6 is not
        // greater than 10. Negating the whole condition also makes a NaN fail.
        if (!(c + d > big && c + big > d && d + big > c)) {
            return FormError {FormProblem::noTriangle, pair.targetKey, pair.peerTargetKey};
        }
    }
    double height = 0;
    // An empty height field means 0; only text that is present and unreadable is an error.
    if (!form.heightText.trimmed().isEmpty()) {
        const std::optional<double> typed = typedReal(form.heightText);
        if (!typed) {
            return fail(FormProblem::heightInvalid);
        }
        height = *typed;
    }
    bool windowOk = false;
    // The window has to be a whole number, so "3000.5" is refused just like 0 or a negative value.
    const qlonglong window = form.windowText.trimmed().toLongLong(&windowOk);
    if (!windowOk || window <= 0) {
        return fail(FormProblem::windowNotPositive);
    }
    FusionData data;
    data.masterId = *form.masterId;
    data.slaveId = *form.slaveId;
    data.deviceDistance = big;
    data.heightDiff = height;
    data.aggWindow = window;
    for (const FusionPair& pair : form.pairs) {
        // A pair with no entry in rotationTexts yields empty text and so ends as angleNotNumber;
        // no angle is assumed for it.
        const std::optional<double> angle = typedReal(form.rotationTexts.value(pair.key()));
        if (!angle) {
            return fail(FormProblem::angleNotNumber);
        }
        // Both ends are allowed: 0 and 360 pass, 360.5 does not.
        if (*angle < 0 || *angle > 360) {
            return fail(FormProblem::angleOutOfRange);
        }
        // The copy keeps the pair's distances, switches and calibration coefficients; only the
        // angle is replaced.
        FusionPair taken = pair;
        taken.rotationAxisXAngle = *angle;
        data.pairs.push_back(std::move(taken));
    }
    return data;
}

std::vector<FusionItem> filterItems(
    const std::vector<FusionItem>& items, const QString& currentId, Role role, const QString& query)
{
    const QString wanted = query.trimmed().toLower();
    std::vector<FusionItem> out;
    for (const FusionItem& item : items) {
        // The role decides which side must be the open device. The search below still looks at the
        // names and ids of both sides, so a pairing can be found by its partner.
        const QString& sideId = role == Role::master ? item.data.masterId : item.data.slaveId;
        if (sideId != currentId) {
            continue;
        }
        if (!wanted.isEmpty() && !item.masterName.toLower().contains(wanted)
            && !item.data.masterId.toLower().contains(wanted) && !item.slaveName.toLower().contains(wanted)
            && !item.data.slaveId.toLower().contains(wanted)) {
            continue;
        }
        out.push_back(item);
    }
    return out;
}

void DeviceOptions::add(const QString& id, const QString& name)
{
    const QString trimmedName = name.trimmed();
    if (id.isEmpty() || trimmedName.isEmpty()) {
        return;
    }
    auto it = std::find_if(
        m_options.begin(), m_options.end(), [&id](const FusionDeviceOption& option) { return option.id == id; });
    if (it != m_options.end()) {
        // A repeated id takes the newer name but keeps its place in the list. An empty name never
        // gets this far and so cannot wipe an earlier one.
        it->name = trimmedName;
    } else {
        m_options.push_back({id, trimmedName});
    }
}

std::vector<FusionDeviceOption> DeviceOptions::sorted() const
{
    std::vector<FusionDeviceOption> out = m_options;
    // The stable sort keeps devices whose lower-cased names are equal in the order they were
    // added, so the list does not shuffle between calls.
    std::stable_sort(out.begin(), out.end(),
        [](const FusionDeviceOption& a, const FusionDeviceOption& b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

// The master is settled first because the slave is compared with it. With A and B offered, B open,
// no master and B as slave, the master becomes B and the slave is then cleared.
ChosenDevices presetDevices(
    const std::vector<FusionDeviceOption>& options, ChosenDevices chosen, const std::optional<QString>& openDeviceId)
{
    const auto offered = [&options](const std::optional<QString>& id) {
        return id
            && std::any_of(options.begin(), options.end(), [&id](const FusionDeviceOption& o) { return o.id == *id; });
    };
    if (!offered(chosen.masterId)) {
        if (offered(openDeviceId)) {
            chosen.masterId = openDeviceId;
        } else if (!options.empty()) {
            chosen.masterId = options.front().id;
        } else {
            chosen.masterId.reset();
        }
    }
    if (!offered(chosen.slaveId) || chosen.slaveId == chosen.masterId) {
        chosen.slaveId.reset();
    }
    return chosen;
}

} // namespace fusion
