// The device settings' rules without widgets: the entry grid, the shutdown minutes,
// renames, error texts, the parameter, fill-light, time, Wi-Fi and Ethernet forms, the
// cloud slot editor's rules and the firmware state table.
#include "app/l10n/app_l10n.h"
#include "app/l10n/device_error_text.h"
#include "core/outside_addresses.h"
#include "device/device_call_error.h"
#include "device/device_http_response.h"
#include "support/loopback_gateways.h"
#include "ui/device_settings/logic/cloud_slot_rules.h"
#include "ui/device_settings/logic/fill_light_rules.h"
#include "ui/device_settings/logic/network_rules.h"
#include "ui/device_settings/logic/ota_rules.h"
#include "ui/device_settings/logic/parameter_rules.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/logic/time_rules.h"
#include "ui/device_settings/logic/wifi_rules.h"
#include "ui/device_settings/setting_entries.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

// Exercises the settings rules as plain calls: a test builds its input by hand, passes it to a
// rule and compares the value that comes back. JSON enters through J and leaves through dumped, so
// expected request bodies are compared as text. The form tests share one path: a draft is made
// from the device's state, edited, and held against that same state to get what must be sent.
// Several tests change one draft or tracker step by step, so their lines depend on order. PrintTo
// makes QStrings readable in failures and stays outside the unnamed namespace, where GoogleTest's
// argument-dependent lookup would not find it.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A malformed literal throws out of parse, so a typo in a test's JSON fails that test instead of
// passing as an empty value.
Json J(const char* text)
{
    return Json::parse(text);
}

// Comparing text rather than values also pins the key order and the number format: 65.0 and 65
// would be equal as JSON numbers but differ here.
std::string dumped(const Json& value)
{
    return dumpJson(value);
}

// ---- the entry grid, shutdown, rename, errors ---------------------------------------------

TEST(SettingEntriesTest, TheGridFollowsModelSignInAndAdvancedMode)
{
    using E = SettingEntry;
    // List equality checks order as well as content, so this is also the order in which the grid
    // must begin.
    const QList<E> always {E::deviceInfo, E::targetManagement, E::parameterConfig, E::fillLight, E::batteryManagement,
        E::image, E::measurement, E::timed, E::stop, E::restart, E::shutdown, E::ethernetConfig};
    // The three flags are, in order: entity, signed in, advanced. A model of nullopt stands for a
    // device whose model is not known.
    const auto entries = [](std::optional<QString> model, bool entity, bool signedIn, bool advanced) {
        return settingEntries({std::move(model), entity, signedIn, advanced});
    };
    // Both of these entries appear with every flag off too, but conditional entries stand around
    // them in the full grid, so they cannot be part of the common prefix.
    const QList<E> fewest = always + QList<E> {E::timeAndRegion, E::cloudConnection};
    EXPECT_EQ(entries(std::nullopt, false, false, false), fewest);
    const QList<E> most = always
        + QList<E> {
            E::wifiSettings, E::timeAndRegion, E::firmwareUpgrade, E::fusion, E::cloudConnection, E::factoryConfig};
    EXPECT_EQ(entries(QStringLiteral("m4d-eco"), true, true, true), most);
    // The model is matched without regard to case, and the other flags are off, so the model alone
    // brings in the Wi-Fi entry.
    for (const char* model : {"M4D", "m4dv", "M4D-ECO"}) {
        EXPECT_TRUE(entries(QString::fromLatin1(model), false, false, false).contains(E::wifiSettings)) << model;
    }
    // M4D-X shows that the whole name must match; a test for the prefix M4D would wrongly let it
    // in.
    for (const char* model : {"M4R", "", "J3", "M4D-X"}) {
        EXPECT_FALSE(entries(QString::fromLatin1(model), false, false, false).contains(E::wifiSettings)) << model;
    }
    // Here the user is signed in but there is no entity; the next line turns that round. One of
    // the two flags does not stand in for the other.
    EXPECT_FALSE(entries(QStringLiteral("M4R"), false, true, false).contains(E::firmwareUpgrade));
    EXPECT_FALSE(entries(QStringLiteral("M4R"), true, false, false).contains(E::fusion));
    EXPECT_EQ(entries(QStringLiteral("M4R"), false, false, true).last(), E::factoryConfig);
    // Route keys are separate strings that need not equal the enumerator's name. An entry without
    // a sub-page, such as restart, has no key at all.
    EXPECT_EQ(settingRouteKey(E::firmwareUpgrade), QStringLiteral("otaUpdate"));
    EXPECT_EQ(settingRouteKey(E::fusion), QStringLiteral("fusionManage"));
    EXPECT_EQ(settingRouteKey(E::restart), std::nullopt);
}

TEST(SettingEntriesTest, EveryEntryHasOneRowThatDrawsNamesAndOpensIt)
{
    // Collects the entries met so far. The duplicate check in the loop and the final count work
    // together: neither alone would show that each entry has exactly one row.
    QList<SettingEntry> seen;
    for (const SettingEntryRow& row : settingEntryTable()) {
        EXPECT_FALSE(seen.contains(row.entry)) << static_cast<int>(row.entry);
        seen << row.entry;
        EXPECT_NE(row.icon, nullptr) << static_cast<int>(row.entry);
        // The label is a pointer to a member of AppL10n, called on the current language's object,
        // so a row holds no text itself.
        EXPECT_FALSE((AppL10n::current().*row.label)().isEmpty()) << static_cast<int>(row.entry);
        // A sub-page's key, or a panel to open: one of the two.
        EXPECT_NE(row.routeKey == nullptr, row.open == nullptr) << static_cast<int>(row.entry);
    }
    // Relies on the enumerators counting up from 0 with factoryConfig last. An entry added after
    // it needs this line changed, or the count no longer matches.
    EXPECT_EQ(seen.size(), static_cast<int>(SettingEntry::factoryConfig) + 1);
}

