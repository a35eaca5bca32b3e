/*
 * Carries a device's attribute set between JSON, the record and a readable text, and makes changed
 * copies. Reading starts from a record holding the defaults and overwrites a field only when its
 * key gives a value, so a sparse object yields a full record. Writing puts out the whole record,
 * leaving out just the nullable fields that hold nothing. copyWith works much like reading, but
 * starts from the current record instead of the defaults. A new field has to be added by hand to
 * the reader, both writers, copyWith and Changes.
 */
#include "model/wy_device_attribute.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

WyDeviceStatus WyDeviceAttribute::parseDeviceStatus(const Json& value)
{
    // The type test has to come first, because get_ref throws when the value is not a string.
    if (value.is_string()) {
        return wyDeviceStatusFromWire(QString::fromStdString(value.get_ref<const std::string&>()));
    }
    // The number 1 ends here as idle, although the text "1" means measuring.
    return WyDeviceStatus::idle;
}

WyDeviceAttribute WyDeviceAttribute::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    WyDeviceAttribute a;
    // Leaves the field at its initial value when the key gives nothing. An empty text counts as a
    // value: "" for "wyMCUFirmwareV" replaces "0.0.0".
    auto text = [&](const char* key, QString& field) {
        if (auto v = r.string(key)) {
            field = *v;
        }
    };
    // The test asks whether the key gave a value, not whether that value is true, so false for
    // "irAuto" does replace the default true.
    auto flag = [&](const char* key, bool& field) {
        if (auto v = r.boolean(key)) {
            field = *v;
        }
    };
    // Zero is a value too: 0 for "captureNum" gives 0, while a missing key leaves 3.
    auto whole = [&](const char* key, std::int64_t& field) {
        if (auto v = r.integer(key)) {
            field = *v;
        }
    };
    text("model", a.model);
    text("wyID", a.wyID);
    text("deviceName", a.deviceName);
    text("ccid", a.ccid);
    flag("indicatorLight", a.indicatorLight);
    // This key and the next must be spelled as in toJson, or the firmware texts would be lost
    // between writing and reading.
    text("current_fw_title", a.currentFwTitle);
    text("current_fw_version", a.currentFwVersion);
    whole("captureNum", a.captureNum);
    whole("irAutoMax", a.irAutoMax);
    whole("irAutoMin", a.irAutoMin);
    flag("irAuto", a.irAuto);
    flag("ae", a.ae);
    flag("irAutoMute", a.irAutoMute);
    whole("reportEnvStatusInterval", a.reportEnvStatusInterval);
    flag("sigmaXDirection", a.sigmaXDirection);
    flag("sigmaYDirection", a.sigmaYDirection);
    flag("stableSample", a.stableSample);
    flag("uploadTailorData", a.uploadTailorData);
    flag("observeDisp", a.observeDisp);
    whole("observeDispInterval", a.observeDispInterval);
    whole("wyBrightnessThr", a.wyBrightnessThr);
    flag("showCameraId", a.showCameraId);
    flag("showROI", a.showROI);
    flag("showTs", a.showTs);
    flag("batteryCharge", a.batteryCharge);
    flag("batteryLoadCutoff", a.batteryLoadCutoff);
    // Fetched as raw JSON and not through text(), so that a status of the wrong type becomes idle
    // instead of failing the whole read.
    if (const Json* status = r.find("wyDeviceStatus")) {
        a.wyDeviceStatus = parseDeviceStatus(*status);
    }
    // The whole() helper binds to a std::int64_t, so the one double field is read by hand.
    if (auto v = r.real("wyMaxSampleFreq")) {
        a.wyMaxSampleFreq = *v;
    }
    text("wyMCUFirmwareV", a.wyMCUFirmwareV);
    text("signalQuality", a.signalQuality);
    text("sim", a.sim);
    // The record's filter is not optional, unlike the thermostat below, so a missing one leaves
    // the default Filter in place.
    if (auto f = recordjson::optRecord<Filter>(r, "filter")) {
        a.filter = *f;
    }
    whole("wyReportSelfAdaptiveInterval", a.wyReportSelfAdaptiveInterval);
    whole("rotationWaitTime", a.rotationWaitTime);
    whole("cruisePointMeasureTime", a.cruisePointMeasureTime);
    whole("pwm", a.pwm);
    // A null list does not survive being written and read back: toJson drops the key, and this
    // line then gives an empty list.
    a.cameraFactoryCalibrations
        = readCalibrationRefs(r, "cameraFactoryCalibrations").value_or(QList<FactoryCalibrationRef>());
    // Assigned directly, without a helper, since holding nothing is a valid state of this field
    // and of the thermostat.
    a.ntpServer = r.string("ntpServer");
    a.thermostat = recordjson::optRecord<Thermostat>(r, "thermostat");
    whole("motorVelocity", a.motorVelocity);
    return a;
}

