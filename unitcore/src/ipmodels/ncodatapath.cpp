/*
 * Builds the oscillator as cells and nets in a CModel: ncoDatapath runs once, and its loops over
 * channels, banks and lanes unroll into parallel logic. Register words pass through the bank
 * select into the phase accumulators, whose top bits address sine and cosine tables computed with
 * MPFR. Because state depends on itself, loopRegister first hands out a register with an undriven
 * input net, and closeLoop drives that net once the new value exists. Widths and indices rely on
 * the bounds in checkNcoShape, which ncoDatapath does not call itself, so the caller has to run it
 * first.
 */
#include "ipmodels/ncodatapath.h"

#include <mpfr.h>

#include <algorithm>

#include "ipmodels/paramcheck.h"
#include "signalops/fixedconvert.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {

namespace {

// Rounds up: 5 and 8 both give 3. The result for 1 is 0, so a caller that needs a select bit has
// to raise it.
int log2Of(int n) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    return bits;
}

// A register of `type` holding `initial` after reset; its next state is
// what closeLoop later puts on `next`.
struct LoopRegister {
    Signal* q;
    Signal* next;
};

LoopRegister loopRegister(CModel& model, const Type* type, const simulation::MPZ& initial, const std::string& name,
                          const std::string& base) {
    // This net starts without a driver so that logic computed from q can feed it later; until
    // closeLoop runs, the register's input is open.
    Signal* next = new Signal(type, new CNet(&model), model.CreateLocalName(name + "Next", base), "");
    CellParams params;
    params.entries.push_back(initial);
    auto* cell = new CCell(&model, model.CreateLocalName(name, base), CellKind::Register, std::move(params),
                           {next->net()}, type, nullptr);
    return {new Signal(type, cell->getOutput(), cell->GetName(), ""), next};
}

void closeLoop(CModel& model, const LoopRegister& r, Signal* value) {
    // Selects the low bits of value up to the register's width, so a wider value is cut to fit.
    // Each register is to be closed once, since a second call would add another driver.
    auto* wiring = new CBitSelect(&model, model.CreateLocalName("drive", r.next->name()), r.next->width() - 1, 0);
    wiring->Connect(r.next->net(), value->net());
}

Signal* integerConstant(CModel& model, std::int64_t value) { return constant(&model, Signed(64), value); }

// One of several signals by a select; a single one needs no multiplexer.
Signal* pick(const std::vector<Signal*>& choices, Signal* select) {
    return choices.size() == 1 ? choices.front() : mux(choices, select);
}

// S[j] = sin(2πj/N)·2^F, rounded half away from zero and clamped to
// ±(2^(W-1) - 1). The sine is correctly rounded at a precision far beyond
// the output's, and sin(2πj/N) is irrational unless it is 0 or ±1 (which
// come out exact), so the rounding to an integer sees no false tie.
std::vector<simulation::MPZ> sineTable(const NcoShape& s) {
    std::vector<simulation::MPZ> entries(static_cast<size_t>(s.tableSize));
    simulation::MPFR value(std::max(s.outBits, std::abs(s.outFraction)) + 128);
    simulation::MPFR j(64);
    simulation::MPZ limit;
    mpz_setbit(limit, static_cast<mp_bitcnt_t>(s.outBits - 1));
    mpz_sub_ui(limit, limit, 1);
    for (int i = 0; i < s.tableSize; ++i) {
        mpfr_set_si(j, i, MPFR_RNDN);
        mpfr_sinu(value, j, static_cast<unsigned long>(s.tableSize), MPFR_RNDN);
        // Scaling by a power of two changes only the exponent, so it is exact. mpfr_round then
        // does the rounding to an integer, ties away from zero, and the conversion below has
        // nothing left to round.
        mpfr_mul_2si(value, value, s.outFraction, MPFR_RNDN);
        mpfr_round(value, value);
        simulation::MPZ& entry = entries[static_cast<size_t>(i)];
        mpfr_get_z(entry, value, MPFR_RNDN);
        // With W = 8 and F = 7 the positive peak 128 becomes 127. After this line only a negative
        // entry can exceed the limit in magnitude, so the next test turns -128 into -127.
        if (mpz_cmp(entry, limit) > 0) mpz_set(entry, limit);
        if (mpz_cmpabs(entry, limit) > 0) mpz_neg(entry, limit);
    }
    return entries;
}