TEST(SettingEntriesTest, AShutdownNeedsAWholeNumberOfAtLeastOneMinute)
{
    // Minutes go in and seconds come out, after trimming: " 5 " gives 5 * 60 = 300. Zero, negative
    // and fractional input is refused rather than rounded, and so is a number too large for an
    // int.
    const std::pair<const char*, std::optional<int>> cases[]
        = {{"20", 1200}, {" 5 ", 300}, {"1", 60}, {"0", std::nullopt}, {"-5", std::nullopt}, {"1.5", std::nullopt},
            {"abc", std::nullopt}, {"", std::nullopt}, {"99999999999", std::nullopt}};
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(shutdownSeconds(QString::fromLatin1(text)), seconds) << text;
    }
}

TEST(SettingEntriesTest, RenameAndDeviceId)
{
    // Blank input is reported as empty, not as a changed name.
    EXPECT_EQ(renameStep(QStringLiteral("   "), QStringLiteral("A")).kind, RenameStep::Kind::empty);
    // The typed name is trimmed before it is compared, so added spaces alone do not cause a
    // request.
    EXPECT_EQ(renameStep(QStringLiteral(" Bridge "), QStringLiteral("Bridge")).kind, RenameStep::Kind::unchanged);
    const RenameStep send = renameStep(QStringLiteral(" Pier "), QStringLiteral("Bridge"));
    EXPECT_EQ(send.kind, RenameStep::Kind::send);
    // The step carries the trimmed name, which is what a caller should send.
    EXPECT_EQ(send.name, QStringLiteral("Pier"));
    WyDeviceAttribute a;
    a.wyID = QStringLiteral("  WY-1 ");
    EXPECT_EQ(deviceIdOf(a), QStringLiteral("WY-1"));
    // Missing attributes give an empty string, so callers need no separate case for them.
    EXPECT_EQ(deviceIdOf(std::nullopt), QString());
}

TEST(SettingEntriesTest, DeviceErrorTextsTakeTheDevicesMessageFirst)
{
    // Wraps a 500 reply with the given body in an exception_ptr, the form in which deviceErrorText
    // takes a failure.
    const auto failure = [](const char* body) {
        return std::make_exception_ptr(
            DeviceTransportError(DeviceTransportError::Kind::badStatus, QStringLiteral("HTTP 500 from /api/rpc"),
                DeviceHttpResponse::fromReply(500, "application/json", QByteArray(body))));
    };
    const QString fallback = QStringLiteral("failed");
    EXPECT_EQ(deviceErrorText(failure(R"({"msg": " busy "})"), fallback), QStringLiteral("busy"));
    // A msg of spaces counts as missing, so the search moves on to the msg nested under response.
    // The text found is trimmed.
    EXPECT_EQ(
        deviceErrorText(failure(R"({"msg": " ", "response": {"msg": " word "}})"), fallback), QStringLiteral("word"));
    // A msg that is not a string is skipped, not converted to "5"; with no usable text in the
    // body, the exception's own message is shown.
    EXPECT_EQ(deviceErrorText(failure(R"({"msg": 5})"), fallback), QStringLiteral("HTTP 500 from /api/rpc"));
    // An exception that is not a device error does not show its what() text: the caller's fallback
    // appears instead of "x".
    EXPECT_EQ(deviceErrorText(std::make_exception_ptr(std::runtime_error("x")), fallback), fallback);
}

TEST(SettingEntriesTest, SmallPanelRules)
{
    // Camera 1 is second in the array and its values differ from camera 0's, so a lookup that
    // always took the first item would fail.
    const Json reply = J(R"({"code": "200", "data": {"client": {"isp": [
        {"cameraId": 0, "expTime": 9000, "gain": 1024}, {"cameraId": 1, "expTime": 15500, "gain": 3000}]}}})");
    EXPECT_EQ(ispOfCamera(reply, 1), (IspItem {1, 15500, 3000}));
    EXPECT_EQ(ispOfCamera(reply, 2), std::nullopt);
    // A reply without the isp array gives nullopt, like a camera that is not listed, and does not
    // throw.
    EXPECT_EQ(ispOfCamera(J(R"({"data": {"client": {}}})"), 0), std::nullopt);
    // The range is 1 to 40 with both ends included; the four calls test each edge and its
    // neighbour.
    EXPECT_FALSE(exposureInRange(0));
    EXPECT_TRUE(exposureInRange(1));
    EXPECT_TRUE(exposureInRange(40));
    EXPECT_FALSE(exposureInRange(41));

    WyDeviceAttribute a;
    // A default-made record already matches true and false, so nothing is sent. Turning on the
    // last flag then sends that key alone.
    EXPECT_TRUE(batteryChanges(a, true, false).empty());
    EXPECT_EQ(dumped(batteryChanges(a, true, true)), R"({"batteryLoadCutoff":true})");

    const DeviceProfile profile
        = deviceProfileOf(J(R"({"data": {"model": "M4R", "serialNumber": "", "manufacturer": "Simulated"}})"));
    EXPECT_EQ(profile.model, QStringLiteral("M4R"));
    EXPECT_EQ(profile.serialNumber, std::nullopt) << "an empty serial number counts as none";
    EXPECT_EQ(profile.manufacturer, QStringLiteral("Simulated"));
    // A JSON null reads as no model, so it must not become an empty string or an error.
    EXPECT_EQ(deviceProfileOf(J(R"({"data": {"model": null}})")).model, std::nullopt);
}

