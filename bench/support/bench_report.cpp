#include "support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const double perIteration = run.GetAdjustedRealTime();
            results[run.benchmark_name()] = {perIteration, benchmark::GetTimeUnitString(run.time_unit)};
        }
    }

    struct Result {
        double time;
        std::string unit;
    };
    std::map<std::string, Result> results;
};

} // namespace

void printBenchLine(const std::string& name, double ours, const std::string& oursUnit, double reference,
    const std::string& referenceUnit, const std::string& goal)
{
    const double ratio = reference > 0 ? ours / reference : 0.0;
    std::printf("bench %s ours=%.6g %s reference=%.6g %s ratio=%.3f goal=%s\n", name.c_str(), ours, oursUnit.c_str(),
        reference, referenceUnit.c_str(), ratio, goal.c_str());
    std::fflush(stdout);
}

int runBenchmarksWithGoals(int argc, char** argv, const std::vector<BenchGoal>& goals)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const BenchGoal& goal : goals) {
        auto ours = reporter.results.find(goal.ours);
        auto reference = reporter.results.find(goal.reference);
        if (ours == reporter.results.end() || reference == reporter.results.end()) {
            continue;
        }
        printBenchLine(
            goal.name, ours->second.time, ours->second.unit, reference->second.time, reference->second.unit, goal.goal);
    }
    return 0;
}
