// Number text is written for every value of a CSV export and every telemetry value;
// the shortest round-trip form must cost no more than printf's fixed 17 digits.
#include "core/number_text.h"
#include "support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

const std::vector<double>& samples()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> dist(-500.0, 500.0);
        std::vector<double> v(4096);
        for (double& d : v) {
            d = dist(rng);
        }
        return v;
    }();
    return values;
}

void ours_formatNumber(benchmark::State& state)
{
    char buf[kNumberTextCapacity];
    std::size_t i = 0;
    const auto& v = samples();
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatNumberChars(v[i++ & 4095], buf));
        benchmark::ClobberMemory();
    }
}
void reference_snprintf(benchmark::State& state)
{
    char buf[64];
    std::size_t i = 0;
    const auto& v = samples();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.17g", v[i++ & 4095]));
        benchmark::ClobberMemory();
    }
}
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithGoals(argc, argv, {{"number_text", ours_formatNumber, reference_snprintf, "<=1.0"}});
}
