// SPDX-License-Identifier: MIT
// Console output as usual, with each benchmark's times kept for the ratios a benchmark prints at
// the end: by picture size (the "/width/height" after the name) and by name, the fastest
// repetition where there are repetitions (on a shared machine the least disturbed), the single
// run otherwise.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pruvo::bench {

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0, cpu = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.run_type == Run::RT_Aggregate && !fastest) continue;
      const auto [name, size] = NameAndSize(run.run_name.str());
      Kept& kept = kept_[size][name];
      if (fastest || !kept.fastest) {
        kept = {{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()}, fastest};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // "BM_Name/1920/1080[/...]" as "BM_Name" and "/1920/1080".
  static std::pair<std::string, std::string> NameAndSize(const std::string& runName) {
    const size_t slash = runName.find('/');
    if (slash == std::string::npos) return {runName, ""};
    const size_t height = runName.find('/', slash + 1);
    const size_t end = height == std::string::npos ? height : runName.find('/', height + 1);
    return {runName.substr(0, slash),
            runName.substr(slash, end == std::string::npos ? end : end - slash)};
  }

  // The times of `name` at `size`; zeros when it did not run.
  Times Of(const std::string& size, const std::string& name) const {
    const auto bySize = kept_.find(size);
    if (bySize == kept_.end()) return {};
    const auto byName = bySize->second.find(name);
    return byName == bySize->second.end() ? Times{} : byName->second.times;
  }

  // The sizes that ran, in order.
  std::vector<std::string> Sizes() const {
    std::vector<std::string> sizes;
    for (const auto& entry : kept_) sizes.push_back(entry.first);
    return sizes;
  }

 private:
  struct Kept {
    Times times;
    bool fastest = false;
  };
  std::map<std::string, std::map<std::string, Kept>> kept_;
};

}  // namespace pruvo::bench
