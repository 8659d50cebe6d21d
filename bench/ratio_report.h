// Each goal compares one benchmark with its baseline from the same run and
// prints "NAME ratio X.XX goal Y". Timings are never pass or fail.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// How a benchmark's time is compared: per iteration, or per byte of input
// (the benchmark sets the counter "bytes").
enum class Unit { Iteration, Byte };

struct Goal {
    std::string name;
    std::string subject;
    std::string baseline;
    double goal;
    Unit unit = Unit::Iteration;
};

void addGoal(Goal goal);
const std::vector<Goal>& goals();

// Keeps the median (or the only) real time of every benchmark it reports.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Seconds per iteration, or per byte; negative when the benchmark did not
    // run or failed.
    double timeOf(const std::string& name, Unit unit) const;
    std::string errorOf(const std::string& name) const;

private:
    struct Result {
        double seconds = -1.0;
        double bytes = 0.0;
        bool fromMedian = false;
        std::string error;
    };
    std::map<std::string, Result> results;
};

// One line per goal; "ratio n/a" with the reason when a side is missing.
std::vector<std::string> goalLines(const RecordingReporter& reporter);

// A figure that has no floor to be compared with, such as a longest wait:
// printed as "NAME X UNIT goal Y UNIT" after the goal lines, never judged.
void addMeasurement(const std::string& name, double value, const std::string& unit, double goal);
const std::vector<std::string>& measurementLines();

} // namespace bench