Json WyDeviceAttribute::toJson() const
{
    using recordjson::text;
    Json j = Json::object();
    j["model"] = text(model);
    j["wyID"] = text(wyID);
    j["deviceName"] = text(deviceName);
    j["ccid"] = text(ccid);
    j["indicatorLight"] = indicatorLight;
    j["current_fw_title"] = text(currentFwTitle);
    j["current_fw_version"] = text(currentFwVersion);
    j["captureNum"] = captureNum;
    j["irAutoMax"] = irAutoMax;
    j["irAutoMin"] = irAutoMin;
    j["irAuto"] = irAuto;
    j["ae"] = ae;
    j["irAutoMute"] = irAutoMute;
    j["reportEnvStatusInterval"] = reportEnvStatusInterval;
    j["sigmaXDirection"] = sigmaXDirection;
    j["sigmaYDirection"] = sigmaYDirection;
    j["stableSample"] = stableSample;
    j["uploadTailorData"] = uploadTailorData;
    j["observeDisp"] = observeDisp;
    j["observeDispInterval"] = observeDispInterval;
    j["wyBrightnessThr"] = wyBrightnessThr;
    j["showCameraId"] = showCameraId;
    j["showROI"] = showROI;
    j["showTs"] = showTs;
    j["batteryCharge"] = batteryCharge;
    j["batteryLoadCutoff"] = batteryLoadCutoff;
    // Goes out as a text, such as "1" for measuring, because parseDeviceStatus would turn a number
    // into idle.
    j["wyDeviceStatus"] = text(toWire(wyDeviceStatus));
    j["wyMaxSampleFreq"] = wyMaxSampleFreq;
    j["wyMCUFirmwareV"] = text(wyMCUFirmwareV);
    j["signalQuality"] = text(signalQuality);
    j["sim"] = text(sim);
    j["filter"] = filter.toJson();
    j["wyReportSelfAdaptiveInterval"] = wyReportSelfAdaptiveInterval;
    j["rotationWaitTime"] = rotationWaitTime;
    j["cruisePointMeasureTime"] = cruisePointMeasureTime;
    j["pwm"] = pwm;
    // Tests for null, not for emptiness: an empty list still writes its key.
    if (cameraFactoryCalibrations) {
        j["cameraFactoryCalibrations"] = calibrationRefsJson(*cameraFactoryCalibrations);
    }
    // A key left out here reads back as nothing, so a null server or thermostat survives the round
    // trip.
    if (ntpServer) {
        j["ntpServer"] = text(*ntpServer);
    }
    if (thermostat) {
        j["thermostat"] = thermostat->toJson();
    }
    j["motorVelocity"] = motorVelocity;
    return j;
}

