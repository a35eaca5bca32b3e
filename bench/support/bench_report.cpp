/*
 * Turns paired timings of our code and a reference into one printed line per benchmark. The pairs
 * come from two timing functions called in turn, from values set against a fixed budget, or from
 * Google Benchmark runs gathered by a reporter and matched by name. In each case the ratio is
 * taken within a round and the median over the rounds. The goal is printed as text and not
 * compared with the ratio, so it does not affect the exit status.
 */
#include "support/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

namespace {

// Prints the usual console table and also keeps each run's time under its benchmark name, so that
// the pairs can be looked up after the run. A repeated name overwrites the earlier result.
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
            // Skips failed runs and aggregate rows such as means, which are not measurements of a
            // single round.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            results[run.benchmark_name()] = {run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
        }
    }

    struct Result {
        double time;
        std::string unit;
    };
    std::map<std::string, Result> results;
};

// Used both to register a benchmark and to find its result, so the two always agree on the name.
std::string roundName(const std::string& goal, const char* side, int round)
{
    return goal + "/" + side + "/round:" + std::to_string(round);
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    // The vector was passed by value, so sorting leaves the caller's samples in round order. For
    // 1, 2, 4, 10 the middle index is 2 and the result is (2 + 4) / 2 = 3.
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

RatioSummary summarise(const RatioSamples& samples)
{
    RatioSummary summary;
    const std::size_t rounds = std::min(samples.ours.size(), samples.reference.size());
    if (rounds == 0) {
        return summary;
    }
    std::vector<double> ratios;
    ratios.reserve(rounds);
    for (std::size_t i = 0; i < rounds; ++i) {
        // Dividing within a round lets a slow spell of the machine weigh on both sides. A
        // reference of zero gives 0 in place of a division by zero.
        ratios.push_back(samples.reference[i] > 0 ? samples.ours[i] / samples.reference[i] : 0.0);
    }
    summary.ours = median(samples.ours);
    summary.reference = median(samples.reference);
    // This can differ from the quotient of the two medians: ours 1, 2, 9 against 1, 4, 3 gives
    // ratios 1, 0.5, 3 and a median of 1, not 2 / 3.
    summary.ratio = median(ratios);
    summary.low = *std::min_element(ratios.begin(), ratios.end());
    summary.high = *std::max_element(ratios.begin(), ratios.end());
    return summary;
}

RatioSamples interleave(int rounds, const std::function<double()>& ours, const std::function<double()>& reference)
{
    RatioSamples samples;
    for (int i = 0; i < rounds; ++i) {
        const double o = ours();
        const double r = reference();
        samples.add(o, r);
    }
    return samples;
}

void printBenchLine(const std::string& name, const RatioSamples& samples, const std::string& oursUnit,
    const std::string& referenceUnit, const std::string& goal)
{
    const RatioSummary s = summarise(samples);
    std::printf("bench %s ours=%.6g %s reference=%.6g %s ratio=%.3f spread=%.3f..%.3f goal=%s\n", name.c_str(), s.ours,
        oursUnit.c_str(), s.reference, referenceUnit.c_str(), s.ratio, s.low, s.high, goal.c_str());
    std::fflush(stdout);
}

void printBudgetLine(const std::string& name, const std::vector<double>& ours, const std::string& unit, double budget,
    const std::string& goal)
{
    RatioSamples samples;
    for (double value : ours) {
        // The budget stands in as the reference of each round, so the printed ratio is the share
        // of the budget used.
        samples.add(value, budget);
    }
    printBenchLine(name, samples, unit, unit, goal);
}

int runBenchmarksWithGoals(int argc, char** argv, const std::vector<BenchGoal>& goals, int rounds)
{
    // Removes the flags the library knows from argv; whatever is left is reported as an error
    // below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Registration order is run order: round by round, ours then the reference.
    for (int round = 0; round < rounds; ++round) {
        for (const BenchGoal& goal : goals) {
            benchmark::RegisterBenchmark(roundName(goal.name, "ours", round).c_str(), goal.ours);
            benchmark::RegisterBenchmark(roundName(goal.name, "reference", round).c_str(), goal.reference);
        }
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const BenchGoal& goal : goals) {
        RatioSamples samples;
        std::string oursUnit, referenceUnit;
        for (int round = 0; round < rounds; ++round) {
            auto ours = reporter.results.find(roundName(goal.name, "ours", round));
            auto reference = reporter.results.find(roundName(goal.name, "reference", round));
            // A round counts only if both sides have a result, so a failed or filtered-out
            // benchmark drops its pair. A goal left with no pairs prints no line.
            if (ours == reporter.results.end() || reference == reporter.results.end()) {
                continue;
            }
            samples.add(ours->second.time, reference->second.time);
            oursUnit = ours->second.unit;
            referenceUnit = reference->second.unit;
        }
        if (!samples.ours.empty()) {
            printBenchLine(goal.name, samples, oursUnit, referenceUnit, goal.goal);
        }
    }
    return 0;
}

int runBenchmarkMain(const char* name, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: stopped by an error: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an error\n", name);
    }
    return 2;
}
