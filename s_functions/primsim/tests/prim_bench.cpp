// The harness bench of one primitive block.
#include "prim_bench.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace bench {

// Writes a model as text around a single primitive, with one stimulus per input and one recorder
// per output, runs it and hands back the recorded samples as 64-bit integers. Integer types travel
// as stored integers and floats as bit patterns, so samples compare with plain equality. The
// `stored` function brings generated inputs and reference results into the same wrapped form.
// expectElementwise fills in missing input streams, calls run and compares the first output step
// by step; run itself needs a stream of at least `steps` samples for each input.
bool isFloatType(const std::string& name) {
    return name == "single" || name == "double" ||
           (name.compare(0, 5, "float") == 0 && name.find("_m") != std::string::npos);
}

// std::stoi stops at the first non-digit, so the name may carry a suffix: float16_m10 gives 16
// bits and sfix16_En8 gives 16 signed bits, with the scaling ignored. Exact names and floats are
// decided before the integer prefixes.
Type typeOf(const std::string& name) {
    if (name == "boolean") return {name, 1, false};
    if (name == "single") return {name, 32, false};
    if (name == "double") return {name, 64, false};
    if (isFloatType(name)) return {name, std::stoi(name.substr(5)), false};
    for (const char* prefix : {"int", "uint"}) {
        const std::string p = prefix;
        // For a bare "int" the index lands on the terminating null, which is no digit, so the name
        // falls through to the exception.
        if (name.compare(0, p.size(), p) == 0 && std::isdigit(static_cast<unsigned char>(name[p.size()])))
            return {name, std::stoi(name.substr(p.size())), p == "int"};
    }
    if (name.compare(0, 4, "sfix") == 0 || name.compare(0, 4, "ufix") == 0)
        return {name, std::stoi(name.substr(4)), name[0] == 's'};
    throw std::invalid_argument("no bench type " + name);
}

// Wraps v modulo 2^bits and extends the sign. For 8 bits, 200 stays 200 when unsigned; when
// signed, its top bit is set and the upper bits are filled, giving -56.
std::int64_t stored(std::int64_t v, const Type& type) {
    // Shifting a 64-bit value by 64 is undefined, so full-width types get their mask separately.
    const std::uint64_t mask = type.bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << type.bits) - 1;
    std::uint64_t bits = static_cast<std::uint64_t>(v) & mask;
    if (type.isSigned && type.bits < 64 && (bits >> (type.bits - 1)) != 0) bits |= ~mask;
    return static_cast<std::int64_t>(bits);
}

// Draws whole bit patterns, so for float types the sample can also hold NaNs, infinities and
// subnormals.
Sample randomSample(const Port& port, std::mt19937_64& random) {
    const Type type = typeOf(port.type);
    Sample s;
    for (int k = 0; k < port.words(); ++k) s.push_back(stored(static_cast<std::int64_t>(random()), type));
    return s;
}

Stream randomStream(const Port& port, int steps, std::mt19937_64& random) {
    Stream stream;
    for (int n = 0; n < steps; ++n) stream.push_back(randomSample(port, random));
    return stream;
}

// Both ends are included and lo must not exceed hi: with hi = lo - 1 the modulus would be zero.
// For -2 to 3 the span is 6, and remainders 0 to 5 map to -2 to 3. The values are not wrapped, so
// the range must fit the port's type.
Stream drawn(const Port& port, int lo, int hi, int steps, std::mt19937_64& random) {
    Stream stream;
    for (int n = 0; n < steps; ++n) {
        Sample s;
        for (int k = 0; k < port.words(); ++k)
            s.push_back(lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)));
        stream.push_back(s);
    }
    return stream;
}

// A port of width 1 serves every element index, which gives scalar expansion. Complex samples
// interleave their parts, so the imaginary part of element 2 is at index 5; a real port reads as
// having imaginary part 0.
std::int64_t at(const Port& port, const Sample& s, int e, bool imag) {
    const int element = port.width == 1 ? 0 : e;
    if (imag && !port.complex) return 0;
    return s[static_cast<std::size_t>(port.complex ? 2 * element + (imag ? 1 : 0) : element)];
}