// ---- parameters -----------------------------------------------------------------------

TEST(ParameterRulesTest, TheFrequencyFieldShowsHertzOrThePeriod)
{
    using namespace frequencyfield;
    // The second argument picks hertz (true) or the period (false). Trailing zeros are dropped:
    // 20.0 shows as 20, and 0.25 Hz as a period is 1 / 0.25 = 4.
    EXPECT_EQ(text(1.0, true), QStringLiteral("1"));
    EXPECT_EQ(text(0.5, true), QStringLiteral("0.5"));
    EXPECT_EQ(text(20.0, true), QStringLiteral("20"));
    EXPECT_EQ(text(0.25, true), QStringLiteral("0.25"));
    EXPECT_EQ(text(0.25, false), QStringLiteral("4"));
    // Reading is the inverse of showing: a typed period of 2 becomes 1 / 2 = 0.5 Hz.
    EXPECT_EQ(typedFrequency(QStringLiteral("2"), false), 0.5);
    // 60 Hz is the highest accepted value. Typing 61 is refused, not clamped, unlike the slider
    // and clampHz below.
    EXPECT_EQ(typedFrequency(QStringLiteral("60"), true), 60.0);
    EXPECT_EQ(typedFrequency(QStringLiteral("61"), true), std::nullopt);
    // Refused in both modes. 2000000 is far above 60 as hertz and would be 0.0000005 Hz as a
    // period; 0 has no period. nan, inf and 1e999 must not slip through as numbers, since
    // comparisons with NaN are false.
    for (const char* typed : {"0", "2000000", "abc", "", "nan", "inf", "1e999"}) {
        EXPECT_EQ(typedFrequency(QString::fromLatin1(typed), false), std::nullopt) << typed;
        EXPECT_EQ(typedFrequency(QString::fromLatin1(typed), true), std::nullopt) << typed;
    }
    // A plain min/max clamp can let NaN through, because it compares false with both bounds; here
    // it has to land on the lower one.
    EXPECT_EQ(clampHz(std::nan("")), kMinHz);
    EXPECT_EQ(clampHz(INFINITY), kMaxHz);
    EXPECT_EQ(sliderPosition(0.0, false), kMaxHz) << "an infinite period goes to the top";
    // 100 Hz is first limited to 60, then turned into its period, which gives 1 / 60 and not 1 /
    // 100.
    EXPECT_DOUBLE_EQ(sliderPosition(100.0, false), 1.0 / 60.0);
    // The way back from the slider: position 4 in period mode is 1 / 4 = 0.25 Hz.
    EXPECT_DOUBLE_EQ(frequencyAtSlider(4.0, false), 0.25);
}

TEST(ParameterRulesTest, TheWindowSizesAreCoupled)
{
    // The setters keep minor at or below major by moving the other value. Raising minor to 900
    // lifts major from 700 to 900.
    ParameterDraft d;
    d.minor = 6;
    d.major = 700;
    d.setMinor(900);
    EXPECT_EQ(d.major, 900);
    // Writing the field directly skips the coupling; this only sets the start for the next step,
    // where major 5 pulls minor down from 6.
    d.minor = 6;
    d.setMajor(5);
    EXPECT_EQ(d.minor, 5);
}

// Holds the device state that a test's drafts are made from and compared with. GoogleTest builds a
// new fixture for each test, so changes to it do not carry over.
class ParameterChangesTest : public ::testing::Test {
protected:
    // Turns both outcomes of parameterChanges into one string: the JSON to send, or "problem N"
    // with N the numeric value of the ParameterProblem. Reordering that enum therefore changes the
    // expected texts. Without an edit it tests an untouched draft.
    std::string changes(bool advanced, const std::function<void(ParameterDraft&)>& edit = {}) const
    {
        ParameterDraft d = ParameterDraft::from(device);
        if (edit) {
            edit(d);
        }
        // Draft and comparison use the same device, so whatever comes out stems from the edit or
        // from how the draft stores a value.
        const auto result = parameterChanges(d, device, advanced);
        if (const auto* problem = std::get_if<ParameterProblem>(&result)) {
            return "problem " + std::to_string(static_cast<int>(*problem));
        }
        return dumped(std::get<Json>(result));
    }

    // Left default in some tests, which then cover a device that has reported nothing.
    WyDeviceAttribute device;
};

