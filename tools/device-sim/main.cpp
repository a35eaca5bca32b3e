// The simulated device as a program, for scripts/run.sh, benchmarks and manual runs:
//
//   device-sim [--port N] [--model M4R] [--device-id ID] [--name TEXT] [--status 0..4]
//              [--seed N] [--records N] [--recent-records] [--targets N] [--push-interval-ms MS]
//              [--environment-interval-ms MS]
//              [--clock-drift-ms MS] [--no-dnssd] [--announce ID,MODEL,NAME,PORT ...] [--log]
//              [--reply-720 200|0|500|numeric]
//              faults: [--delay-ms MS] [--no-answer] [--http-status N] [--error-key msg|message|error]
//                      [--error-text TEXT] [--refusal-code CODE] [--numeric-code]
//                      [--reported-device-id ID] [--malformed-frames] [--binary-frames]
//                      [--only-methods a,b] [--drop-socket-every-ms MS] [--refuse-ms MS]
//                      [--dnssd-empty-device-id] [--dnssd-odd-txt] [--flat-schedule-replies]
//                      [--wake-refused]
//              (the fault flags are the rows of kSimFaultSwitches, sim_faults.h)
//
// Prints "device-sim listening on 127.0.0.1:<port>" once it listens.
#include "device_simulator.h"
#include "sim_faults.h"

#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

