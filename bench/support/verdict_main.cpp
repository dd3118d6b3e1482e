// The main of every benchmark: Google Benchmark's own run, and after it the
// verdict of each benchmark that states a target. A counter target_<name>
// bounds the counter ratio_<name> of the same benchmark; the verdict takes
// the median of ratio_<name> over the benchmark's repetitions, and gives
// none from fewer than kVerdictRepetitions of them, since a single run on a
// shared machine says little. A repetition that failed fails the verdict;
// a benchmark that failed before it stated its targets is listed as failed
// all the same, and a failed benchmark makes the process exit with 1.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kTargetPrefix[] = "target_";
const char kRatioPrefix[] = "ratio_";

// What the repetitions of one benchmark reported.
struct Repetitions {
    std::map<std::string, std::vector<double>> ratios;  // by target name
    std::map<std::string, double> targets;
    std::vector<std::string> errors;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string verdict(const std::string& name, const Repetitions& runs, const std::string& target, double bound) {
    std::ostringstream line;
    line << name << "  ratio_" << target << " ";
    if (!runs.errors.empty()) {
        line << "failed: " << runs.errors.front();
        return line.str();
    }
    const auto found = runs.ratios.find(target);
    const std::vector<double> values = found == runs.ratios.end() ? std::vector<double>() : found->second;
    if (static_cast<int>(values.size()) < simbench::kVerdictRepetitions) {
        line << "no verdict: " << values.size() << " run" << (values.size() == 1 ? "" : "s") << ", the median of "
             << simbench::kVerdictRepetitions << " or more is needed";
        return line.str();
    }
    const double m = median(values);
    line << std::setprecision(3) << m << " (median of " << values.size() << ":";
    for (double v : values) line << " " << v;
    line << ")  target " << bound << "  " << (m <= bound ? "met" : "NOT MET");
    return line.str();
}

// Passes everything to the display reporter and keeps the ratios and
// targets of the repetitions for the verdicts at the end.
class VerdictReporter : public benchmark::BenchmarkReporter {
public:
    explicit VerdictReporter(benchmark::BenchmarkReporter* display) : mDisplay(display) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& run : report) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.str();
            if (mRuns.find(name) == mRuns.end()) mOrder.push_back(name);
            Repetitions& r = mRuns[name];
            if (run.error_occurred) r.errors.push_back(run.error_message);
            for (const auto& counter : run.counters) {
                const std::string& key = counter.first;
                if (key.compare(0, sizeof kTargetPrefix - 1, kTargetPrefix) == 0)
                    r.targets[key.substr(sizeof kTargetPrefix - 1)] = counter.second.value;
                else if (!run.error_occurred && key.compare(0, sizeof kRatioPrefix - 1, kRatioPrefix) == 0)
                    r.ratios[key.substr(sizeof kRatioPrefix - 1)].push_back(counter.second.value);
            }
        }
        mDisplay->ReportRuns(report);
    }

    void Finalize() override {
        mDisplay->Finalize();
        // Beside the console's table; a machine-readable format keeps its
        // output to itself.
        std::ostream& out = dynamic_cast<benchmark::ConsoleReporter*>(mDisplay) ? mDisplay->GetOutputStream()
                                                                                : mDisplay->GetErrorStream();
        bool first = true;
        const auto print = [&](const std::string& line) {
            if (first) out << "\nVerdicts against the targets, from the median of the repetitions:\n";
            first = false;
            out << "  " << line << "\n";
        };
        for (const std::string& name : mOrder) {
            const Repetitions& runs = mRuns[name];
            mFailed = mFailed || !runs.errors.empty();
            if (runs.targets.empty() && !runs.errors.empty()) print(name + "  failed: " + runs.errors.front());
            for (const auto& target : runs.targets) print(verdict(name, runs, target.first, target.second));
        }
        out.flush();
    }

    // Whether a benchmark failed (a failed start, a reference that refused).
    bool failed() const { return mFailed; }

private:
    benchmark::BenchmarkReporter* mDisplay;
    std::vector<std::string> mOrder;
    std::map<std::string, Repetitions> mRuns;
    bool mFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The library keeps the display reporter for the whole process.
    VerdictReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