TEST_F(ParameterChangesTest, OnlyWhatDiffersGoesOutInKeyOrder)
{
    // The draft's defaults must count as equal to values the device has not reported, or opening
    // and saving the form would send them.
    EXPECT_EQ(changes(false), "{}");
    EXPECT_EQ(changes(true), "{}");
    // The edits are made in another order than the expected keys, so the order comes from
    // parameterChanges. The filter goes out whole, with its window sizes 6 and 10, though only its
    // switch was used.
    EXPECT_EQ(changes(false,
                  [](ParameterDraft& d) {
                      d.reportEnvStatusInterval = 60;
                      d.setFilterOn(true);
                      d.stableSample = true;
                      d.wyMaxSampleFreq = 0.5;
                  }),
        R"({"stableSample":true,"wyMaxSampleFreq":0.5,"filter":{"type":"mean","args":{"minor":6,"major":10}},)"
        R"("reportEnvStatusInterval":60})");
    device.filter = Filter {QStringLiteral("mean"), Args {6, 10}};
    // Switching off changes the type to none but still sends the args.
    EXPECT_EQ(changes(false, [](ParameterDraft& d) { d.setFilterOn(false); }),
        R"({"filter":{"type":"none","args":{"minor":6,"major":10}}})");
    // Another type the device reports stays unchanged until the switch is used.
    device.filter.type = QStringLiteral("kalman");
    EXPECT_EQ(changes(false), "{}");
}

TEST_F(ParameterChangesTest, TheUploadIsCheckedAndSentOnlyInAdvancedMode)
{
    // Problem 0 is reported in advanced mode alone; in basic mode the same bad text neither blocks
    // the save nor goes out.
    for (const char* interval : {"", "-1", "1.5", "x"}) {
        const auto typed = [interval](ParameterDraft& d) { d.observeDispInterval = QString::fromLatin1(interval); };
        EXPECT_EQ(changes(true, typed), "problem 0") << interval;
        EXPECT_EQ(changes(false, typed), "{}") << interval;
        // Bad text stays in the field here while the upload is turned off, so the switch must be
        // looked at before the interval is parsed.
        EXPECT_EQ(changes(true,
                      [&typed](ParameterDraft& d) {
                          typed(d);
                          d.observeDisp = false;
                      }),
            R"({"observeDisp":false})")
            << "with the upload off the interval is neither tested nor sent";
    }
    // The text is trimmed and sent as a JSON number, without quotes.
    EXPECT_EQ(changes(true, [](ParameterDraft& d) { d.observeDispInterval = QStringLiteral(" 30 "); }),
        R"({"observeDispInterval":30})");
    // Basic mode leaves out a changed upload switch too, not just its interval.
    EXPECT_EQ(changes(false, [](ParameterDraft& d) { d.observeDisp = false; }), "{}");
}

TEST_F(ParameterChangesTest, TheThermostatIsCheckedAndCarriesTheDevicesHysteresis)
{
    // Typed target temperatures.
    const std::pair<const char*, const char*> targets[]
        = {{"-20", R"({"thermostat":{"enabled":false,"targetTemp":-20.0,"hysteresis":0.1}})"},
            {"65", R"({"thermostat":{"enabled":false,"targetTemp":65.0,"hysteresis":0.1}})"}, {"65.01", "problem 2"},
            {"-20.1", "problem 2"}, {"abc", "problem 1"}, {"nan", "problem 1"}, {"inf", "problem 1"},
            {"-inf", "problem 1"}, {"1e999", "problem 1"}};
    // Problem 1 means the text is no finite number, problem 2 that it lies outside -20 to 65, ends
    // included. A device without a thermostat gets a hysteresis of 0.1 in the request.
    for (const auto& [typed, expected] : targets) {
        EXPECT_EQ(changes(false, [typed](ParameterDraft& d) { d.targetTemp = QString::fromLatin1(typed); }), expected)
            << typed;
    }
    // Switched on without a target: no targetTemp.
    EXPECT_EQ(changes(false, [](ParameterDraft& d) { d.thermostatEnabled = true; }),
        R"({"thermostat":{"enabled":true,"hysteresis":0.1}})");

    // A device value shows with one decimal and goes out as a change.
    device.thermostat = Thermostat {true, 25.26, 2.0};
    EXPECT_EQ(ParameterDraft::from(device).targetTemp, QStringLiteral("25.3"));
    // The untouched draft holds the text 25.3, which parses to a number other than 25.26, hence
    // the change. The device's hysteresis of 2.0 goes along unchanged.
    EXPECT_EQ(changes(false), R"({"thermostat":{"enabled":true,"targetTemp":25.3,"hysteresis":2.0}})");
    device.thermostat = Thermostat {true, 25.0, 2.0};
    // 25.0 survives the trip through one-decimal text exactly, so no difference appears.
    EXPECT_EQ(changes(false), "{}");

    // A device hysteresis outside the band blocks only a save that sends the thermostat.
    device.thermostat = Thermostat {true, 25.0, 30.0};
    // An edit to another field leaves the thermostat unsent, so its hysteresis of 30 is not looked
    // at. The next call edits the target and gets problem 3.
    EXPECT_EQ(changes(false, [](ParameterDraft& d) { d.wyBrightnessThr = 200; }), R"({"wyBrightnessThr":200})");
    EXPECT_EQ(changes(false, [](ParameterDraft& d) { d.targetTemp = QStringLiteral("26"); }), "problem 3");
}

// ---- fill light -------------------------------------------------------------------------