// `count` targets "T01", "T02", ... made after the model's own.
Json numberedTargets(const Json& own, int count)
{
    // Stays empty when the model has no targets of its own or `count` is zero or negative. The
    // loop's test of own.empty() also keeps the modulo below from dividing by zero.
    Json targets = Json::array();
    for (int i = 0; i < count && !own.empty(); ++i) {
        // The model's targets serve as templates in turn, and a copy keeps all their fields but
        // the id and name: with two own targets and a count of 5, the templates are 0, 1, 0, 1, 0.
        Json t = own[static_cast<std::size_t>(i) % own.size()];
        // Pads to at least two digits and does not cut longer numbers: i = 0 gives "T01", i = 11
        // gives "T12", i = 99 gives "T100".
        const QString id = QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        t["targetId"] = id.toStdString();
        t["name"] = "Target " + std::to_string(i + 1);
        targets.push_back(std::move(t));
    }
    return targets;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("device-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated measuring device on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port("port", "Port on 127.0.0.1 (0: any).", "n", "0");
    const QCommandLineOption model("model", "Model code.", "code", "M4R");
    const QCommandLineOption deviceId("device-id", "Device id.", "id", "WYSIM0000001");
    const QCommandLineOption name("name", "Device name.", "text", "Simulated device");
    const QCommandLineOption status("status", "Run state at start (0..4).", "s", "1");
    const QCommandLineOption seed("seed", "Seed of the generated values and records.", "n", "1");
    const QCommandLineOption records("records", "Stored displacement records per target.", "n", "3600");
    const QCommandLineOption recentRecords("recent-records", "The stored records end now (else on 2024-01-01).");
    // Has no default value; isSet() tells below whether to replace the model's own targets.
    const QCommandLineOption targetCount("targets", "Number of targets (default: two per camera).", "n");
    const QCommandLineOption pushInterval("push-interval-ms", "Displacement frame interval.", "ms", "1000");
    const QCommandLineOption envInterval("environment-interval-ms", "Environment frame interval.", "ms", "10000");
    const QCommandLineOption drift("clock-drift-ms", "Device clock ahead of the computer's.", "ms", "0");
    const QCommandLineOption noDnsSd("no-dnssd", "Do not answer DNS-SD questions.");
    const QCommandLineOption announce("announce",
        "Also announce over DNS-SD another simulated device on loopback (repeatable).", "id,model,name,port");
    const QCommandLineOption log("log", "Print one line per request (secrets masked).");
    const QCommandLineOption largePictures(
        "large-pictures", "Pictures of the camera's full size with the targets drawn (else a 640x480 stock one).");
    const QCommandLineOption reply720("reply-720",
        "Answer of \"wyCalculateRefTargets720View\": 200, 0, 500 (refused, \"busy\") or numeric (code 200 as a "
        "number).",
        "mode", "200");
    // process() ends the program on an option it does not know, so a new option must be added to
    // this list as well as declared above.
    parser.addOptions({port, model, deviceId, name, status, seed, records, recentRecords, targetCount, pushInterval,
        envInterval, drift, noDnsSd, announce, log, largePictures, reply720});
    // Holds one option per row of the fault table, in table order. The loop after process() uses
    // the same index for both, so nothing may be inserted or sorted here.
    QList<QCommandLineOption> faultOptions;
    for (const devicesim::SimFaultSwitch& fault : devicesim::kSimFaultSwitches) {
        // A row with a null valueName becomes a plain switch; any other row takes a value and
        // brings its default.
        faultOptions << (fault.valueName
                ? QCommandLineOption(fault.flag, fault.help, fault.valueName, fault.defaultValue)
                : QCommandLineOption(fault.flag, fault.help));
    }
    parser.addOptions(faultOptions);
    parser.process(app);

    devicesim::SimFaultSettings faults;
    for (qsizetype i = 0; i < faultOptions.size(); ++i) {
        // isSet() is true just for options typed on the command line, so a default from the table
        // does not switch a fault on by itself.
        if (parser.isSet(faultOptions[i])) {
            devicesim::kSimFaultSwitches[i].apply(faults, parser.value(faultOptions[i]));
        }
    }

    devicesim::DeviceSimOptions options;
    options.deviceId = parser.value(deviceId);
    options.model = parser.value(model);
    options.deviceName = parser.value(name);
    options.status = parser.value(status);
    options.seed = parser.value(seed).toULongLong();
    options.recordsPerTarget = parser.value(records).toLongLong();
    if (parser.isSet(recentRecords)) {
        // Counts back one second per record: 3600 records start 3,600,000 ms, one hour, before
        // now. recordsPerTarget must already be set at this point.
        options.recordsFirstTs = QDateTime::currentMSecsSinceEpoch() - options.recordsPerTarget * 1000;
    }
    // These switches travel inside the options because the simulator takes them when it is
    // constructed; faults.faults, refuseFirst and dropPushEvery are applied once it exists.
    options.flatScheduleReplies = faults.flatScheduleReplies;
    options.wakeRefused = faults.wakeRefused;
    options.reply720 = parser.value(reply720);
    options.pushInterval = std::chrono::milliseconds(parser.value(pushInterval).toInt());
    options.environmentInterval = std::chrono::milliseconds(parser.value(envInterval).toInt());
    options.dnsSd = !parser.isSet(noDnsSd);
    options.dnsSdEmptyDeviceId = faults.dnsSdEmptyDeviceId;
    options.dnsSdOddTxtLines = faults.dnsSdOddTxtLines;
    for (const QString& other : parser.values(announce)) {
        const QStringList parts = other.split(QLatin1Char(','));
        bool portOk = false;
        // The fourth field is read just when there are exactly four. Otherwise portOk stays false
        // and the entry is refused, which also happens to a name that contains a comma.
        const uint otherPort = parts.size() == 4 ? parts[3].toUInt(&portOk) : 0;
        // The upper bound makes the cast to quint16 below lossless: 65535 passes, 70000 is
        // refused. Model and name may be empty, the id may not.
        if (!portOk || otherPort == 0 || otherPort > 65535 || parts[0].isEmpty()) {
            std::fprintf(stderr, "device-sim: --announce needs id,model,name,port, not %s\n", qPrintable(other));
            // Exit code 2 stands for a bad --announce value, found before anything listens; a port
            // that cannot be opened ends with 1.
            return 2;
        }
        DnsSdResponderDevice entry;
        entry.deviceId = parts[0];
        entry.model = parts[1];
        entry.name = parts[2];
        entry.port = static_cast<quint16>(otherPort);
        options.dnsSdAlso.append(entry);
    }
    devicesim::DeviceSimulator sim(options);
    sim.device().setClockDriftMs(parser.value(drift).toLongLong());
    if (parser.isSet(targetCount)) {
        // The device must exist first, as its model supplies the templates. "--targets 0" leaves
        // it with an empty list, and setTargets() brings the record counts in line with the new
        // one.
        sim.device().setTargets(numberedTargets(sim.device().targets(), parser.value(targetCount).toInt()));
    }
    sim.setFaults(faults.faults);
    sim.device().setLargePictures(parser.isSet(largePictures));

    // Starts after the drift, targets and faults are set, so the first request already meets them.
    // The result is the port in use, or 0 on failure.
    const quint16 listening = sim.start(static_cast<quint16>(parser.value(port).toUInt()));
    if (listening == 0) {
        std::fprintf(stderr, "device-sim: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    if (faults.refuseFirst.count() > 0) {
        sim.setRefuseConnections(true);
        // The delay begins to run down here, but the callback needs the event loop of app.exec()
        // to fire. With `sim` as context, it is dropped if the simulator is gone by then.
        QTimer::singleShot(faults.refuseFirst, &sim, [&sim] { sim.setRefuseConnections(false); });
    }
    if (faults.dropPushEvery.count() > 0) {
        // Owned by the simulator as its parent, so it needs no delete. A QTimer repeats unless
        // told otherwise, so the connections are dropped once per interval.
        auto* timer = new QTimer(&sim);
        QObject::connect(timer, &QTimer::timeout, &sim, &devicesim::DeviceSimulator::dropPushConnections);
        timer->start(faults.dropPushEvery);
    }
    if (parser.isSet(log)) {
        QObject::connect(&sim, &devicesim::DeviceSimulator::requestReceived, &sim,
            [&sim](const QString& method, const QString& path, const QString&) {
                // Takes the body from the newest stored request, so the simulator has to store a
                // request before it emits requestReceived.
                const devicesim::DeviceSimRequest& r = sim.requests().constLast();
                // A request without JSON prints an empty body instead of "null". Masking must come
                // before dump(), since it works on the JSON values and not on the text.
                const QString body = r.json.is_null() ? QString() : QString::fromStdString(maskSecrets(r.json).dump());
                std::printf("%s %s %s\n", qPrintable(method), qPrintable(path), qPrintable(body));
                // Output to a pipe or file is buffered in blocks; without the flush a script would
                // see the lines late.
                std::fflush(stdout);
            });
    }
    // Prints the port really opened, not the one asked for, so with "--port 0" a script can read
    // the chosen port from this line.
    std::printf("device-sim listening on 127.0.0.1:%u (id %s, model %s)\n", static_cast<unsigned>(listening),
        qPrintable(sim.device().deviceId()), qPrintable(sim.device().model()));
    std::fflush(stdout);
    return app.exec();
}