QString WyDeviceAttribute::toString() const
{
    // The labels are the field names, so currentFwTitle stands where the JSON has
    // "current_fw_title". The nullable fields are added even when they hold nothing, unlike in
    // toJson.
    return RecordText("WyDeviceAttribute")
        .add("model", model)
        .add("wyID", wyID)
        .add("deviceName", deviceName)
        .add("ccid", ccid)
        .add("indicatorLight", indicatorLight)
        .add("currentFwTitle", currentFwTitle)
        .add("currentFwVersion", currentFwVersion)
        .add("captureNum", captureNum)
        .add("irAutoMax", irAutoMax)
        .add("irAutoMin", irAutoMin)
        .add("irAuto", irAuto)
        .add("ae", ae)
        .add("irAutoMute", irAutoMute)
        .add("reportEnvStatusInterval", reportEnvStatusInterval)
        .add("sigmaXDirection", sigmaXDirection)
        .add("sigmaYDirection", sigmaYDirection)
        .add("stableSample", stableSample)
        .add("uploadTailorData", uploadTailorData)
        .add("observeDisp", observeDisp)
        .add("observeDispInterval", observeDispInterval)
        .add("wyBrightnessThr", wyBrightnessThr)
        .add("showCameraId", showCameraId)
        .add("showROI", showROI)
        .add("showTs", showTs)
        .add("batteryCharge", batteryCharge)
        .add("batteryLoadCutoff", batteryLoadCutoff)
        .add("wyDeviceStatus", wyDeviceStatus)
        .add("wyMaxSampleFreq", wyMaxSampleFreq)
        .add("wyMCUFirmwareV", wyMCUFirmwareV)
        .add("signalQuality", signalQuality)
        .add("sim", sim)
        .add("filter", filter)
        .add("wyReportSelfAdaptiveInterval", wyReportSelfAdaptiveInterval)
        .add("rotationWaitTime", rotationWaitTime)
        .add("cruisePointMeasureTime", cruisePointMeasureTime)
        .add("pwm", pwm)
        .add("cameraFactoryCalibrations", cameraFactoryCalibrations)
        .add("ntpServer", ntpServer)
        .add("thermostat", thermostat)
        .add("motorVelocity", motorVelocity)
        .str();
}

WyDeviceAttribute WyDeviceAttribute::copyWith(const Changes& c) const
{
    // Works on a full copy, so this record stays unchanged and fields without a change carry over.
    WyDeviceAttribute a = *this;
    // Generic, so one helper serves all the field types. It tests whether a change is present, not
    // its value: captureNum 0 or irAuto false is applied.
    auto keep = [](auto& field, const auto& change) {
        if (change) {
            field = *change;
        }
    };
    keep(a.model, c.model);
    keep(a.wyID, c.wyID);
    keep(a.deviceName, c.deviceName);
    keep(a.ccid, c.ccid);
    keep(a.indicatorLight, c.indicatorLight);
    keep(a.currentFwTitle, c.currentFwTitle);
    keep(a.currentFwVersion, c.currentFwVersion);
    keep(a.captureNum, c.captureNum);
    keep(a.irAutoMax, c.irAutoMax);
    keep(a.irAutoMin, c.irAutoMin);
    keep(a.irAuto, c.irAuto);
    keep(a.ae, c.ae);
    keep(a.irAutoMute, c.irAutoMute);
    keep(a.reportEnvStatusInterval, c.reportEnvStatusInterval);
    keep(a.sigmaXDirection, c.sigmaXDirection);
    keep(a.sigmaYDirection, c.sigmaYDirection);
    keep(a.stableSample, c.stableSample);
    keep(a.uploadTailorData, c.uploadTailorData);
    keep(a.observeDisp, c.observeDisp);
    keep(a.observeDispInterval, c.observeDispInterval);
    keep(a.wyBrightnessThr, c.wyBrightnessThr);
    keep(a.showCameraId, c.showCameraId);
    keep(a.showROI, c.showROI);
    keep(a.showTs, c.showTs);
    keep(a.batteryCharge, c.batteryCharge);
    keep(a.batteryLoadCutoff, c.batteryLoadCutoff);
    keep(a.wyDeviceStatus, c.wyDeviceStatus);
    keep(a.wyMaxSampleFreq, c.wyMaxSampleFreq);
    keep(a.wyMCUFirmwareV, c.wyMCUFirmwareV);
    keep(a.signalQuality, c.signalQuality);
    keep(a.sim, c.sim);
    keep(a.filter, c.filter);
    keep(a.wyReportSelfAdaptiveInterval, c.wyReportSelfAdaptiveInterval);
    keep(a.rotationWaitTime, c.rotationWaitTime);
    keep(a.cruisePointMeasureTime, c.cruisePointMeasureTime);
    keep(a.pwm, c.pwm);
    // These three go through apply with the current value, because keep cannot clear a field: for
    // it, an empty change already means no change.
    a.cameraFactoryCalibrations = c.cameraFactoryCalibrations.apply(cameraFactoryCalibrations);
    a.ntpServer = c.ntpServer.apply(ntpServer);
    a.thermostat = c.thermostat.apply(thermostat);
    keep(a.motorVelocity, c.motorVelocity);
    return a;
}