TEST(FillLightRulesTest, LightsShownValueAndWhatIsSent)
{
    WyDeviceAttribute a; // M4R-like: two lights
    a.model = QStringLiteral("M4R");
    a.pwm = 9000;
    a.irAutoMax = 9000;
    FillLightDraft d = FillLightDraft::from(a);
    EXPECT_EQ(d.pwm, 8000) << "clamped";
    EXPECT_EQ(d.irAutoMax, 8000);
    EXPECT_EQ(d.lights.size(), 2);

    // The reply lists three lights; the entry for light 2 has to be dropped, otherwise its 7000
    // would raise the mean and add a light to the request.
    d.applyReply({{0, 1000}, {1, 2001}, {2, 7000}}, a);
    ASSERT_EQ(d.lights.size(), 2) << "the model has two lights";
    EXPECT_EQ(d.pwm, 1501) << "the mean 1500.5, away from zero";
    // With no single light chosen, the one shown value is sent to both lights, replacing their
    // differing values.
    EXPECT_EQ(
        dumped(d.lightParams()), R"({"lights":[{"lightNum":0,"dutyCycle":1501},{"lightNum":1,"dutyCycle":1501}]})");

    d.choose(1);
    EXPECT_EQ(d.pwm, 2001);
    // An edit that has not been sent. Choosing another light loads that light's reported value, so
    // 3000 does not follow to light 0.
    d.pwm = 3000;
    d.choose(0);
    EXPECT_EQ(d.pwm, 1000) << "the light's own reported value";
    // With a light chosen, the request names that light and leaves the other alone.
    EXPECT_EQ(dumped(d.lightParams()), R"({"lights":[{"lightNum":0,"dutyCycle":1000}]})");

    // A minimum above the maximum, 6000 over 5000, makes the range invalid.
    d.irAutoMin = 6000;
    d.irAutoMax = 5000;
    EXPECT_FALSE(d.adaptiveRangeValid());
    d.irAutoMin = 200;
    d.ae = false;
    // irAutoMin is left out because 200 is also what an unreported value counts as. irAutoMax goes
    // out since 5000 differs from the device's 9000.
    EXPECT_EQ(dumped(d.adaptiveChanges(a)), R"({"ae":false,"irAutoMax":5000})");

    // Without device attributes the draft falls back to four lights and the defaults checked
    // below.
    const FillLightDraft blank = FillLightDraft::from(std::nullopt);
    EXPECT_EQ(blank.lights.size(), 4);
    EXPECT_EQ(blank.pwm, 2000);
    EXPECT_TRUE(blank.irAuto && blank.ae && blank.irAutoMute);
    EXPECT_EQ(blank.irAutoMin, 200);
    EXPECT_EQ(blank.irAutoMax, 5000);
    FillLightDraft empty = blank;
    empty.lights.clear();
    // With no lights the key stays, holding an empty array.
    EXPECT_EQ(dumped(empty.lightParams()), R"({"lights":[]})");
}

// ---- time -------------------------------------------------------------------------------

TEST(TimeRulesTest, TheDeviceClockIsShownInItsOwnWallClockTime)
{
    // The offset is cut off, not applied: 08:30 at +08:00 stays 08:30. 02:30 on 2024-03-31 does
    // not exist in much of Europe, where clocks jump ahead, so a detour through local time could
    // shift it. Text in another layout is kept, minus its offset; blank text gives nullopt.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"2024-05-01T08:30:00+08:00", QStringLiteral("2024-05-01 08:30:00")},
        {"2024-05-01 08:30:00 +0800", QStringLiteral("2024-05-01 08:30:00")},
        {" 2024-05-01T08:30:00Z ", QStringLiteral("2024-05-01 08:30:00")},
        {"2024-03-31T02:30:00", QStringLiteral("2024-03-31 02:30:00")},
        {"Wed May 1 08:30:00 2024 +0800", QStringLiteral("Wed May 1 08:30:00 2024")},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(formatDateTimeWithoutTimezone(QString::fromLatin1(text)), shown) << text;
    }
}

// ---- Wi-Fi --------------------------------------------------------------------------------

