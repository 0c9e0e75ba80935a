#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Shows the usual table and keeps the mean real time per iteration of every benchmark,
// so a program can print ratios of benchmarks measured in the same run.
class MeanCapture : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a log file gets the plain table.
    MeanCapture() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;
            Totals& totals = totals_[run.run_name.function_name];
            totals.seconds += run.real_accumulated_time;
            totals.iterations += double(run.iterations);
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Seconds per iteration, or a negative value when the benchmark did not run.
    double mean(const std::string& name) const {
        const auto it = totals_.find(name);
        if (it == totals_.end() || it->second.iterations <= 0)
            return -1;
        return it->second.seconds / it->second.iterations;
    }

private:
    struct Totals {
        double seconds = 0;
        double iterations = 0;
    };
    std::map<std::string, Totals> totals_;
};

// Prints "label: ratio", or that it was not measured when either side did not run.
inline void PrintRatio(const char* label, double numerator, double denominator) {
    if (numerator <= 0 || denominator <= 0) {
        std::printf("%s: not measured\n", label);
        return;
    }
    std::printf("%s: %.2f\n", label, numerator / denominator);
}
