// The simulated platform as a program:
//   platform-sim --port N [--fixture file.json] [--print-tokens] [--forward-rpc device=url ...]
//                [--refuse-attribute-writes]
//                [--sso-outcome code|error|empty-error-description|wrong-state|no-code]
//                [--inbox-messages N] [--workorders N] [--project-alarms N] [--alarm-demo] [--project-seed] [--delay-ms
//                N]
//                [--relation-info-as-text]
//                [--ota-packages profile=N] [--firmware-pace-ms MS] [--firmware-fails]
#include "platform_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>

// Options are checked and the simulator is filled completely before it listens, so a client can't
// meet a half-seeded platform. Exit code 2 stands for a bad option value or fixture, 1 for a port
// that can't be opened; otherwise the result of the event loop is returned.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("platform-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated cloud platform on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fixtureOption(
        QStringLiteral("fixture"), QStringLiteral("JSON fixture to load."), QStringLiteral("file"));
    // Without a value name this is a plain flag, read with isSet() further down.
    const QCommandLineOption tokenOption(
        QStringLiteral("print-tokens"), QStringLiteral("Print a token pair for the fixture's first user."));
    // Can be given several times, once for each device; values() returns them all.
    const QCommandLineOption forwardOption(QStringLiteral("forward-rpc"),
        QStringLiteral("Pass the two-way RPC of a device (entity id or name) to a simulated device at URL."),
        QStringLiteral("device=url"));
    const QCommandLineOption ssoOption(QStringLiteral("sso-outcome"),
        QStringLiteral("What the identity provider's sign-in redirects with: code, error, "
                       "empty-error-description, wrong-state or no-code."),
        QStringLiteral("outcome"), QStringLiteral("code"));
    // The default isn't only for the help text. The count is parsed even when the option is
    // absent, and an empty string would fail that check and stop every plain start.
    const QCommandLineOption inboxOption(QStringLiteral("inbox-messages"),
        QStringLiteral("Add N generated inbox messages (levels p0 to p2, read and unread)."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption workordersOption(QStringLiteral("workorders"),
        QStringLiteral("Add N generated work orders of every status and type, with events and attachments."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption alarmsOption(QStringLiteral("project-alarms"),
        QStringLiteral("Add N generated alarms of every status and severity on the first project's first point."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({portOption, fixtureOption, tokenOption, forwardOption, ssoOption, inboxOption, workordersOption,
        alarmsOption});
    const QCommandLineOption refuseWritesOption(
        QStringLiteral("refuse-attribute-writes"), QStringLiteral("Answer every attribute write with 400."));
    parser.addOption(refuseWritesOption);
    const QCommandLineOption otaOption(QStringLiteral("ota-packages"),
        QStringLiteral("Add N generated firmware packages to a device profile (its id)."), QStringLiteral("profile=N"));
    const QCommandLineOption paceOption(QStringLiteral("firmware-pace-ms"),
        QStringLiteral("Time between the steps of a firmware roll-out."), QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption firmwareFailsOption(
        QStringLiteral("firmware-fails"), QStringLiteral("Firmware roll-outs end FAILED after the download."));
    parser.addOptions({otaOption, paceOption, firmwareFailsOption});
    const QCommandLineOption projectSeedOption(QStringLiteral("project-seed"),
        QStringLiteral("Add the demo projects (floor plans, marked devices and points, alarms) to the fixture."));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
        QStringLiteral("Answer every request this many milliseconds late."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption relationTextOption(QStringLiteral("relation-info-as-text"),
        QStringLiteral("Send the additional information of relations as JSON text."));
    const QCommandLineOption alarmDemoOption(QStringLiteral("alarm-demo"),
        QStringLiteral("Add the alarm pages' awkward cases: an alarm whose acknowledgement fails, contacts with an "
                       "unknown severity, a contact read that fails once (see PlatformSim::seedAlarmDemo)."));
    parser.addOptions({projectSeedOption, delayOption, relationTextOption, alarmDemoOption});
    // Ends the program by itself on --help or an unknown option, so every option has to be
    // registered above this line.
    parser.process(app);

    platformsim::PlatformSim sim;
    // The ":/" path is a resource built into the program, so a start without --fixture needs no
    // file on disk.
    QString fixturePath = parser.value(fixtureOption);
    if (fixturePath.isEmpty()) {
        fixturePath = QStringLiteral(":/platform-sim/demo.json");
    }
    QFile file(fixturePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "platform-sim: cannot read %s\n", qPrintable(fixturePath));
        return 2;
    }
    // Covers both text that isn't JSON and JSON that the store refuses; either way the message
    // names the fixture.
    try {
        sim.loadFixture(parseJson(file.readAll()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platform-sim: bad fixture %s: %s\n", qPrintable(fixturePath), e.what());
        return 2;
    }

    // Runs after loadFixture(), so the demo projects are added to whichever fixture was chosen.
    if (parser.isSet(projectSeedOption)) {
        QFile seed(QStringLiteral(":/platform-sim/projects.json"));
        if (!seed.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "platform-sim: the project seed is missing\n");
            return 2;
        }
        sim.mergeFixture(parseJson(seed.readAll()));
    }
    // toInt() gives 0 for text such as "5s", so only the flag tells a bad value from a real 0. The
    // upper limit is one minute.
    bool delayOk = false;
    const int delayMs = parser.value(delayOption).toInt(&delayOk);
    if (!delayOk || delayMs < 0 || delayMs > 60000) {
        std::fprintf(stderr, "platform-sim: --delay-ms needs 0 to 60000\n");
        return 2;
    }
    sim.setRequestDelay(delayMs);
    sim.setRelationInfoAsText(parser.isSet(relationTextOption));

    // Splits at the first "=", so the URL may hold more of them: "dev=url?a=b" gives "dev" and
    // "url?a=b". An index of -1 means there is no "=", and 0 means the device is empty; both are
    // refused.
    for (const QString& forward : parser.values(forwardOption)) {
        const qsizetype eq = forward.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "platform-sim: --forward-rpc needs device=url, not %s\n", qPrintable(forward));
            return 2;
        }
        sim.setRpcForward(forward.left(eq), forward.mid(eq + 1));
    }

    sim.setRefuseAttributeWrites(parser.isSet(refuseWritesOption));
    // The default "code" passes through the same lookup as a value from the command line; a name
    // it doesn't know comes back empty.
    const auto outcome = platformsim::PlatformSim::ssoOutcomeFromName(parser.value(ssoOption));
    if (!outcome) {
        std::fprintf(stderr, "platform-sim: unknown --sso-outcome %s\n", qPrintable(parser.value(ssoOption)));
        return 2;
    }
    sim.setSsoOutcome(*outcome);
    // Shared by the number checks below. Each toInt() call sets it again, so it has to be tested
    // right after the call it belongs to.
    bool countOk = false;
    const int inboxCount = parser.value(inboxOption).toInt(&countOk);
    if (!countOk || inboxCount < 0 || inboxCount > 10000) {
        std::fprintf(stderr, "platform-sim: --inbox-messages needs a count of 0 to 10000\n");
        return 2;
    }
    sim.seedInbox(inboxCount, QDateTime::currentMSecsSinceEpoch());
    const int workorderCount = parser.value(workordersOption).toInt(&countOk);
    if (!countOk || workorderCount < 0 || workorderCount > 100000) {
        std::fprintf(stderr, "platform-sim: --workorders needs a count of 0 to 100000\n");
        return 2;
    }
    // Only done when work orders are wanted, so a run without them gets no extra users. The users
    // go in ahead of the orders.
    if (workorderCount > 0) {
        sim.seedWorkorderUsers();
    }
    sim.seedWorkorders(workorderCount, QDateTime::currentMSecsSinceEpoch());
    if (workorderCount > 0) {
        // One work order with every kind of reference, event and attachment.
        sim.seedWorkorderDetail();
    }
    // The alarms go to a fixed point id, whatever --fixture names. All of them are stamped
    // relative to the time of this start.
    const int alarmCount = parser.value(alarmsOption).toInt(&countOk);
    if (!countOk || alarmCount < 0 || alarmCount > 10000) {
        std::fprintf(stderr, "platform-sim: --project-alarms needs a count of 0 to 10000\n");
        return 2;
    }
    // The demo fixture's first monitoring point, which its first project contains.
    sim.seedAlarms(QStringLiteral("ASSET"), QStringLiteral("a2000000-0000-4000-8000-000000000001"), alarmCount,
        QDateTime::currentMSecsSinceEpoch());
    if (parser.isSet(alarmDemoOption)) {
        sim.seedAlarmDemo(QDateTime::currentMSecsSinceEpoch());
    }
    // Each use of the option seeds one profile. Without a "=" no number is parsed and `countOk`
    // still holds the result of an earlier option, which is why the test below looks at `eq`
    // first. "=5" is refused for its empty profile and "p=" for its empty count.
    for (const QString& ota : parser.values(otaOption)) {
        const qsizetype eq = ota.indexOf(QLatin1Char('='));
        const int count = eq > 0 ? ota.mid(eq + 1).toInt(&countOk) : 0;
        if (eq <= 0 || !countOk || count < 0 || count > 1000) {
            std::fprintf(
                stderr, "platform-sim: --ota-packages needs profile=N (N 0 to 1000), not %s\n", qPrintable(ota));
            return 2;
        }
        sim.seedOtaPackages(ota.left(eq), count);
    }
    // Has no upper limit, and 0 is accepted.
    const int pace = parser.value(paceOption).toInt(&countOk);
    if (!countOk || pace < 0) {
        std::fprintf(stderr, "platform-sim: --firmware-pace-ms needs a number of milliseconds\n");
        return 2;
    }
    sim.setFirmwarePace(std::chrono::milliseconds(pace));
    sim.setFirmwareFails(parser.isSet(firmwareFailsOption));

    // The range check must come before the cast: 65536 would wrap to 0 as a quint16, and the
    // simulator would then listen on any free port instead of reporting the mistake. Negative
    // numbers already fail in toUInt().
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535 || !sim.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "platform-sim: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    // Comes after a successful listen, because with --port 0 the system has picked the port only
    // by then. A calling script can read the address from this line.
    std::printf("platform-sim listening on %s\n", qPrintable(sim.baseUrl()));
    if (parser.isSet(tokenOption)) {
        const auto pair = sim.signIn();
        std::printf("token %s\nrefreshToken %s\n", qPrintable(pair.token), qPrintable(pair.refreshToken));
    }
    // Output to a pipe is buffered in blocks and exec() blocks until the program quits, so without
    // the flush a parent process waiting for these lines would see nothing.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
