// Subsystems to fold: generated ones of adders, subtractors, multipliers,
// delays, sample-delay loops and constants over a few inputs, and a few
// made by hand. Every design has the top model and subsystem "filt" of the
// example designs, its data inputs s(6,6).
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/example_designs.h"

namespace foldertest {

inline NumTypeSpec dataType() { return NumTypeSpec::sfixed(6, 6); }

// Random values are converted to this type wherever they would grow beyond
// 24 bits, and in every loop.
inline NumTypeSpec workingType() { return NumTypeSpec::sfixed(8, 8); }

class DesignWriter {
public:
    DesignWriter(Kit& kit, Subsystem& s) : mKit(kit), mS(s), mModel(*s.filt) {}

    struct Term {
        Wire* wire;
        int intBits;
        int fracBits;
    };

    Term input(int k) const { return {mS.data[static_cast<size_t>(k)], 6, 6}; }
    Term constant(double v) {
        Block& c =
            foldertest::constant(mKit, mModel, name("k"), NumberValue::get(v, mKit.ctx), NumTypeSpec::sfixed(4, 4));
        return {&mKit.out(c), 4, 4};
    }
    Term add(const Term& a, const Term& b, bool subtract = false) {
        Block& op = binary(mKit, mModel, name(subtract ? "sub" : "add"), subtract ? A_SUB_BLOCK : A_ADD_BLOCK, *a.wire,
                           *b.wire);
        return bounded({&mKit.out(op), std::max(a.intBits, b.intBits) + 1, std::max(a.fracBits, b.fracBits)});
    }
    Term multiply(const Term& a, const Term& b) {
        Block& op = binary(mKit, mModel, name("mul"), A_MULT_BLOCK, *a.wire, *b.wire);
        return bounded({&mKit.out(op), a.intBits + b.intBits, a.fracBits + b.fracBits});
    }
    Term delay(const Term& a, int length) {
        Block& d = mKit.block(mModel, name("z"), A_DELAY_BLOCK);
        d.setParam(mKit.key(A_DELAY_LENGTH), mKit.num(length));
        mKit.connect(*a.wire, d, 0);
        return {&mKit.out(d), a.intBits, a.fracBits};
    }
    Term convert(const Term& a) {
        Block& c = mKit.block(mModel, name("cast"), A_CAST_BLOCK);
        c.setParam(mKit.key(A_CAST_OUTPUT_TYPE), mKit.type(workingType()));
        c.setParam(mKit.key(A_CAST_MODE), A_CAST_MODE_CONVERT.get(mKit.ctx));
        mKit.connect(*a.wire, c, 0);
        return {&mKit.out(c), 8, 8};
    }
    // y = convert(x * gain + y delayed by `length` samples).
    Term loop(const Term& x, double gain, int length) {
        Block& sum = mKit.block(mModel, name("loopSum"), A_ADD_BLOCK);
        const Term scaled = multiply(x, constant(gain));
        mKit.connect(*scaled.wire, sum, 0);
        const Term y = convert({&mKit.out(sum), 0, 0});
        const Term fed = delay(y, length);
        mKit.connect(*fed.wire, sum, 1);
        return y;
    }
    void result(const Term& v) { mS.result(mKit, *v.wire); }
    // A ready block as the next data output.
    void ready() {
        Block& r = mKit.block(mModel, name("ready"), A_READY_BLOCK);
        mS.result(mKit, mKit.out(r));
    }

private:
    std::string name(const std::string& stem) { return stem + std::to_string(mCount++); }
    Term bounded(const Term& v) { return v.intBits + v.fracBits > 24 ? convert(v) : v; }

    Kit& mKit;
    Subsystem& mS;
    Model& mModel;
    int mCount = 0;
};

// A generated subsystem of 1 to 3 inputs and about `operations`
// operations, 1 to 3 outputs (and a ready output after them when asked);
// the seed decides everything.
inline void buildGenerated(Kit& kit, unsigned seed, int operations, bool packetBegin = false, bool ready = false) {
    std::mt19937 random(seed);
    const int inputs = 1 + static_cast<int>(random() % 3);
    Subsystem s = makeSubsystem(kit, inputs, dataType(), packetBegin);
    DesignWriter w(kit, s);
    std::vector<DesignWriter::Term> pool;
    for (int k = 0; k < inputs; ++k) pool.push_back(w.input(k));
    const auto pick = [&]() -> const DesignWriter::Term& {
        // Later values more often, so that the graph grows deep.
        const size_t n = pool.size();
        const size_t a = random() % n, b = random() % n;
        return pool[std::max(a, b)];
    };
    const double gains[] = {0.5, -0.25, 0.75, 0.125, -0.5};
    for (int k = 0; k < operations; ++k) {
        switch (random() % 8) {
            case 0:
            case 1:
                pool.push_back(w.add(pick(), pick()));
                break;
            case 2:
                pool.push_back(w.add(pick(), pick(), true));
                break;
            case 3:
                pool.push_back(w.multiply(pick(), w.constant(gains[random() % 5])));
                break;
            case 4:
                pool.push_back(w.multiply(pick(), pick()));
                break;
            case 5:
                pool.push_back(w.delay(pick(), 1 + static_cast<int>(random() % 3)));
                break;
            case 6:
                pool.push_back(w.loop(pick(), gains[random() % 5], 1 + static_cast<int>(random() % 2)));
                break;
            default:
                pool.push_back(w.add(pick(), w.constant(gains[random() % 5])));
                break;
        }
    }
    const int outputs = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < outputs; ++k) w.result(k == 0 ? pool.back() : pick());
    if (ready) w.ready();
    finish(kit, s);
}

// y[n] = x[n] + 0.5 y[n - 1] - 0.25 y[n - 2], written out as one loop.
inline void buildBiquad(Kit& kit, bool packetBegin = false) {
    Subsystem s = makeSubsystem(kit, 1, dataType(), packetBegin);
    DesignWriter w(kit, s);
    Model& m = *s.filt;
    Block& sum = kit.block(m, "sum", A_ADD_BLOCK);
    kit.connect(*s.data[0], sum, 0);
    const DesignWriter::Term y = w.convert({&kit.out(sum), 0, 0});
    const DesignWriter::Term y1 = w.delay(y, 1);
    const DesignWriter::Term y2 = w.delay(y1, 1);
    const DesignWriter::Term feedback = w.add(w.multiply(y1, w.constant(0.5)), w.multiply(y2, w.constant(-0.25)));
    kit.connect(*feedback.wire, sum, 1);
    w.result(y);
    finish(kit, s);
}

// A constant and an input passed straight through, as two outputs.
inline void buildPassThrough(Kit& kit, bool packetBegin = false) {
    Subsystem s = makeSubsystem(kit, 2, dataType(), packetBegin);
    DesignWriter w(kit, s);
    w.result(w.input(1));
    w.result(w.constant(-1.5));
    w.result(w.delay(w.input(0), 2));
    finish(kit, s);
}

}  // namespace foldertest