void PrimBench::expectElementwise(const Block& block, std::vector<Stream> streams, const std::string& outType,
                                  int width, bool complexOut, const ElementReference& reference,
                                  const std::string& label, int steps, std::mt19937_64& random) {
    // The caller's streams belong to the first inputs; the rest are random. With one stream and
    // three inputs, inputs 1 and 2 (counted from zero) are drawn here.
    for (std::size_t k = streams.size(); k < block.inputs.size(); ++k)
        streams.push_back(randomStream(block.inputs[k], steps, random));
    const Result r = run(block, streams, steps);
    ASSERT_EQ(r.error, "") << label;
    const Type out = typeOf(outType);
    // The recorded length also bounds the loop, so the index into the output stays valid.
    for (int n = 0; n < steps && n < static_cast<int>(r.outputs.at(0).size()); ++n) {
        std::vector<Sample> in;
        for (const Stream& s : streams) in.push_back(s[static_cast<std::size_t>(n)]);
        Sample expected;
        // Real and imaginary parts are pushed in turn, the layout in which run returns them. The
        // reference may return an unwrapped result: 130 for an int8 output is compared as -126.
        for (int e = 0; e < width; ++e)
            for (int part = 0; part < (complexOut ? 2 : 1); ++part)
                expected.push_back(stored(reference(in, e, part == 1), out));
        ASSERT_EQ(r.outputs[0][static_cast<std::size_t>(n)], expected) << label << ", step " << n;
    }
}

// Elements are separated by spaces, and a complex one is written as a single token: 3 and -4
// become 3-4i. The sign is written on its own and then the magnitude, to avoid "+-".
std::string PrimBench::storedRow(const Port& port, const Sample& sample) {
    std::string row;
    for (int e = 0; e < port.width; ++e) {
        if (e) row += " ";
        if (!port.complex) {
            row += std::to_string(sample[static_cast<std::size_t>(e)]);
            continue;
        }
        const std::int64_t re = sample[static_cast<std::size_t>(2 * e)];
        const std::int64_t im = sample[static_cast<std::size_t>(2 * e + 1)];
        row += std::to_string(re) + (im < 0 ? "-" : "+") + std::to_string(im < 0 ? -im : im) + "i";
    }
    return row;
}

