#pragma once

#include <string>
#include <vector>

// A goal compares one of our benchmarks with a reference benchmark of the same
// program. After the run one line per goal is printed:
//
//   bench NAME ours=VALUE UNIT reference=VALUE UNIT ratio=R goal=G
//
// where ratio = ours / reference (times per item, lower is better) and G states
// the goal ("<=0.5" means ours should take at most half the reference's time).
struct BenchGoal {
    std::string name;
    std::string ours; // benchmark name of our implementation
    std::string reference; // benchmark name of the reference
    std::string goal; // text of the goal, e.g. "<=1.0"
};

// Prints a bench line from two measured values.
void printBenchLine(const std::string& name, double ours, const std::string& oursUnit, double reference,
    const std::string& referenceUnit, const std::string& goal);

// Runs the registered Google benchmarks and prints one bench line per goal.
int runBenchmarksWithGoals(int argc, char** argv, const std::vector<BenchGoal>& goals);
