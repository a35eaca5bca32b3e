#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

// Every goal compares our measure with a reference measure taken in the same run.
// Both are taken in rounds, interleaved (ours, reference, ours, reference ...), so
// that load from other work on the machine that comes and goes hits both sides. One
// line per goal is printed:
//
//   bench NAME ours=VALUE UNIT reference=VALUE UNIT ratio=R spread=LOW..HIGH goal=G
//
// where VALUE is the median of the rounds, R the median of the rounds' ratios
// ours / reference, LOW..HIGH the smallest and largest of them, and G the goal
// ("<=0.5": ours takes at most half the reference's time; "none": printed only).

// The fewest rounds a goal is measured in.
inline constexpr int kMinRounds = 5;

// The measures of one goal, one pair per round.
struct RatioSamples {
    std::vector<double> ours;
    std::vector<double> reference;

    void add(double oursValue, double referenceValue)
    {
        ours.push_back(oursValue);
        reference.push_back(referenceValue);
    }
};

struct RatioSummary {
    double ours = 0;
    double reference = 0;
    double ratio = 0;
    double low = 0;
    double high = 0;
};

// Medians and spread of the rounds (all zero without rounds).
RatioSummary summarise(const RatioSamples& samples);

double median(std::vector<double> values);

// Runs `rounds` rounds of ours then the reference; each function returns its measure.
RatioSamples interleave(int rounds, const std::function<double()>& ours, const std::function<double()>& reference);

// Prints the bench line of a goal.
void printBenchLine(const std::string& name, const RatioSamples& samples, const std::string& oursUnit,
    const std::string& referenceUnit, const std::string& goal);

// Prints the bench line of a goal whose reference is a fixed budget: each round of
// `ours` is compared with `budget`.
void printBudgetLine(const std::string& name, const std::vector<double>& ours, const std::string& unit, double budget,
    const std::string& goal);

// A goal between two functions run by Google Benchmark: each round registers ours and
// then the reference as benchmarks of their own ("NAME/ours/round:N"), so that the
// library runs them interleaved; each round's time per iteration is one measure.
struct BenchGoal {
    std::string name;
    void (*ours)(benchmark::State&);
    void (*reference)(benchmark::State&);
    std::string goal; // e.g. "<=1.0"
};

// Registers the goals' rounds, runs them and prints one bench line per goal.
int runBenchmarksWithGoals(int argc, char** argv, const std::vector<BenchGoal>& goals, int rounds = kMinRounds);

// Runs the body of a benchmark program and returns its exit code. An error the body
// throws is printed under `name` and gives exit code 2, once the body's locals (its
// temporary folders, its child processes) are gone: an exception that leaves main
// unwinds nothing, and would leave them behind.
int runBenchmarkMain(const char* name, const std::function<int()>& body);
