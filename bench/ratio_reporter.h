// Console output of a benchmark program followed by its ratios: each named pair's times as
// "ratio BM_A / BM_B = X", both measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Coloured only on a terminal, so piped output stays plain text.
    RatioReporter(std::initializer_list<std::pair<const char*, const char*>> pairs)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {
        for (const auto& [a, b] : pairs)
            pairs_.emplace_back(a, b);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [a, b] : pairs_) {
            auto ta = times_.find(a), tb = times_.find(b);
            if (ta != times_.end() && tb != times_.end() && tb->second > 0)
                std::printf("ratio %s / %s = %.2f\n", a.c_str(), b.c_str(), ta->second / tb->second);
        }
    }

  private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> times_;
};