// The register words, and with a bus their decoding.
struct Words {
    std::vector<Signal*> words;
    Signal* readValid = nullptr;
    Signal* readData = nullptr;
};

Words registerWords(CModel& model, const std::string& base, const NcoShape& s,
                    const std::vector<std::uint64_t>& initial, const NcoBus* bus) {
    const Type* wordType = Unsigned(s.accumBits + 2);
    Words r;
    std::vector<simulation::MPZ> values(initial.size());
    for (size_t i = 0; i < initial.size(); ++i) mpz_set_ui(values[i], static_cast<unsigned long>(initial[i]));
    if (!bus) {
        for (const simulation::MPZ& v : values) r.words.push_back(constant(&model, wordType, v, "word", base));
        return r;
    }
    const std::int64_t count = static_cast<std::int64_t>(initial.size());
    Signal* offset = sub(integerView(bus->address), integerConstant(model, bus->base));
    // The select alone cannot reject a foreign address: six words need three bits, which also
    // encode 6 and 7. Hit excludes those offsets and addresses below the base, and so has to gate
    // both writes and reads.
    Signal* hit = And(compareGTE(offset, zero(&model)), compareLT(offset, integerConstant(model, count)));
    Signal* select = range(offset, std::max(1, log2Of(static_cast<int>(count))) - 1, 0);
    Signal* writing = And(bus->write, hit);
    for (size_t i = 0; i < values.size(); ++i) {
        const LoopRegister word = loopRegister(model, wordType, values[i], "word", base);
        Signal* written = And(writing, compareEQ(select, integerConstant(model, static_cast<std::int64_t>(i))));
        closeLoop(model, word, mux(word.q, bus->writeData, written));
        r.words.push_back(word.q);
    }
    // Reads use the register outputs, so a strobed read in the same cycle as a write to that word
    // returns the old word.
    r.readValid = !bus->readable ? zero(&model) : bus->read ? And(bus->read, hit) : And(inv(bus->write), hit);
    r.readData = mux(constant(&model, wordType, 0), pick(r.words, select), r.readValid);
    return r;
}

}  // namespace

void checkNcoShape(const std::string& model, const NcoShape& s) {
    const ParamCheck check(model);
    check.atLeast(s.channels, 1, "channels");
    check.atLeast(s.banks, 1, "banks");
    check.atLeast(s.lanes, 1, "lanes");
    // The limit of 62 leaves room for the two flag bits, so a whole register word fits the 64-bit
    // initial values.
    check.require(s.accumBits >= 1 && s.accumBits <= 62, "accumBitWidth", s.accumBits);
    const bool powerOfTwo = s.tableSize > 0 && (s.tableSize & (s.tableSize - 1)) == 0;
    // The short circuit matters: log2Of runs only once the size is known to be at most 2^16, which
    // keeps its shift in range. The last test ensures the phase has enough bits to form a table
    // index.
    check.require(powerOfTwo && s.tableSize >= 4 && s.tableSize <= (1 << 16) && log2Of(s.tableSize) <= s.accumBits,
                  "tableSize", s.tableSize);
    check.require(s.outBits >= 2 && s.outBits <= 64, "outBitWidth", s.outBits);
}

