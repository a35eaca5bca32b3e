// A device's record source alone, on 127.0.0.1, for benchmarks and manual runs:
//
//   record-source [--port N] [--seed N] [--targets T1,T2] [--count N]
//                 [--first-ts MS] [--interval-ms MS] [--delay-ms MS]
//                 [--drop-after-pages N] [--drop-times N]
//
// Prints "record-source listening on 127.0.0.1:<port>" once it listens.
#include "record_source_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// The record counts go into the source before it is moved into the server, and the server must be
// listening before app.exec() starts, because requests are handled only while that loop runs. The
// process returns 1 when the port cannot be opened.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port("port", "Port on 127.0.0.1 (0: any).", "n", "0");
    const QCommandLineOption seed("seed", "Seed of the generated records.", "n", "1");
    const QCommandLineOption targets("targets", "Comma-separated target ids.", "ids", "T1,T2,T3,T4");
    const QCommandLineOption count("count", "Records per target.", "n", "1000");
    const QCommandLineOption firstTs("first-ts", "Time of the first record (ms).", "ms", "1704067200000");
    const QCommandLineOption interval("interval-ms", "Time between records (ms).", "ms", "1000");
    const QCommandLineOption delay("delay-ms", "Delay of every reply (ms).", "ms", "0");
    const QCommandLineOption dropAfter("drop-after-pages", "Cut connections after N record pages.", "n", "-1");
    const QCommandLineOption dropTimes("drop-times", "How many requests to cut (-1: all).", "n", "-1");
    parser.addOptions({port, seed, targets, count, firstTs, interval, delay, dropAfter, dropTimes});
    // Handles --help and unknown options itself by printing a text and ending the process, so the
    // code below sees only options that parsed.
    parser.process(app);

    RecordSource::Options options;
    options.seed = parser.value(seed).toULongLong();
    options.firstTs = parser.value(firstTs).toLongLong();
    options.intervalMs = parser.value(interval).toLongLong();
    RecordSource source(options);
    // Empty parts are skipped, so "T1,,T2" gives two targets. Ids are not trimmed: "T1, T2"
    // creates a target whose id starts with a blank. All targets get the same count.
    for (const QString& id : parser.value(targets).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        source.setRecordCount(id.toStdString(), parser.value(count).toLongLong());
    }
    RecordSourceServer server(std::move(source));
    server.setDelay(std::chrono::milliseconds(parser.value(delay).toInt()));
    // With the defaults of -1 and -1 the page threshold is negative, which turns cutting off.
    server.setDropAfterPages(parser.value(dropAfter).toInt(), parser.value(dropTimes).toInt());
    const quint16 listening = server.listen(static_cast<quint16>(parser.value(port).toUInt()));
    if (listening == 0) {
        std::fprintf(stderr, "record-source: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    std::printf("record-source listening on 127.0.0.1:%u\n", static_cast<unsigned>(listening));
    // Output to a pipe is buffered, so without the flush a script waiting for this line might not
    // see it while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
