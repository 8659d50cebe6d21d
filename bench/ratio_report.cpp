/*
 * Gathers benchmark times while the library reports runs and turns them into printable lines
 * afterwards. ReportRuns files each run under its benchmark's name; goalLines later asks timeOf
 * for both sides of a goal and divides them, or prints errorOf's reason. Goals and measurements
 * sit in two lists shared by the whole process, filled by addGoal and addMeasurement. goalLines is
 * useful only after the reporter has received the runs, since before that both sides count as not
 * run.
 */
#include "ratio_report.h"

#include <cstdio>

namespace bench {

namespace {

// The list is built on the first call, so a goal can be added even while other files' globals are
// still being initialised.
std::vector<Goal>& goalList()
{
    static std::vector<Goal> list;
    return list;
}

std::vector<std::string>& measurementList()
{
    static std::vector<std::string> list;
    return list;
}

// The multiplier is the number of time units in a second: 250 ns becomes 250 / 1e9 = 2.5e-7 s.
// Benchmarks with different units can then be divided by each other.
double secondsPerIteration(const benchmark::BenchmarkReporter::Run& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

} // namespace

void addGoal(Goal goal)
{
    goalList().push_back(std::move(goal));
}

const std::vector<Goal>& goals()
{
    return goalList();
}

void addMeasurement(const std::string& name, double value, const std::string& unit, double goal)
{
    // snprintf cuts a longer line at 511 characters. A value of 12.34 ms with goal 20 ends as
    // "12.3 ms goal 20 ms".
    char line[512];
    std::snprintf(line, sizeof line, "%s %.1f %s goal %g %s", name.c_str(), value, unit.c_str(), goal, unit.c_str());
    measurementList().emplace_back(line);
}

const std::vector<std::string>& measurementLines()
{
    return measurementList();
}

void RecordingReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // The function name lacks the suffixes for repetitions and minimum time, so iteration runs
        // and their aggregates meet in one entry.
        Result& result = results[run.run_name.function_name];
        // The error is never cleared, so one failed repetition makes timeOf refuse the whole
        // benchmark.
        if (run.error_occurred) {
            result.error = run.error_message;
            continue;
        }
        // The median of the repetitions is steadier than their mean; a
        // benchmark without repetitions has only its one iteration run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Iteration runs overwrite one another until a median arrives; after that they are
        // ignored. Other aggregates, such as the mean, never count.
        if (median || (run.run_type == Run::RT_Iteration && !result.fromMedian)) {
            result.seconds = secondsPerIteration(run);
            result.fromMedian = median;
            const auto bytes = run.counters.find("bytes");
            result.bytes = bytes != run.counters.end() ? bytes->second.value : 0.0;
        }
    }
    // The base class prints the usual console table; without this call the runs would be recorded
    // but not shown.
    ConsoleReporter::ReportRuns(runs);
}

double RecordingReporter::timeOf(const std::string& name, Unit unit) const
{
    const auto found = results.find(name);
    if (found == results.end() || !found->second.error.empty() || found->second.seconds <= 0.0)
        return -1.0;
    if (unit == Unit::Iteration)
        return found->second.seconds;
    // 2.048e-6 s over 1024 bytes gives 2e-9 s per byte. A benchmark without the counter has 0
    // bytes and gets -1 instead of a division by zero.
    return found->second.bytes > 0.0 ? found->second.seconds / found->second.bytes : -1.0;
}

std::string RecordingReporter::errorOf(const std::string& name) const
{
    const auto found = results.find(name);
    if (found == results.end())
        return "did not run";
    return found->second.error;
}

std::vector<std::string> goalLines(const RecordingReporter& reporter)
{
    std::vector<std::string> lines;
    for (const Goal& goal : goals()) {
        const double subject = reporter.timeOf(goal.subject, goal.unit);
        const double baseline = reporter.timeOf(goal.baseline, goal.unit);
        char line[512];
        // When both sides are missing, only the subject's reason is printed. Past this test the
        // baseline is above zero, because timeOf turns a zero time into -1, so the division is
        // defined.
        if (subject < 0.0 || baseline < 0.0) {
            const std::string why = subject < 0.0 ? goal.subject + ": " + reporter.errorOf(goal.subject)
                                                  : goal.baseline + ": " + reporter.errorOf(goal.baseline);
            std::snprintf(line, sizeof line, "%s ratio n/a goal %g (%s)", goal.name.c_str(), goal.goal, why.c_str());
        } else {
            std::snprintf(line, sizeof line, "%s ratio %.2f goal %g", goal.name.c_str(), subject / baseline,
                          goal.goal);
        }
        lines.emplace_back(line);
    }
    return lines;
}

} // namespace bench