TEST(WifiRulesTest, OnlyWhatDiffersIsSent)
{
    // wlan0 is configured and wlan1 is not, so the tests below cover both a partial change and a
    // first setup.
    const WifiInfo device = WifiInfo::fromJson(J(R"({"wifi": true, "status": {"wlan0": null, "wlan1": null},
        "config": {"wlan0": {"enabled": true, "ssid": "site", "password": "pw-1"}}})"));
    const WifiDraft same = WifiDraft::from(device);
    EXPECT_FALSE(same.apEnabled) << "no wlan1 config: off";
    // No difference gives nullopt rather than an empty object, so a caller can tell that there is
    // nothing to send.
    EXPECT_EQ(wifiChanges(same, device), std::nullopt);

    // Runs an edit the way a save does: trim first, then compare. "none" stands for nullopt.
    const auto sent = [&device](const std::function<void(WifiDraft&)>& edit) {
        WifiDraft d = WifiDraft::from(device);
        edit(d);
        const auto params = wifiChanges(d.trimmed(), device);
        return params ? dumped(params->toJson()) : std::string("none");
    };
    EXPECT_EQ(sent([](WifiDraft& d) { d.wifi = false; }), R"({"wifi":false})");
    // Inside config, too, only the differing key is sent; ssid and password are left out.
    EXPECT_EQ(sent([](WifiDraft& d) { d.clientEnabled = false; }), R"({"config":{"wlan0":{"enabled":false}}})");
    EXPECT_EQ(sent([](WifiDraft& d) { d.clientSsid = QStringLiteral(" site "); }), "none");
    EXPECT_EQ(sent([](WifiDraft& d) { d.clientPassword.clear(); }), "none") << "a cleared password is never sent";
    // The device has no wlan1 config to compare with, so all three fields count as changed.
    EXPECT_EQ(sent([](WifiDraft& d) {
        d.apEnabled = true;
        d.apSsid = QStringLiteral("WY-AP");
        d.apPassword = QStringLiteral("pw-2");
    }),
        R"({"config":{"wlan1":{"enabled":true,"ssid":"WY-AP","password":"pw-2"}}})");

    WifiDraft d = WifiDraft::from(device);
    // Two problems at once: the client password is blank after trimming and the access point has
    // no name. The client's is reported first, and fixing it brings up the other.
    d.clientPassword = QStringLiteral("  ");
    d.apEnabled = true;
    EXPECT_EQ(wifiProblem(d.trimmed()), WifiProblem::clientPasswordEmpty);
    d.clientPassword = QStringLiteral("x");
    EXPECT_EQ(wifiProblem(d.trimmed()), WifiProblem::apSsidEmpty);
    d.apEnabled = false;
    EXPECT_EQ(wifiProblem(d.trimmed()), std::nullopt) << "a switched-off interface is not checked";
}

// ---- Ethernet ------------------------------------------------------------------------------

TEST(NetworkRulesTest, StaticAddressesAreCheckedInOrder)
{
    for (const char* good : {"192.0.2.100", "0.0.0.0", "255.255.255.255", "198.51.100.1"}) {
        EXPECT_TRUE(isIpv4Address(QString::fromLatin1(good))) << good;
    }
    for (const char* bad : {"192.0.2.010", "256.1.1.1", "1.2.3", "1.2.3.4.5", " 1.2.3.4", "a.b.c.d", ""}) {
        EXPECT_FALSE(isIpv4Address(QString::fromLatin1(bad))) << bad;
    }
    // Address and dns1 are malformed and the gateway is missing. Empty fields are looked for
    // before malformed ones, so the gateway is named first although the address is wrong too.
    NetworkDraft d;
    d.address = QStringLiteral("192.0.2.010");
    d.netmask = QStringLiteral("255.255.255.0");
    d.dns1 = QStringLiteral("bad");
    EXPECT_EQ(networkProblem(d), (NetworkProblem {NetworkProblem::Kind::empty, NetworkField::gateway}));
    d.gateway = QStringLiteral("192.0.2.1");
    EXPECT_EQ(networkProblem(d), (NetworkProblem {NetworkProblem::Kind::invalid, NetworkField::address}));
    d.address = QStringLiteral("192.0.2.10");
    // dns1 may be empty but is checked once it holds text.
    EXPECT_EQ(networkProblem(d), (NetworkProblem {NetworkProblem::Kind::invalid, NetworkField::dns1}));
    d.dns1.clear();
    EXPECT_EQ(networkProblem(d), std::nullopt);
    // Without a loaded config the interface falls back to eth0. The empty DNS field is left out of
    // the request, not sent as an empty string.
    EXPECT_EQ(dumped(networkParams(d, std::nullopt).toJson()),
        R"({"interface":"eth0","mode":"static","address":"192.0.2.10","netmask":"255.255.255.0",)"
        R"("gateway":"192.0.2.1","applyImmediately":true})");
    // Address and netmask stay in the draft, yet the DHCP request below carries neither.
    d.mode = NetConfigMode::dhcp;
    d.gateway.clear();
    EXPECT_EQ(networkProblem(d), std::nullopt) << "DHCP checks nothing";
    NetConfig loaded;
    // A name other than eth0 shows that the loaded interface wins over the fallback.
    loaded.interfaceName = QStringLiteral("enp1s0");
    EXPECT_EQ(
        dumped(networkParams(d, loaded).toJson()), R"({"interface":"enp1s0","mode":"dhcp","applyImmediately":true})");
}

// ---- cloud slot editor -----------------------------------------------------------------

class CloudSlotRulesTest : public testsupport::LoopbackGatewaysTest { };

TEST_F(CloudSlotRulesTest, NumbersFallBackToTheirDefaults)
{
    // Accepts a sign and a 0x prefix, so -0x10 is -16, but needs the whole text to be digits: 12a
    // is refused. 70000 passes because no port range applies here. The 20-digit number exceeds 64
    // bits, and full-width digits do not count as digits.
    const std::pair<const char*, std::optional<std::int64_t>> cases[]
        = {{"1883", 1883}, {" 8883 ", 8883}, {"+5", 5}, {"-5", -5}, {"0x1F", 31}, {"-0x10", -16}, {"70000", 70000},
            {"", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt}, {"0x", std::nullopt},
            {"12a", std::nullopt}, {"99999999999999999999", std::nullopt}, {"１２", std::nullopt}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(cloudslot::parseInteger(QString::fromUtf8(text)), value) << text;
    }
    // Text that is no number gives the default, 1883 for the port and 60 for the keep-alive.
    // Leading zeros do not mean octal: 007 is 7.
    EXPECT_EQ(cloudslot::portOf(QStringLiteral("abc")), 1883);
    EXPECT_EQ(cloudslot::keepAliveOf(QStringLiteral("")), (CloudConnectionDuration {60, 0}));
    EXPECT_EQ(cloudslot::keepAliveOf(QStringLiteral("007")), (CloudConnectionDuration {7, 0}));
}