namespace {

std::string machineFloatText(std::int64_t bits, bool single) {
    double v;
    if (single) {
        float f;
        const std::uint32_t b = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b, sizeof f);
        v = f;
    } else {
        std::memcpy(&v, &bits, sizeof v);
    }
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // Zero is handled by its sign bit, because comparing with 0 cannot tell -0 from +0.
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char text[40];
    // Seventeen significant digits are enough for any double to read back exactly, and a float
    // widens to double without loss.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A harness stimulus of the port's type: singles and doubles by value,
// float precisions as custom types of whole 32-bit words.
std::string stimulusData(const Port& port, bool values) {
    if (values) return " Values=[";
    if (!isFloatType(port.type)) return " Stored=[";
    // A width is rounded up to whole words: 43 bits take 2 words, so 8 bytes. The bracket opened
    // here is closed by run.
    return " TypeBytes=" + std::to_string((typeOf(port.type).bits + 31) / 32 * 4) + " Stored=[";
}

// A recorded element of a type without stored integers: its bytes, low
// first.
std::int64_t rawElement(const std::vector<unsigned char>& raw, std::size_t size, std::size_t k) {
    std::uint64_t v = 0;
    // Counts down from the highest byte, so each shift makes room for the next lower one: bytes 34
    // 12 (hex) give 0x1234. The test precedes the decrement, so the unsigned index cannot run
    // below zero. Bytes past the eighth are left out.
    for (std::size_t b = std::min<std::size_t>(size, 8); b-- > 0;) v = (v << 8) | raw[k * size + b];
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::string PrimBench::valueRow(const Port& port, const Sample& sample) {
    std::string row;
    for (int e = 0; e < port.width; ++e) {
        if (e) row += " ";
        const auto text = [&](int k) {
            return machineFloatText(sample[static_cast<std::size_t>(k)], port.type == "single");
        };
        if (!port.complex) {
            row += text(e);
            continue;
        }
        // Finite parts only: re+imi.
        const std::string im = text(2 * e + 1);
        // The imaginary text brings its own minus sign, also for -0, so only the plus has to be
        // added.
        row += text(2 * e) + (im[0] == '-' ? "" : "+") + im + "i";
    }
    return row;
}

PrimBench::Result PrimBench::run(const Block& block, const std::vector<Stream>& streams, int steps,
                                 const std::string& rows) {
    // With a step of 1 from time 0, a stop time of steps - 1 gives exactly `steps` samples: 4
    // steps run at times 0 to 3.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(steps - 1) + "\n";
    // Lines are gathered apart and appended at the end, so every block is declared before a line
    // refers to it.
    std::string lines;
    if (!rows.empty())
        text +=
            "block top/Control S-Function FunctionName='primctl' MaskType='Fennick Advanced Blockset Control "
            "Block' Parameters={1," +
            std::string(mRecordStimuli ? "1" : "0") + ",{" + rows + "}}\n";
    text += "block top/DUT SubSystem\n";
    // Ports and block names count from 1, the vectors from 0.
    for (std::size_t k = 0; k < block.inputs.size(); ++k) {
        const Port& port = block.inputs[k];
        const std::string n = std::to_string(k + 1);
        const bool values = port.type == "single" || port.type == "double";
        std::string data;
        // Semicolons separate the time steps, and spaces separate the elements within a step.
        for (int s = 0; s < steps; ++s) {
            const Sample& sample = streams[k][static_cast<std::size_t>(s)];
            data += (s ? ";" : "") + (values ? valueRow(port, sample) : storedRow(port, sample));
        }
        text += "block top/S" + n + " Stimulus OutType='" + port.type + "' Dims=[" + std::to_string(port.width) + "]" +
                (port.complex ? " Complex=true" : "") + stimulusData(port, values) + data + "]\n";
        text += "block top/DUT/In" + n + " Inport Port='" + n + "'\n";
        lines += "line top/S" + n + ":1 -> top/DUT:" + n + "\nline top/DUT/In" + n + ":1 -> top/DUT/P:" + n + "\n";
    }
    text += prim("top/DUT/P", block.primitive, static_cast<int>(block.inputs.size()), block.outputs, block.mode,
                 block.type, block.value, block.extra);
    for (int j = 1; j <= block.outputs; ++j) {
        const std::string n = std::to_string(j);
        text += "block top/DUT/Out" + n + " Outport Port='" + n + "'\nblock top/R" + n + " Recorder\n";
        lines += "line top/DUT/P:" + n + " -> top/DUT/Out" + n + ":1\nline top/DUT:" + n + " -> top/R" + n + ":1\n";
    }
    auto m = build(text + lines);
    Result result;
    // Only the run is wrapped; an exception thrown while building leaves this method instead of
    // ending up in result.error.
    result.error = errorOf([&] { m->run(); });
    // After an error the outputs stay empty, so callers must check error before indexing them.
    if (!result.error.empty()) return result;
    for (int j = 1; j <= block.outputs; ++j) {
        Stream out;
        for (const slhost::RecordedSample& s : m->recorded("top/R" + std::to_string(j))) {
            Sample sample;
            for (const std::string& v : s.stored) sample.push_back(std::stoll(v));
            // Floats: their bit patterns (a float precision's elements are
            // `outputElementBytes` long).
            const std::size_t size = block.outputElementBytes > 0 ? static_cast<std::size_t>(block.outputElementBytes)
                                     : s.values.empty()           ? 0
                                                                  : s.raw.size() / s.values.size();
            // Samples with stored integers skip this, so no element is added twice, and a size of
            // 0 would make the division invalid. Without a given element size, 8 raw bytes for 2
            // values give a size of 4 and thus two elements.
            if (s.stored.empty() && size > 0)
                for (std::size_t k = 0; k < s.raw.size() / size; ++k) sample.push_back(rawElement(s.raw, size, k));
            out.push_back(sample);
        }
        result.outputs.push_back(out);
    }
    return result;
}

}  // namespace bench
