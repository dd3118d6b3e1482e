// The sweep's runs: a helper process per model, the records decoded, the
// generated hardware against the simulation.
#include "sweep_run.h"

#include "helmgate_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace sweep {

namespace {

// The patterns of a recorded signal's bytes: its parts in order, each of
// the same number of bytes, least significant first.
Sample patternsOf(const std::vector<unsigned char>& raw, const Signal& s) {
    Sample sample;
    // The bytes are shared out evenly, so a part's place follows from its index: 8 bytes for a
    // signal of 4 parts give 2 bytes a part, and part 3 begins at byte 6.
    const std::size_t size = raw.size() / static_cast<std::size_t>(s.parts());
    for (std::size_t k = 0; k < static_cast<std::size_t>(s.parts()); ++k) {
        mpz_class p = 0;
        // The most significant byte is taken first and each further one shifts it up: the bytes 34
        // 12 give 0x12, then 0x1234. The test before the decrement lets the unsigned index end at
        // 0.
        for (std::size_t b = size; b-- > 0;) p = (p << 8) + raw[k * size + b];
        // The bytes can hold more bits than the type has, so the pattern is taken at the type's
        // own width, as decodeRecord takes the hardware's values; the two can then be compared
        // directly.
        sample.push_back(patternOf(p, s.type.bits));
    }
    return sample;
}

// In the helper process: the model run and what its Recorders saw,
// written to `file` as the error's length and text, then per Recorder its
// compiled type, width, complexity, whether it is constant and sample
// count, and a line of bytes in hexadecimal per sample.
void runAndWrite(mexhost::Host& host, const std::string& text, int outputs, const std::string& file) {
    std::ostringstream out;
    std::string error;
    // Kept apart from the header text because an exception can come after some outputs are already
    // written here; those are then dropped and the error stands alone in the file.
    std::ostringstream recordings;
    try {
        slhost::Options options;
        options.sfunctionPath = ControlBlockTest::sfunctionPath();
        std::unique_ptr<slhost::Model> m = slhost::parseModel(host, text, options);
        m->run();
        for (int j = 1; j <= outputs; ++j) {
            // Recorders are numbered from 1, and their order in the file is how readRun tells the
            // outputs apart, since no block name is written.
            const std::string recorder = "top/R" + std::to_string(j);
            SimStruct* S = m->simStruct(recorder);
            const std::vector<slhost::RecordedSample>& samples = m->recorded(recorder);
            // The type and width come from the compiled model, not from the design, so inherited
            // types are reported as they were resolved. An infinite sample time marks a constant
            // signal, which simulatedOf later spreads over the steps.
            recordings << ssGetDataTypeName(S, ssGetInputPortDataType(S, 0)) << " " << ssGetInputPortWidth(S, 0) << " "
                       << (ssGetInputPortComplexSignal(S, 0) == COMPLEX_YES ? 1 : 0) << " "
                       << (std::isinf(ssGetSampleTime(S, 0)) ? 1 : 0) << " " << samples.size() << "\n";
            for (const slhost::RecordedSample& s : samples) {
                for (unsigned char byte : s.raw) {
                    char hex[3];
                    // Two digits for each byte, the leading zero included, because readRun cuts
                    // the line into pairs; the third character is the terminator.
                    std::snprintf(hex, sizeof hex, "%02x", byte);
                    recordings << hex;
                }
                recordings << "\n";
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The length goes before the text so that an error with line breaks is read back whole: "bad",
    // a line break and "x" are written after a first line of 5.
    out << error.size() << "\n" << error << "\n" << (error.empty() ? recordings.str() : "");
    std::ofstream(file) << out.str();
}

// Reads back what runAndWrite wrote, in the same order. A failure to read is returned as the run's
// error, so callers have one place to look, whether the model or the helper failed.
Run readRun(const std::string& file, int outputs) {
    Run run;
    std::istringstream in(testsupport::readFile(file));
    std::size_t length = 0;
    // The extraction stops in front of the line break, so it is taken here; otherwise it would
    // become the first character of the error text.
    if (!(in >> length) || in.get() != '\n') return {"the helper process wrote no result", {}};
    run.error.resize(length);
    in.read(&run.error[0], static_cast<std::streamsize>(length));
    // A run with an error has no recordings behind it, so the outputs stay empty.
    if (!run.error.empty()) return run;
    for (int j = 0; j < outputs; ++j) {
        Recording r;
        std::string name;
        int complex = 0, constant = 0;
        std::size_t count = 0;
        // Extraction skips white space, which covers the line break after an empty error and the
        // ones between the sample lines.
        if (!(in >> name >> r.signal.width >> complex >> constant >> count))
            return {"the helper process's result is cut short", {}};
        // The signal's type, width and complexity must be set before the samples are read, since
        // patternsOf splits and sizes the bytes by them.
        r.signal.type = numType(name);
        r.signal.complex = complex != 0;
        r.constant = constant != 0;
        for (std::size_t n = 0; n < count; ++n) {
            std::string hex;
            in >> hex;
            std::vector<unsigned char> raw;
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
                raw.push_back(static_cast<unsigned char>(std::stoul(hex.substr(k, 2), nullptr, 16)));
            r.samples.push_back(patternsOf(raw, r.signal));
        }
        run.outputs.push_back(std::move(r));
    }
    return run;
}

// The parts of every signal of one step, in flat order.
Sample flat(const std::vector<Stream>& streams, std::size_t n) {
    // Signals follow one another, each with its parts in order. partTypes and decodeRecord use the
    // same order, so one index k means the same part in samples, types and tolerances. Every
    // stream must reach beyond step n.
    Sample all;
    for (const Stream& s : streams) all.insert(all.end(), s[n].begin(), s[n].end());
    return all;
}

std::vector<NumType> partTypes(const std::vector<Signal>& signals) {
    // One entry for each part, not for each signal: a complex signal of width 2 gives its type 4
    // times.
    std::vector<NumType> types;
    for (const Signal& s : signals) types.insert(types.end(), static_cast<std::size_t>(s.parts()), s.type);
    return types;
}

bool partsAgree(const mpz_class& given, const mpz_class& reference, const NumType& t, double ulps) {
    if (t.isFloat()) return floatsAgree(given, reference, t, ulps);
    // Fixed-point values are compared as stored integers, where one unit in the last place is 1:
    // the signed 8-bit patterns ff and 00 are -1 and 0, a distance of 1 and not 255. A fractional
    // tolerance is cut to a whole number.
    return abs(storedOf(given, t) - storedOf(reference, t)) <= mpz_class(static_cast<unsigned long>(ulps));
}

// The first disagreement of `given` with `expected` (the record's steps
// `shift` later), with their count, and its step; "" when they agree.
std::string firstDisagreement(const std::vector<Sample>& given, const std::vector<Sample>& expected,
                              const std::vector<NumType>& types, const std::vector<double>& ulps, std::size_t shift,
                              std::size_t* step = nullptr) {
    std::string first;
    int count = 0;
    for (std::size_t n = 0; n + shift < given.size() && n < expected.size(); ++n)
        for (std::size_t k = 0; k < types.size(); ++k) {
            // A part missing from the given sample counts as a disagreement, and testing its
            // presence first keeps the comparison from reading past the end.
            if (k < given[n + shift].size() && partsAgree(given[n + shift][k], expected[n][k], types[k], ulps[k]))
                continue;
            // Written at the first disagreement alone, so the caller's own start value stays when
            // the samples agree.
            if (count == 0 && step) *step = n;
            if (count++ == 0)
                first = "step " + std::to_string(n) + ", part " + std::to_string(k) + " (" + types[k].name +
                        "): " + (k < given[n + shift].size() ? hexOf(given[n + shift][k]) : "missing") + ", expected " +
                        hexOf(expected[n][k]);
        }
    return count ? first + " (" + std::to_string(count) + " parts differ)" : "";
}

}  // namespace

// The model runs in a forked child so that a crash or a hang ends that child and not the tests.
// Its results come back through a file in a directory that the parent owns until they are read. A
// limit of 0 seconds sets no alarm.
Run runModel(mexhost::Host& host, const std::string& text, int outputs, int seconds) {
    testsupport::TempDir dir;
    const std::string file = dir.file("run");
    // Output still in the buffers would be copied into the child by the fork and printed a second
    // time when the child flushes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {"no helper process could be made", {}};
    if (pid == 0) {
        alarm(static_cast<unsigned>(seconds));  // a hang ends the helper
        runAndWrite(host, text, outputs, file);
        std::fflush(nullptr);
        // Leaves without running destructors or exit handlers: the child's copy of `dir` must not
        // remove the directory that the parent is about to read. This exit does not flush stdio
        // either, hence the flush before it.
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return {"the helper process was lost", {}};
    // A child ended by a signal has no exit status to read, so this case is told apart first;
    // SIGALRM is the time limit's own signal and gets its own message.
    if (WIFSIGNALED(status))
        return {WTERMSIG(status) == SIGALRM ? "the model ran past " + std::to_string(seconds) + " s"
                                            : "the helper process ended by signal " + std::to_string(WTERMSIG(status)),
                {}};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"the helper process exited with " + std::to_string(WEXITSTATUS(status)), {}};
    return readRun(file, outputs);
}

namespace {

// Each part of `signals` carried by exactly one of `ports`; else `error`
// says which is not.
void expectEveryPartOnce(const std::vector<EntityPort>& ports, const std::vector<Signal>& signals,
                         const std::string& side, std::string& error) {
    // Both loops stop at the first error. The rule matters to decodeRecord: a part that no port
    // carries would stay 0 there, and one carried twice would keep the later port's value.
    for (std::size_t j = 0; j < signals.size() && error.empty(); ++j)
        for (int k = 0; k < signals[j].parts() && error.empty(); ++k) {
            const auto carries = [&](const EntityPort& p) { return p.signal == static_cast<int>(j) && p.part == k; };
            const auto count = std::count_if(ports.begin(), ports.end(), carries);
            if (count != 1)
                error = "the report's " + side + " ports carry part " + std::to_string(k) + " of signal " +
                        std::to_string(j) + " " + std::to_string(count) + " times";
        }
}

}  // namespace

EntityPorts entityPorts(const std::string& text, const std::vector<Signal>& inputs, const std::vector<Signal>& outputs,
                        std::string& error) {
    EntityPorts ports;
    for (const bool input : {true, false}) {
        const std::vector<Signal>& signals = input ? inputs : outputs;
        std::vector<EntityPort>& side = input ? ports.in : ports.out;
        for (const ControlBlockTest::EntityPort& p : ControlBlockTest::entityPorts(text, input)) {
            // A negative port number becomes a very large index here, so the range test below
            // refuses it too.
            const std::size_t j = static_cast<std::size_t>(p.port);
            const bool fits = j < signals.size() && p.element < signals[j].width && (!p.imag || signals[j].complex);
            if (!fits && error.empty())
                error = "the report's port " + p.name + " carries no part of the " + (input ? "inputs" : "outputs");
            // The real and imaginary parts of a complex element lie side by side: element 1's
            // imaginary part is 1 * 2 + 1 = 3, while element 1 of a real signal is part 1. A port
            // that does not fit is still listed, with part 0, so the ports must not be used once
            // `error` is set.
            const int part = fits ? p.element * (signals[j].complex ? 2 : 1) + (p.imag ? 1 : 0) : 0;
            side.push_back({p.name, p.width, p.port, part});
        }
        // Counted after the whole side is listed, and skipped when a port did not fit, so that the
        // first cause is the one reported.
        if (error.empty()) expectEveryPartOnce(side, signals, input ? "input" : "output", error);
    }
    return ports;
}

Sample decodeRecord(const std::vector<std::int64_t>& words, const std::vector<EntityPort>& ports,
                    const std::vector<Signal>& signals, std::string& error) {
    std::vector<std::size_t> first;  // each signal's first part in the flat order
    std::size_t parts = 0;
    for (const Signal& s : signals) {
        // Running sum of the parts before each signal: a complex signal of width 2 followed by a
        // real one of width 3 gives 0 and 4, and 7 parts in total.
        first.push_back(parts);
        parts += static_cast<std::size_t>(s.parts());
    }
    Sample sample(parts);
    std::size_t at = 0;
    for (const EntityPort& port : ports) {
        mpz_class value = 0;
        // Each port starts on a new 32-bit word, its width rounded up: 32 bits take one word, 33
        // take two.
        const int count = (port.width + 31) / 32;
        // Words lie least significant first, so they are joined from the last one down. The mask
        // drops the sign extension of a 64-bit entry, which would spill into the higher words. A
        // word beyond the line's end counts as 0, and the length check after the loop reports it.
        for (int w = count; w-- > 0;)
            value =
                (value << 32) + (at + static_cast<std::size_t>(w) < words.size()
                                     ? static_cast<unsigned long>(words[at + static_cast<std::size_t>(w)] & 0xffffffff)
                                     : 0ul);
        at += static_cast<std::size_t>(count);
        const NumType& t = signals[static_cast<std::size_t>(port.signal)].type;
        // The sign is read at the port's width, not the type's, since the two may differ: 11111 on
        // a signed 5-bit port is -1, and becomes ff in an 8-bit type.
        const mpz_class stored = t.isSigned ? signedOf(value, port.width) : patternOf(value, port.width);
        mpz_class& part = sample[first[static_cast<std::size_t>(port.signal)] + static_cast<std::size_t>(port.part)];
        part = patternOf(stored, t.bits);
        // Reading the part back shows whether the type's width lost anything: 200 from a signed
        // 9-bit port becomes c8 in a signed 8-bit type, which reads back as -56.
        if (storedOf(part, t) != stored && error.empty())
            error = "a record value " + hexOf(patternOf(value, port.width)) + " of port " + port.name +
                    " that its type " + t.name + " cannot hold";
    }
    // The ports must use up the line exactly; a line too long or too short means that the words
    // were assigned to the wrong ports.
    if (at != words.size() && error.empty())
        error =
            "a record line of " + std::to_string(words.size()) + " words where its ports take " + std::to_string(at);
    return sample;
}

bool floatsAgree(const mpz_class& given, const mpz_class& reference, const NumType& t, double ulps) {
    // Every bit but the sign. With the infinity pattern below, the masks follow from the format's
    // widths, so custom formats work as well: for single they are 7fffffff and 7f800000.
    const mpz_class magnitude = (mpz_class(1) << (t.bits - 1)) - 1;
    const mpz_class infinity = ((mpz_class(1) << t.wE) - 1) << t.wF;
    const auto isNaN = [&](const mpz_class& p) { return mpz_class(p & magnitude) > infinity; };
    // A NaN agrees with another NaN whatever their signs and fractions, and with nothing else. It
    // is settled before the distance, in which a NaN would count as a large number.
    if (isNaN(given) || isNaN(reference)) return isNaN(given) && isNaN(reference);
    // Without a tolerance the patterns must be equal, so +0 and -0 differ here, while below both
    // are 0 and agree.
    if (ulps == 0) return given == reference;
    // Patterns in the order of their values: a sign-magnitude integer.
    const auto ordered = [&](const mpz_class& p) {
        const mpz_class m = p & magnitude;
        // Neighbouring values become neighbouring integers, across zero too: in single, 00000001
        // and 80000001 become 1 and -1, a distance of 2. The explicit mpz_class is needed because
        // GMP's minus gives an expression object and not a number.
        return p > magnitude ? mpz_class(-m) : m;
    };
    const mpz_class distance = abs(ordered(given) - ordered(reference));
    // Infinity is one step above the largest finite number, so a tolerance of 1 accepts one for
    // the other.
    return distance <= mpz_class(static_cast<unsigned long>(ulps));
}

namespace {

// What one model with hardware generation gave: its run, the stimulus and
// response records that its test-bench output list names, and its
// generation report with the latency it reports; `error` when they cannot
// be read.
struct Generated {
    Run run;
    // One line for each step, each holding the 32-bit words that decodeRecord takes apart.
    std::vector<std::vector<std::int64_t>> in, out;
    std::string report;
    int latency = 0;
    // `dir` ends in a slash and lies inside the caller's temporary directory, so it is usable for
    // as long as that directory lives.
    std::string dir, error;
};

Generated generate(mexhost::Host& host, const Design& design, const std::vector<Stream>& stimuli,
                   const testsupport::TempDir& rtl) {
    Generated g;
    g.run = runModel(host, modelText(design, stimuli, rtl.path(), true), design.outputs);
    // `error` stays empty on this path, so callers look at run.error before it.
    if (!g.run.error.empty()) return g;
    std::vector<std::string> files[2];  // flag 0: stimuli, 1: responses
    std::istringstream list(testsupport::readFile(rtl.file("top.atbout")));
    for (std::string line; std::getline(list, line);)
        if (line.size() > 2 && (line[0] == '0' || line[0] == '1') && line[1] == ':')
            files[line[0] - '0'].push_back(line.substr(2));
    // A datapath without inputs (constants alone) has no stimulus record.
    if (files[0].size() != (design.inputs.empty() ? 0u : 1u) || files[1].size() != 1) {
        g.error = "a test-bench output list of " + std::to_string(files[0].size()) + " stimulus and " +
                  std::to_string(files[1].size()) + " response records";
        return g;
    }
    g.dir = rtl.file("_top_DUT_/");
    // Without inputs, one empty line stands for each step: the line count still matches the steps,
    // and decoding with no ports takes no words.
    g.in = files[0].empty() ? std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(design.steps))
                            : ControlBlockTest::records(files[0][0]);
    g.out = ControlBlockTest::records(files[1][0]);
    g.report = testsupport::readFile(g.dir + "top_DUT_report.txt");
    if (g.report.find("\nLatency: ") == std::string::npos) g.error = "a generation report without its latency";
    g.latency = ControlBlockTest::reportedLatency(g.dir + "top_DUT_report.txt");
    return g;
}

// The streams run for `steps` steps: their last sample repeats, as a
// Stimulus gives it.
std::vector<Stream> extended(std::vector<Stream> streams, int steps) {
    // Each stream needs at least one sample to repeat: a, b, c over 5 steps gives a, b, c, c, c. A
    // longer stream is cut to `steps`.
    for (Stream& s : streams) s.resize(static_cast<std::size_t>(steps), s.back());
    return streams;
}

// The checks of one model as gtest failures: the first of them shows the
// model, to run again with slrun.
class Expect {
public:
    // References are kept, so the arguments must outlive this object. A design lengthened after
    // construction is also printed at its new length.
    Expect(const std::string& label, const Design& design, const std::vector<Stream>& stimuli)
        : mLabel(label), mDesign(design), mStimuli(stimuli) {}
    // Hands the condition back so that callers can stop where later checks would have nothing to
    // work on. The model text is built for a failing check alone, and just while none has failed
    // before.
    bool operator()(bool condition, const std::string& what) {
        EXPECT_TRUE(condition) << mLabel << ": " << what
                               << (mHeld ? "\nThe model:\n" + modelText(mDesign, mStimuli, "rtl", true) : "");
        // Stays false after one failure, so held() answers for the checks made so far together.
        mHeld = mHeld && condition;
        return condition;
    }
    bool held() const { return mHeld; }

private:
    const std::string& mLabel;
    const Design& mDesign;
    const std::vector<Stream>& mStimuli;
    bool mHeld = true;
};

// The reference's outputs: their compiled signals, their streams, and the
// parts of all of them at every step.
struct Simulated {
    // The samples are held in two arrangements: `streams` by output, as the MathCheck takes them,
    // and `steps` flattened, as the decoded records are compared.
    std::vector<Signal> signals;
    std::vector<Stream> streams;
    std::vector<Sample> steps;
};

Simulated simulatedOf(const Run& reference, const Design& design, Expect& expect) {
    const std::size_t steps = static_cast<std::size_t>(design.steps);
    Simulated s;
    s.steps.resize(steps);
    for (Recording r : reference.outputs) {
        // A constant signal's Recorder hits once; the signal holds that
        // value at every step.
        if (r.constant && r.samples.size() == 1) r.samples.resize(steps, r.samples[0]);
        // The empty result given back on failure cannot be told from a design without outputs, so
        // callers ask `expect.held()`.
        if (!expect(r.samples.size() == steps, "the reference recorded " + std::to_string(r.samples.size()) +
                                                   " steps of " + std::to_string(steps)))
            return {};
        // The flat steps are filled before the samples are moved into `streams`, which leaves `r`
        // empty.
        for (std::size_t n = 0; n < steps; ++n)
            s.steps[n].insert(s.steps[n].end(), r.samples[n].begin(), r.samples[n].end());
        s.signals.push_back(r.signal);
        s.streams.push_back(std::move(r.samples));
    }
    return s;
}

// The records decoded as the report's ports lay them out: a line per step,
// the stimuli as they came in (read or not), the responses the reference's
// outputs `latency` steps later, whether inputs reach the outputs or not
// (then the registers of the constants' pipeline start at their reset
// values).
void expectRecords(const Generated& g, const Design& design, const std::vector<Stream>& inputs,
                   const Simulated& simulated, const std::vector<Tolerance>& tolerances, Expect& expect) {
    const std::size_t steps = static_cast<std::size_t>(design.steps);
    // A latency as long as the run would leave no step to compare, and the response check would
    // pass without having looked at anything.
    if (!expect(g.in.size() == steps && g.out.size() == steps, "records of " + std::to_string(g.in.size()) + " and " +
                                                                   std::to_string(g.out.size()) + " lines for " +
                                                                   std::to_string(steps) + " steps") ||
        !expect(g.latency >= 0 && g.latency < static_cast<int>(steps),
                "a reported latency of " + std::to_string(g.latency) + " cycles"))
        return;
    const std::size_t shift = static_cast<std::size_t>(g.latency);
    std::string error;
    // The outputs are described by the signals of the reference run, since their types are known
    // from the compiled model.
    const EntityPorts ports = entityPorts(g.report, design.inputs, simulated.signals, error);
    std::vector<Sample> in, out, fed;
    for (std::size_t n = 0; n < steps && error.empty(); ++n) {
        in.push_back(decodeRecord(g.in[n], ports.in, design.inputs, error));
        // Skipped after a failed stimulus line, so `error` keeps the first cause and its step.
        if (error.empty()) out.push_back(decodeRecord(g.out[n], ports.out, simulated.signals, error));
        fed.push_back(flat(inputs, n));
    }
    if (!expect(error.empty(), error)) return;
    const std::vector<NumType> inTypes = partTypes(design.inputs), outTypes = partTypes(simulated.signals);
    // The stimuli must match bit for bit and without delay: shift 0 and a tolerance of 0 for each
    // part.
    const std::string stimulusRecord = firstDisagreement(in, fed, inTypes, std::vector<double>(inTypes.size(), 0), 0);
    expect(stimulusRecord.empty(), "the stimulus record: " + stimulusRecord);

    // Tolerances are given by output and spread here over its parts: 2 for a first output of width
    // 3 and none for a scalar second one gives 2, 2, 2, 0.
    std::vector<double> ulps;
    for (std::size_t j = 0; j < simulated.signals.size(); ++j)
        ulps.insert(ulps.end(), static_cast<std::size_t>(simulated.signals[j].parts()),
                    j < tolerances.size() ? tolerances[j].ulps : 0.0);
    // Step 0 is a valid index even when nothing disagrees, because the latency check above has
    // ruled out a run of no steps.
    std::size_t step = 0;
    const std::string responses = firstDisagreement(out, simulated.steps, outTypes, ulps, shift, &step);
    std::string stepInputs;
    for (const mpz_class& p : fed[step]) stepInputs += " " + hexOf(p);
    expect(responses.empty(), "the response record, " + std::to_string(shift) + " cycles late: " + responses +
                                  "; the inputs of that step:" + stepInputs);
}

}  // namespace

bool expectGeneratedAsSimulated(mexhost::Host& host, const Design& given, const std::vector<Stream>& stimuli,
                                const std::string& label, const std::vector<Tolerance>& tolerances,
                                const MathCheck& math) {
    // A copy, because the number of steps may grow below; both runs and every later comparison
    // must use the same number.
    Design design = given;
    Expect expect(label, design, stimuli);
    // Held by pointer so that a second generation gets a fresh directory, with no files left over
    // from the first. It must live until the test bench has run in it.
    auto rtl = std::make_unique<testsupport::TempDir>();
    Generated g = generate(host, design, stimuli, *rtl);
    // A latency that leaves fewer steps to compare than it takes: the model
    // runs that much longer.
    if (g.run.error.empty() && g.error.empty() && g.latency > design.steps / 2) {
        // With 20 steps and a latency of 12, 8 would be left to compare; at 32 steps there are 20
        // again.
        design.steps += g.latency;
        rtl = std::make_unique<testsupport::TempDir>();
        g = generate(host, design, stimuli, *rtl);
    }
    if (!expect(g.run.error.empty(), "the model with hardware generation: " + g.run.error) ||
        !expect(g.error.empty(), g.error))
        return false;
    // Run after the number of steps is settled, so that the reference covers the lengthened run
    // too.
    const Run reference = runModel(host, modelText(design, stimuli, "", false), design.outputs);
    if (!expect(reference.error.empty(), "the model without the control block: " + reference.error)) return false;
    const Simulated simulated = simulatedOf(reference, design, expect);
    if (!expect.held()) return false;

    // The stimuli are drawn for the given steps, so they are filled up to the final number as the
    // model itself saw them.
    const std::vector<Stream> inputs = extended(stimuli, design.steps);
    expectRecords(g, design, inputs, simulated, tolerances, expect);
    // Run whatever the records showed, so one failing model reports both; the cycle count catches
    // a bench that ended early without a mismatch.
    const ControlBlockTest::BenchRun bench = ControlBlockTest::runTestBench(g.dir, "top_DUT");
    expect(bench.status == 0 && bench.mismatches == 0 && bench.cycles == design.steps,
           "the test bench (status " + std::to_string(bench.status) + ", " + std::to_string(bench.cycles) +
               " cycles, " + std::to_string(bench.mismatches) + " mismatches):\n" + bench.output);
    // The checks so far show that hardware and simulation agree, which an error common to both
    // would pass; this optional one holds the simulation to a separate calculation.
    if (math) {
        const std::string wrong = math(inputs, design.inputs, simulated.streams, simulated.signals);
        expect(wrong.empty(), "the simulation against the definition: " + wrong);
    }
    return expect.held();
}

std::string otherFloatFormatRefusal(const std::string& block, const std::string& input, const std::string& output) {
    // expectRefused compares the whole text, so each character, the quotes and spaces included,
    // has to match the message of the generation.
    return "top/Control: Block 'top/DUT/" + block + "': its output type " + output +
           " is another float format than its " + input +
           " input, which has no hardware to generate, so the model's hardware is not generated; the hardware of an "
           "operation gives its inputs' float format, and a Convert block after it gives another.";
}

bool expectRefused(mexhost::Host& host, const Design& design, const std::vector<Stream>& stimuli,
                   const std::string& label, const std::string& refusal) {
    Expect expect(label, design, stimuli);
    const testsupport::TempDir dir;
    // A path inside the temporary directory that is not created here, so its existence afterwards
    // shows that the model wrote to it.
    const std::string rtl = dir.file("rtl");
    const Run run = runModel(host, modelText(design, stimuli, rtl, true), design.outputs);
    // A model that generates without complaint has an empty error and fails here against any
    // refusal text.
    expect(run.error == refusal, "the model with hardware generation ends with \"" + run.error +
                                     "\", not with the refusal \"" + refusal + "\"");
    expect(!std::filesystem::exists(rtl), "the refused model has written its hardware directory " + rtl);
    return expect.held();
}

}  // namespace sweep