TEST_F(CloudSlotRulesTest, ChoosingThePlatformAndTheGateway)
{
    // The fields are set away from their defaults, so the checks below can tell what a change of
    // platform resets from what it keeps.
    CloudConnectionConfig slot;
    slot.platformConnect = QStringLiteral("StdMqtt");
    slot.enabled = true;
    slot.host = QStringLiteral("broker.local");
    slot.port = 8883;
    slot.username = QStringLiteral("u");
    slot.password = QStringLiteral("p");
    slot.sslEnabled = true;
    slot.qos = 2;
    // The time is passed in, not read from a clock, which makes the generated client id
    // predictable. Host, port, credentials and TLS are replaced, while enabled and qos survive.
    const CloudConnectionConfig tarvelin = cloudslot::choosePlatform(slot, QStringLiteral("Tarvelin"), 1700000000123);
    EXPECT_EQ(tarvelin.platformConnect, QStringLiteral("Tarvelin"));
    EXPECT_EQ(tarvelin.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tarvelin.port, 1883);
    EXPECT_EQ(tarvelin.clientId, QStringLiteral("tarvelin_1700000000123"));
    EXPECT_TRUE(tarvelin.username.isEmpty() && tarvelin.password.isEmpty());
    EXPECT_FALSE(tarvelin.sslEnabled);
    EXPECT_TRUE(tarvelin.enabled);
    EXPECT_EQ(tarvelin.qos, 2);
    EXPECT_TRUE(cloudslot::showsGatewayChoice(tarvelin, true));
    EXPECT_FALSE(cloudslot::showsGatewayChoice(tarvelin, false)) << "basic mode shows the fields";
    EXPECT_FALSE(cloudslot::oldPlatformChosen(tarvelin));

    const CloudConnectionConfig old = cloudslot::chooseGateway(tarvelin, CloudGateway::oldPlatform());
    EXPECT_TRUE(cloudslot::oldPlatformChosen(old));
    // The slot's first host, broker.local, and its port 8883 do not come back. The variable named
    // std does not break std::nullopt below, because lookup of a name before :: ignores variables.
    const CloudConnectionConfig std = cloudslot::choosePlatform(old, QStringLiteral("StdMqtt"), 0);
    EXPECT_EQ(std.host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(std.port, 1885);

    CloudConnectionConfig other;
    other.platformConnect = QStringLiteral("Azure");
    // A platform the editor does not list has no index, and it offers no gateway choice even in
    // advanced mode.
    EXPECT_EQ(cloudslot::platformIndex(other), std::nullopt);
    EXPECT_FALSE(cloudslot::showsGatewayChoice(other, true));
    EXPECT_EQ(cloudslot::platformIndex(std), 0);
}

// ---- firmware ---------------------------------------------------------------------------

TEST(OtaRulesTest, StatesProgressAndRestartReplies)
{
    // Non-empty text that is not a known state gives 100, as UPDATED and FAILED do, so 100 does
    // not prove success. Empty text gives 0.
    const std::pair<const char*, int> states[]
        = {{"QUEUED", 10}, {"INITIATED", 20}, {"DOWNLOADING", 30}, {"DOWNLOADED", 40}, {"VERIFIED", 50},
            {"UPDATING", 60}, {"UPDATED", 100}, {"FAILED", 100}, {"updated", 100}, {"SOMETHING", 100}, {"", 0}};
    for (const auto& [state, percent] : states) {
        EXPECT_EQ(ota::statePercent(QString::fromLatin1(state)), percent) << state;
    }
    // Shows that the 100 for lower-case "updated" above came from the unknown case, not from a
    // match.
    EXPECT_EQ(ota::firmwareState(QStringLiteral("updated")), ota::FirmwareState::none) << "exact upper case";
    // Whole numbers are limited to 0 to 100; text that is not a whole number, such as 37.5, gives
    // 0 and is not rounded.
    const std::pair<std::optional<QString>, int> progress[] = {{QStringLiteral("150"), 100}, {QStringLiteral("-5"), 0},
        {QStringLiteral("37.5"), 0}, {QStringLiteral("42"), 42}, {std::nullopt, 0}};
    for (const auto& [value, expected] : progress) {
        EXPECT_EQ(ota::downloadProgress(value), expected);
    }
    // Codes 0 and 200 both mean accepted, as a number or as a string.
    for (const char* good : {R"({"code": 0})", R"({"code": 200})", R"({"code": "200"})", R"({"code": "0"})"}) {
        EXPECT_TRUE(ota::restartAccepted(J(good))) << good;
    }
    // Includes replies that are not objects; these must be refused without throwing on the lookup
    // of code.
    for (const char* bad : {R"({"code": 500})", R"({"code": "x"})", R"({})", R"([1])", "null"}) {
        EXPECT_FALSE(ota::restartAccepted(J(bad))) << bad;
    }
    EXPECT_EQ(ota::restartMessage(J(R"({"code": "200", "msg": ""})")), std::nullopt);
    EXPECT_EQ(ota::restartMessage(J(R"({"code": 0, "msg": "rebooting"})")), QStringLiteral("rebooting"));

    // Three packages that differ in their id alone: one usable, one of spaces, one unset. The last
    // two are dropped, since an option without an id could not be named in a request.
    brenmor_client::OtaPackageInfo good;
    good.id = brenmor_client::OtaPackageId(QStringLiteral(" f1 "));
    good.title = QStringLiteral(" M4R firmware ");
    good.version = QStringLiteral("1.2.0 ");
    brenmor_client::OtaPackageInfo blank = good;
    blank.id = brenmor_client::OtaPackageId(QStringLiteral("  "));
    brenmor_client::OtaPackageInfo none = good;
    none.id.reset();
    const QList<ota::FirmwareOption> options = ota::firmwareOptions({good, blank, none});
    // An ASSERT, because options[0] below would be out of range on an empty list.
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0].id, QStringLiteral("f1"));
    EXPECT_EQ(options[0].label(), QStringLiteral("M4R firmware 1.2.0"));
}