NcoOutputs ncoDatapath(CModel& model, const std::string& base, const NcoShape& s,
                       const std::vector<std::uint64_t>& initial, const NcoInputs& in, const NcoBus* bus) {
    const int C = s.channels, L = s.lanes, A = s.accumBits;
    const Words words = registerWords(model, base, s, initial, bus);
    Signal* channel = in.channel ? in.channel : constant(&model, Unsigned(1), 0);

    // Each channel's word under the bank select.
    std::vector<Signal*> channelWords;
    for (int c = 0; c < C; ++c) {
        std::vector<Signal*> banks;
        for (int b = 0; b < s.banks; ++b) banks.push_back(words.words[static_cast<size_t>(b * C + c)]);
        channelWords.push_back(in.bank ? mux(banks, in.bank) : banks.front());
    }
    std::vector<LoopRegister> accs;
    for (int c = 0; c < C; ++c) accs.push_back(loopRegister(model, Unsigned(A), simulation::MPZ(), "phase", base));

    const std::vector<simulation::MPZ> sine = sineTable(s);
    std::vector<simulation::MPZ> cosine(sine.size());
    // Cosine leads sine by a quarter turn: with N = 8, entry 0 reads sine[2], the peak, and entry
    // 7 wraps to sine[1].
    for (size_t j = 0; j < sine.size(); ++j) cosine[j] = sine[(j + sine.size() / 4) % sine.size()];
    const FixedPoint* format = FixedPoint::get(s.outBits, s.outFraction, true);
    const int indexBits = log2Of(s.tableSize);
    Signal* silent = constant(&model, format, 0);
    Signal* noPhase = constant(&model, Unsigned(A), 0);

    NcoOutputs out;
    std::vector<Signal*> advanced(static_cast<size_t>(L));
    for (int l = 0; l < L; ++l) {
        // The channels of this lane, one per slot.
        std::vector<Signal*> laneAccs, laneWords;
        for (int c = l; c < C; c += L) {
            laneAccs.push_back(accs[static_cast<size_t>(c)].q);
            laneWords.push_back(channelWords[static_cast<size_t>(c)]);
        }
        // Happens when l >= C. The lane's entry in advanced stays null, which is harmless because
        // the final loop reads lane c % L, and that is below C.
        if (laneAccs.empty()) {
            out.sine.push_back(silent);
            out.cosine.push_back(silent);
            continue;
        }
        // Lanes can have different slot counts: with C = 5 and L = 2, lane 0 serves channels 0, 2
        // and 4 but lane 1 only 1 and 3, so slot 2 leaves lane 1 silent.
        Signal* served =
            And(in.valid, compareLT(channel, integerConstant(model, static_cast<std::int64_t>(laneAccs.size()))));
        Signal* p = mux(pick(laneAccs, channel), noPhase, in.sync[static_cast<size_t>(l)]);
        Signal* word = pick(laneWords, channel);
        Signal* increment = range(word, A - 1, 0);
        // Keeping A bits is the wrap modulo 2^A: with A = 8, 250 + 10 gives 4. The phase input is
        // accumulated too, so it shifts later samples rather than the current one, and holding it
        // non-zero changes the frequency.
        advanced[static_cast<size_t>(l)] =
            range(add(add(p, increment), integerView(in.phase[static_cast<size_t>(l)])), A - 1, 0);

        Signal* index = range(p, A - 1, A - indexBits);
        const auto output = [&](const std::vector<simulation::MPZ>& entries, int flagBit, const char* name) {
            Signal* value = table(index, entries, format, nullptr, name, true);
            // The subtraction is cut back to the output format without loss, since the clamped
            // table has no entry -2^(W-1), whose negation would not fit.
            Signal* negated = rangeS(sub(zero(&model), value), format);
            return mux(silent, mux(value, negated, of(word, flagBit)), served);
        };
        out.sine.push_back(output(sine, A, "sine"));
        out.cosine.push_back(output(cosine, A + 1, "cosine"));
    }
    // Channel c advances when its slot is served.
    for (int c = 0; c < C; ++c) {
        // With L = 2, channel 3 advances in slot 1 with lane 1's result. In other cycles the mux
        // below feeds the register its own value, so the phase holds.
        Signal* turn = And(in.valid, compareEQ(channel, integerConstant(model, c / L)));
        closeLoop(model, accs[static_cast<size_t>(c)],
                  mux(accs[static_cast<size_t>(c)].q, advanced[static_cast<size_t>(c % L)], turn));
    }
    out.readValid = words.readValid;
    out.readData = words.readData;
    return out;
}

}  // namespace unitcore