TEST(OtaRulesTest, ADowngradeIsAnOlderVersionByItsNumbers)
{
    // Versions are compared part by part as numbers, after dropping spaces and a leading v or V.
    // 1.4.2-beta against 1.4.3 is decided by 2 < 3. If either side has no readable version the
    // answer is false.
    const struct {
        const char* candidate;
        const char* installed;
        bool downgrade;
    } cases[] = {
        {"2.0.9", "2.0.10", true}, // numbers, not text
        {"2.0.10", "2.0.9", false},
        {"2.0.5", "2.0.5", false}, // the same version again
        {"v1.9", "V2.0", true},
        {"2.0", "2.0.1", true}, // a missing part counts as 0
        {"2.0.0", "2.0", false},
        {"1.4.2-beta", "1.4.3", true},
        {" 3.1 ", "3.0.7", false},
        {"2.0.1", "", false}, // nothing installed known: no claim
        {"nightly", "2.0.1", false},
        {"2.0.1", "unknown", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ota::isDowngrade(QString::fromLatin1(c.candidate), QString::fromLatin1(c.installed)), c.downgrade)
            << c.candidate << " over " << c.installed;
    }
}

// Builds an update holding one fw_state sample at the given time. Without progress its key is
// absent altogether, which differs from an empty value.
brenmor_client::SubscriptionUpdate stateUpdate(const char* state, std::int64_t ts, const char* progress = nullptr)
{
    brenmor_client::SubscriptionUpdate update;
    update.data[QStringLiteral("fw_state")] = {{ts, QString::fromLatin1(state)}};
    if (progress) {
        update.data[QStringLiteral("fwDownloadProgress")] = {{ts, QString::fromLatin1(progress)}};
    }
    return update;
}

TEST(OtaRulesTest, TheTrackerFollowsStatesAndAsksToRestartOncePerUpdate)
{
    // The time given here is the cut-off: an UPDATED stamped 900 still sets the state and the
    // percentage but may not ask for a restart.
    ota::StatusTracker tracker(1000);
    EXPECT_FALSE(tracker.apply(stateUpdate("UPDATED", 900)).restartPrompt) << "older than the page";
    EXPECT_EQ(tracker.percent(), 100);
    EXPECT_TRUE(tracker.apply(stateUpdate("DOWNLOADING", 1100, "37")).changed);
    EXPECT_EQ(tracker.state(), QStringLiteral("DOWNLOADING"));
    // Progress and percent are separate: 37 is the reported download progress, 30 the fixed value
    // for DOWNLOADING.
    EXPECT_EQ(tracker.progress(), 37);
    EXPECT_EQ(tracker.percent(), 30);
    // A newer timestamp with the same values is no change.
    EXPECT_FALSE(tracker.apply(stateUpdate("DOWNLOADING", 1150, "37")).changed);

    // Counts as a change because the percentage falls from 30 to 0, although the state text stays.
    const ota::StatusTracker::Outcome empty = tracker.apply(stateUpdate("", 1200));
    EXPECT_TRUE(empty.changed);
    EXPECT_EQ(tracker.state(), QStringLiteral("DOWNLOADING")) << "an empty state leaves the shown one";
    EXPECT_EQ(tracker.percent(), 0);

    // The prompt is tied to the timestamp: 2000 asks once, its repeat does not, and 3000 asks
    // again though the state is UPDATED throughout.
    EXPECT_TRUE(tracker.apply(stateUpdate("UPDATED", 2000)).restartPrompt);
    EXPECT_FALSE(tracker.apply(stateUpdate("UPDATED", 2000)).restartPrompt) << "the same update asks once";
    EXPECT_TRUE(tracker.apply(stateUpdate("UPDATED", 3000)).restartPrompt);

    // An update with an error and no data: the code serves as the text until a message is set, and
    // the shown state is not changed.
    brenmor_client::SubscriptionUpdate error;
    error.errorCode = 3;
    const ota::StatusTracker::Outcome failed = tracker.apply(error);
    EXPECT_EQ(failed.error, QStringLiteral("3"));
    EXPECT_FALSE(failed.changed);
    error.errorMsg = QStringLiteral("denied");
    EXPECT_EQ(tracker.apply(error).error, QStringLiteral("denied"));
}

} // namespace
