// The sweep's random datapaths.
#include "sweep_random.h"

#include "sweep_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace sweep {

namespace {

// The boundary types a model draws from: the sweep's fixed-point and float
// types.
const char* const kBoundaryTypes[] = {"sfix9_En3", "ufix9",      "sfix32_En16", "ufix32", "sfix62_En30", "ufix63_En5",
                                      "sfix64",    "sfix65_En3", "single",      "double", "float16_m10", "float26_m17"};
// Explicit output and conversion types of fixed-point models.
const char* const kFixedTargets[] = {"sfix12_En4", "ufix8", "sfix20_En10", "sfix40_En20", "ufix16_En15"};
const char* const kFloatTargets[] = {"single", "double", "float16_m10", "float26_m17"};

// A signal of the datapath: where it comes from, whether it is a float (of
// `type`) or fixed point, its width, and how many blocks read it. A
// function's result is compared within `ulps` and read by no block.
struct Value {
    Value(End from_, bool isFloat_, std::string type_, int width_)
        : from(std::move(from_)), isFloat(isFloat_), type(std::move(type_)), width(width_) {}
    End from;
    bool isFloat;
    std::string type;
    int width;
    int reads = 0;
    bool complex = false;
    double ulps = 0;
};

class Builder {
public:
    Builder(std::uint64_t seed, bool stress)
        : mRandom(seed),
          mStress(stress),
          mEdgeDraws(static_cast<int>(seed % 3)),
          mFunctionDraws(static_cast<int>(seed % 6)) {
        mType = kBoundaryTypes[draw(std::size(kBoundaryTypes))];
        mFloat = numType(mType).isFloat();
        mVectorWidth = 2 + static_cast<int>(draw(3));
    }

    RandomModel build() {
        const int inputs = 1 + static_cast<int>(draw(3));
        // One model in eight reads none of its inputs: its datapath starts
        // from a constant.
        const bool unread = chance(1);
        for (int k = 1; k <= inputs; ++k) {
            // A third of the inputs are vectors, in any order among scalars.
            const int width = draw(3) == 0 ? mVectorWidth : 1;
            mModel.design.inputs.push_back(Signal{numType(mType), width, false});
            if (!unread) mValues.emplace_back(End{"GPIn", k}, mFloat, mType, width);
        }
        if (unread) source();
        // Steps enough to compare at least 100 samples after any latency up
        // to 100 (the run grows by a longer one).
        mModel.design.steps = 200;
        const int blocks = 3 + static_cast<int>(draw(10));
        // A step may add nothing (a kind that does not generate for the
        // type, values that do not fit), so the steps are bounded too.
        for (int steps = 0; room(blocks) > 0 && steps < 1000; ++steps) step(room(blocks));
        finish();
        std::string shapes;
        for (const Signal& in : mModel.design.inputs)
            shapes += (shapes.empty() ? "" : " ") + std::to_string(in.width) + (in.complex ? "c" : "");
        mModel.summary = mType + ", inputs of widths " + shapes + ", " + std::to_string(mModel.design.blocks.size()) +
                         (mStress ? " blocks with stress draws:" : " blocks:") + mKinds;
        return std::move(mModel);
    }

private:
    std::size_t draw(std::size_t n) { return static_cast<std::size_t>(mRandom() % n); }
    bool chance(int inEight) { return static_cast<int>(draw(8)) < inEight; }

    // A value to read: mostly a recent one, so that paths grow deep, else
    // any, so that paths of different depth meet.
    Value& pick(bool fixedOnly = false, int width = 0) {
        std::vector<std::size_t> fit;
        for (std::size_t k = 0; k < mValues.size(); ++k)
            if ((!fixedOnly || !mValues[k].isFloat) && !mValues[k].complex && mValues[k].ulps == 0 &&
                (width == 0 || mValues[k].width == 1 || mValues[k].width == width))
                fit.push_back(k);
        if (fit.empty()) return mValues[0];
        const std::size_t k =
            chance(5) ? fit[fit.size() - 1 - draw(std::min<std::size_t>(2, fit.size()))] : fit[draw(fit.size())];
        return mValues[k];
    }

    // Two values a block may take together: of one domain (fixed point, or
    // one float precision) and of widths that broadcast.
    std::pair<std::size_t, std::size_t> pair() {
        Value& a = pick();
        const std::size_t ia = static_cast<std::size_t>(&a - mValues.data());
        std::vector<std::size_t> fit;
        for (std::size_t k = 0; k < mValues.size(); ++k) {
            const Value& b = mValues[k];
            if (b.isFloat == a.isFloat && (!a.isFloat || b.type == a.type) && !b.complex && b.ulps == 0 &&
                (a.width == 1 || b.width == 1 || a.width == b.width))
                fit.push_back(k);
        }
        return {ia, fit[draw(fit.size())]};
    }

    std::string add(const std::string& primitive, int inputs, int outputs, const std::string& value = "[]",
                    const std::string& extra = "") {
        const std::string name = "B" + std::to_string(mModel.design.blocks.size() + 1);
        mModel.design.blocks.push_back(Block{name, primitive, inputs, outputs, "4", "''", value, extra});
        mKinds += " " + primitive;
        return name;
    }
    void read(std::size_t value, const std::string& block, int port) {
        mModel.design.lines.push_back({mValues[value].from, {block, port}});
        ++mValues[value].reads;
    }
    // Gives the last block an explicit output type (marked with it in the
    // summary).
    void typed(const std::string& type) {
        mModel.design.blocks.back().mode = "0";
        mModel.design.blocks.back().type = "'" + type + "'";
        mKinds += "->" + type;
    }
    std::string explicitType(bool isFloat, const std::string& floatType) {
        return isFloat ? floatType : kFixedTargets[draw(std::size(kFixedTargets))];
    }
    // The explicit output type of an operation on floats of `type`: its
    // own, or a third of the time for single and double the other one.
    std::string floatOutputType(const std::string& type) {
        if ((type != "single" && type != "double") || !chance(3)) return type;
        const std::string other = type == "single" ? "double" : "single";
        // The first such block in the model's order is the one refused.
        if (mModel.refusal.empty())
            mModel.refusal = otherFloatFormatRefusal(mModel.design.blocks.back().name, type, other);
        return other;
    }

    int room(int blocks) const { return blocks - static_cast<int>(mModel.design.blocks.size()); }

    // One step of the datapath, of at most `room` blocks. The stress draws
    // come first, so that a seed's model without them stays as it was.
    void step(int room) {
        if (mStress && draw(3) == 0) return stress(room);
        if (draw(4) == 0) return storageOrWords(room);
        switch (draw(10)) {
            case 0:
            case 1:
                return binary();
            case 2:
                return unary();
            case 3:
                return room >= 2 ? select() : delay();
            case 4:
                return room >= 2 ? constant() : unary();
            case 5:
                return convert();
            case 6:
                return room >= 3 ? loop() : convert();
            case 7:
                return delay();
            case 8:
                return constantFed(room);
            default:
                return mFloat ? binary() : bits(room);
        }
    }

    // Add, Sub, Mult, Minimum or Maximum of two values, sometimes typed.
    void binary() {
        const char* const kinds[] = {"Add", "Sub", "Mult", "Minimum", "Maximum"};
        const std::string kind = kinds[draw(std::size(kinds))];
        const auto [a, b] = pair();
        const Value va = mValues[a], vb = mValues[b];
        const std::string block =
            kind == "Add" ? add(kind, 2, 1, "[2 1]", "nInputs='2' value='[2 1]'") : add(kind, 2, 1);
        read(a, block, 1);
        read(b, block, 2);
        const bool explicitly = (kind == "Add" || kind == "Sub" || kind == "Mult") && chance(1);
        const std::string type = !explicitly  ? va.type
                                 : va.isFloat ? floatOutputType(va.type)
                                              : explicitType(false, "");
        if (explicitly) typed(type);
        mValues.emplace_back(End{block, 1}, va.isFloat, type, std::max(va.width, vb.width));
    }

    void unary() {
        const std::string kind = draw(2) ? "Abs" : "Neg";
        const std::size_t a = static_cast<std::size_t>(&pick() - mValues.data());
        const Value v = mValues[a];
        read(a, add(kind, 1, 1), 1);
        const std::string type = v.isFloat && chance(2) ? floatOutputType(v.type) : v.type;
        if (type != v.type) typed(type);
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, v.isFloat, type, v.width);
    }

    // A comparison of two values choosing between two values.
    void select() {
        const char* const compares[] = {"CmpGE", "CmpLT", "CmpEQ", "CmpNE"};
        const std::string compare = compares[draw(std::size(compares))];
        auto [a, b] = pair();
        // A scalar select: the comparison of scalars.
        if (mValues[a].width > 1 || mValues[b].width > 1) return;
        const std::string c = add(compare, 2, 1);
        read(a, c, 1);
        read(b, c, 2);
        choiceBy(c);
    }

    // A Mux between two values that the block `selector` chooses from.
    void choiceBy(const std::string& selector) {
        const auto [x, y] = pair();
        const Value vx = mValues[x], vy = mValues[y];
        const std::string m = add("Mux", 3, 1, "[2 1]", "value='[2 1]'");
        mModel.design.lines.push_back({{selector, 1}, {m, 1}});
        read(x, m, 2);
        read(y, m, 3);
        mValues.emplace_back(End{m, 1}, vx.isFloat, vx.type, std::max(vx.width, vy.width));
    }

    // A constant of the value's type added to a value.
    void constant() {
        const std::size_t a = static_cast<std::size_t>(&pick() - mValues.data());
        const Value v = mValues[a];
        const std::string c = add("Const", 0, 1, "0.75", "value='0.75'");
        typed(explicitType(v.isFloat, v.type));
        const std::string s = add("Add", 2, 1, "[2 1]", "nInputs='2' value='[2 1]'");
        read(a, s, 1);
        mModel.design.lines.push_back({{c, 1}, {s, 2}});
        mValues.emplace_back(End{s, 1}, v.isFloat, v.type, v.width);
    }

    // A conversion into another type: fixed point into another fixed-point
    // type or a float, a float into another precision or fixed point.
    void convert() {
        const std::size_t a = indexOf(pick());
        converted(a, chance(3) ? kFloatTargets[draw(std::size(kFloatTargets))]
                               : kFixedTargets[draw(std::size(kFixedTargets))]);
    }

    // y = x + y delayed, the sum converted to a type of its own so that the
    // loop has a type.
    void loop() {
        const std::size_t a = static_cast<std::size_t>(&pick() - mValues.data());
        const Value v = mValues[a];
        const std::string s = add("Add", 2, 1, "[2 1]", "nInputs='2' value='[2 1]'");
        const std::string c = add("Convert", 1, 1);
        const std::string type = explicitType(v.isFloat, v.type);
        typed(type);
        const std::string length = std::to_string(1 + draw(3));
        const std::string d = add("SampleDelay", 1, 1, length, "value='" + length + "' flexible='off'");
        read(a, s, 1);
        mModel.design.lines.push_back({{d, 1}, {s, 2}});
        mModel.design.lines.push_back({{s, 1}, {c, 1}});
        mModel.design.lines.push_back({{c, 1}, {d, 1}});
        mValues.emplace_back(End{c, 1}, v.isFloat, type, v.width);
    }

    void delay() {
        const std::size_t a = static_cast<std::size_t>(&pick() - mValues.data());
        const Value v = mValues[a];
        const std::string length = std::to_string(1 + draw(3));
        read(a, add("SampleDelay", 1, 1, length, "value='" + length + "' flexible='off'"), 1);
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, v.isFloat, v.type, v.width);
    }

    // Datapaths fed by constants: a constant that later steps may read (so
    // that some outputs may depend on no input), a counter or a sequencer
    // whose enable is a constant; a sequencer's pulses choose between two
    // values.
    void constantFed(int room) {
        switch (room >= 3 ? draw(3) : room >= 2 ? draw(2) : 0) {
            case 0:
                return source();
            case 1: {
                const std::string enable = add("Const", 0, 1, "1", "value='1'");
                typed("boolean");
                const std::string counter = add("Counter", 1, 1, "[0 7 2]", "value='[0 7 2]'");
                mModel.design.lines.push_back({{enable, 1}, {counter, 1}});
                mValues.emplace_back(End{counter, 1}, false, "counter", 1);
                return;
            }
            default: {
                const std::string enable = add("Const", 0, 1, "1", "value='1'");
                typed("boolean");
                const std::string sequencer = add("Sequencer", 1, 1, "[0 2 4]", "value='[0 2 4]'");
                mModel.design.lines.push_back({{enable, 1}, {sequencer, 1}});
                choiceBy(sequencer);
            }
        }
    }

    // A constant of the model's domain, a scalar or a vector, that nothing
    // reads yet.
    void source() {
        const char* const elements[] = {"1.75", "0.5", "1.25", "0.25"};
        const bool vector = chance(2);
        std::string value = vector ? "[" : "";
        for (int e = 0; e < (vector ? mVectorWidth : 1); ++e) value += (e ? " " : "") + std::string(elements[e]);
        if (vector) value += "]";
        const std::string c = add("Const", 0, 1, value, "value='" + value + "'");
        const std::string type = explicitType(mFloat, mType);
        typed(type);
        mValues.emplace_back(End{c, 1}, mFloat, type, vector ? mVectorWidth : 1);
    }

    // Fixed-point bit operations: logic of two values, a shift by a
    // constant, a bit combination.
    void bits(int room) {
        switch (room >= 2 ? draw(3) : 0) {
            case 0: {
                const char* const kinds[] = {"And", "Or", "Xor"};
                const std::string kind = kinds[draw(std::size(kinds))];
                const auto [a, b] = pair();
                if (mValues[a].isFloat) return;
                const Value va = mValues[a], vb = mValues[b];
                const std::string block = add(kind, 2, 1);
                read(a, block, 1);
                read(b, block, 2);
                mValues.emplace_back(End{block, 1}, false, va.type, std::max(va.width, vb.width));
                return;
            }
            case 1: {
                const std::string kind = draw(2) ? "RShift" : "LShift";
                const std::size_t a = static_cast<std::size_t>(&pick(true) - mValues.data());
                const Value v = mValues[a];
                if (v.isFloat) return;
                const std::string amount = std::to_string(draw(4));
                const std::string c = add("Const", 0, 1, amount, "value='" + amount + "'");
                typed("uint8");
                const std::string s = add(kind, 2, 1);
                read(a, s, 1);
                mModel.design.lines.push_back({{c, 1}, {s, 2}});
                mValues.emplace_back(End{s, 1}, false, v.type, v.width);
                return;
            }
            default: {
                const auto [a, b] = pair();
                if (mValues[a].isFloat || mValues[a].width != 1 || mValues[b].width != 1) return;
                const std::string block = add("BitCombine", 2, 1);
                read(a, block, 1);
                read(b, block, 2);
                mValues.emplace_back(End{block, 1}, false, "combined", 1);
            }
        }
    }

    // A memory read and written beyond its entries, a complex product into
    // an explicit type, a product by a constant, or a kind whose word its
    // readers see.
    void storageOrWords(int room) {
        switch (draw(5)) {
            case 0:
                return room >= 4 ? memory() : word();
            case 1:
                return complexProduct();
            case 2:
                return constantProduct();
            default:
                return word();
        }
    }

    // A value times a constant that no short binary fraction holds, or, for
    // fixed point, a complex one (exact or not), sometimes into an explicit
    // type.
    void constantProduct() {
        const char* const constants[] = {"1.3", "-0.3", "1.25-0.75i", "1.3+0.7i"};
        const std::size_t a = static_cast<std::size_t>(&pick() - mValues.data());
        const Value v = mValues[a];
        const std::string c = constants[draw(v.isFloat ? 2 : std::size(constants))];
        read(a, add("ConstMult", 1, 1, c, "value='" + c + "'"), 1);
        std::string type = v.type;
        if (!v.isFloat && chance(2)) typed(type = kFixedTargets[draw(std::size(kFixedTargets))]);
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, v.isFloat, type, v.width);
        mValues.back().complex = c.find('i') != std::string::npos;
    }

    // A scalar converted into a 3-bit address, so that a memory of 5
    // entries is read and written at addresses it has no entry for.
    std::string address(std::size_t a) {
        const std::string c = add("Convert", 1, 1);
        typed("ufix3");
        read(a, c, 1);
        return c;
    }

    // A dual memory of 5 entries: scalar data written at one address while a
    // comparison of two scalars holds, read there and at another.
    void memory() {
        const std::size_t data = static_cast<std::size_t>(&pick(false, 1) - mValues.data());
        const std::size_t at1 = static_cast<std::size_t>(&pick(true, 1) - mValues.data());
        const std::size_t at2 = static_cast<std::size_t>(&pick(true, 1) - mValues.data());
        const auto [a, b] = pair();
        for (const std::size_t k : {data, at1, at2, a, b})
            if (mValues[k].width > 1) return;
        const Value v = mValues[data];
        const std::string writeAt = address(at1), readAt = address(at2);
        const std::string enable = add("CmpLT", 2, 1);
        read(a, enable, 1);
        read(b, enable, 2);
        const std::string m = add("DualMem", 4, 2, "[1 0 0.5 1 0.25]", "Value='[1 0 0.5 1 0.25]'");
        read(data, m, 1);
        mModel.design.lines.push_back({{writeAt, 1}, {m, 2}});
        mModel.design.lines.push_back({{enable, 1}, {m, 3}});
        mModel.design.lines.push_back({{readAt, 1}, {m, 4}});
        for (int port = 1; port <= 2; ++port) mValues.emplace_back(End{m, port}, v.isFloat, v.type, 1);
    }

    // A complex input of a fixed-point model (a type a double holds exactly,
    // as complex stimuli are numbers) times a complex or a real value, into
    // an explicit fixed-point type.
    void complexProduct() {
        if (mFloat || numType(mType).bits > 32) return word();
        const int k = static_cast<int>(mModel.design.inputs.size()) + 1;
        mModel.design.inputs.push_back(Signal{numType(mType), 1, true});
        mValues.emplace_back(End{"GPIn", k}, false, mType, 1);
        mValues.back().complex = true;
        const std::size_t a = mValues.size() - 1;
        std::vector<std::size_t> complexes;
        for (std::size_t j = 0; j < mValues.size(); ++j)
            if (mValues[j].complex) complexes.push_back(j);
        std::size_t b =
            chance(2) ? static_cast<std::size_t>(&pick(true, 1) - mValues.data()) : complexes[draw(complexes.size())];
        if (mValues[b].width > 1) b = a;
        const std::string m = add("Mult", 2, 1);
        const std::string type = kFixedTargets[draw(std::size(kFixedTargets))];
        typed(type);
        read(a, m, 1);
        read(b, m, 2);
        mValues.emplace_back(End{m, 1}, false, type, 1);
        mValues.back().complex = true;
    }

    // A kind whose readers see its word: a count of leading bits (its type
    // inherited or given), a reversal, a complement, or a quotient into an
    // explicit type.
    void word() {
        const std::size_t a = static_cast<std::size_t>(&pick(true, 1) - mValues.data());
        const Value v = mValues[a];
        if (v.isFloat || v.width > 1) return;
        std::string block;
        std::string type = v.type;
        switch (draw(4)) {
            case 0: {
                const char* const modes[] = {"Count Leading Zeroes", "Count Leading Ones", "Count Leading Digits"};
                const std::string mode = modes[draw(std::size(modes))];
                block = add("CountLeading", 1, 1, "'" + mode + "'", "value='" + mode + "'");
                type = "count";
                if (chance(3)) typed(type = draw(2) ? "ufix6" : "ufix8");
                break;
            }
            case 1:
                block = add("BitReverse", 1, 1);
                break;
            case 2:
                block = add("Not", 1, 1);
                break;
            default: {
                const auto [n, d] = pair();
                if (mValues[n].isFloat || mValues[n].width != 1 || mValues[d].width != 1) return;
                block = add("Div", 2, 1);
                typed(type = kFixedTargets[draw(std::size(kFixedTargets))]);
                read(n, block, 1);
                read(d, block, 2);
                mValues.emplace_back(End{block, 1}, false, type, 1);
                return;
            }
        }
        read(a, block, 1);
        mValues.emplace_back(End{block, 1}, false, type, 1);
    }

    // Every value no block reads goes out through GPOut, at most five, the
    // last values first (any further ones stay unread); with none left
    // over, the last value does.
    void finish() {
        Design& d = mModel.design;
        d.outputs = 0;
        for (std::size_t k = mValues.size(); k-- > 0 && d.outputs < 5;) {
            const Value& v = mValues[k];
            if (v.reads > 0 || v.from.block == "GPIn") continue;
            d.lines.push_back({v.from, {"GPOut", ++d.outputs}});
            mModel.ulps.push_back(v.ulps);
        }
        if (d.outputs == 0) {
            d.lines.push_back({mValues.back().from, {"GPOut", ++d.outputs}});
            mModel.ulps.push_back(mValues.back().ulps);
        }
    }

    std::size_t indexOf(const Value& v) const { return static_cast<std::size_t>(&v - mValues.data()); }

    // Value `a` converted into `type` by a block of its own.
    std::size_t converted(std::size_t a, const std::string& type) {
        const Value v = mValues[a];
        read(a, add("Convert", 1, 1), 1);
        typed(type);
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, numType(type).isFloat(), type, v.width);
        return mValues.size() - 1;
    }

    // Value `a` negated (its type inherited).
    std::size_t negated(std::size_t a) {
        const Value v = mValues[a];
        read(a, add("Neg", 1, 1), 1);
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, v.isFloat, v.type, v.width);
        return mValues.size() - 1;
    }

    // A constant of a float value's type.
    std::string floatConstant(const std::string& type, const std::string& value) {
        const std::string c = add("Const", 0, 1, value, "value='" + value + "'");
        typed(type);
        return c;
    }

    // The stress draws, of at most about four blocks: in a fixed-point
    // model a function, in a float model an operation at an edge of the
    // range, the three kinds in turn from one the seed chooses, so that
    // models of few draws have each kind.
    void stress(int room) {
        if (room < 3) return delay();
        if (!mFloat) return function();
        switch (mEdgeDraws++ % 3) {
            case 0:
                return edgeProduct();
            case 1:
                return edgeQuotient();
            default:
                return overflowingSum();
        }
    }

    // A fixed-point function of a signed scalar, its negative values
    // included: Sqrt, RecipSqrt, Reciprocal, SinPi or CosPi. Its argument is
    // a value converted into a signed type of 9, 12 or 20 bits (a table,
    // multipartite tables, a table and a product in hardware), a quarter of
    // them negated after, so that the functions read negative values of
    // unsigned sources too. Its type is inherited, but every third square
    // root and function of pi x takes an explicit type of the same fraction
    // bits 4 bits wider, which holds every result the inherited type holds
    // (for every other such root an unsigned one); the draws are counted
    // from the seed, so that the random draws of the models stay the same. The result goes
    // out within its hardware's accuracy (the tables rounded to nearest, the
    // wider datapaths within 1 or 2 units, the simulation rounding twice),
    // and no block reads it.
    void function() {
        std::size_t x = indexOf(pick(true, 1));
        if (mValues[x].isFloat || mValues[x].width > 1) return;
        const char* const types[] = {"sfix9_En3", "sfix12_En4", "sfix20_En10"};
        x = converted(x, types[draw(std::size(types))]);
        if (chance(2)) x = negated(x);
        const char* const kinds[] = {"Sqrt", "RecipSqrt", "Reciprocal", "SinPi", "CosPi"};
        const std::string kind = kinds[draw(std::size(kinds))];
        const Value v = mValues[x];
        const NumType t = numType(v.type);
        const int bits = t.bits;
        read(x, add(kind, 1, 1), 1);
        std::string type = v.type;
        const int count = kind != "RecipSqrt" && kind != "Reciprocal" ? mFunctionDraws++ : 1;
        if (count % 3 == 0) {
            const bool unsignedRoot = kind == "Sqrt" && count % 6 == 3;
            typed(type =
                      (unsignedRoot ? "ufix" : "sfix") + std::to_string(bits + 4) + "_En" + std::to_string(t.fraction));
        }
        mValues.emplace_back(End{mModel.design.blocks.back().name, 1}, false, type, 1);
        mValues.back().ulps = kind.compare(0, 3, "Sin") == 0 || kind.compare(0, 3, "Cos") == 0 ? 2
                              : bits <= 11                                                     ? 1
                              : bits <= 16                                                     ? 2
                                                                                               : 3;
    }

    // A float input of the model, whose edge-biased stimuli hold the edges
    // of the range, else another float value; none (npos) in a model
    // without them.
    std::size_t floatValue() {
        std::vector<std::size_t> inputs;
        for (std::size_t k = 0; k < mValues.size(); ++k)
            if (mValues[k].from.block == "GPIn" && mValues[k].isFloat && !mValues[k].complex) inputs.push_back(k);
        if (!inputs.empty()) return inputs[draw(inputs.size())];
        const std::size_t a = indexOf(pick());
        return mValues[a].isFloat && !mValues[a].complex ? a : std::string::npos;
    }

    // x times the largest number below 1 of its format, times the smallest
    // normal: where x is 1 (and in the first product where x is the
    // smallest normal), of either sign, single and double round the product
    // up to the smallest normal, as the host multiplies; the other
    // precisions, which round with the exponent unbounded, flush it.
    void edgeProduct() {
        const std::size_t a = floatValue();
        if (a == std::string::npos) return;
        const Value v = mValues[a];
        const NumType t = numType(v.type);
        const std::string below = floatConstant(v.type, decimal(1 - std::ldexp(1.0, -(t.wF + 1))));
        const std::string smallest = floatConstant(v.type, decimal(std::ldexp(1.0, 2 - (1 << (t.wE - 1)))));
        const std::string first = add("Mult", 2, 1), second = add("Mult", 2, 1);
        read(a, first, 1);
        mModel.design.lines.push_back({{below, 1}, {first, 2}});
        mModel.design.lines.push_back({{first, 1}, {second, 1}});
        mModel.design.lines.push_back({{smallest, 1}, {second, 2}});
        mValues.emplace_back(End{second, 1}, true, v.type, v.width);
    }

    // x / 2^bias / 2^bias: where x is the largest number, of either sign,
    // the second quotient lies half a subnormal step below the smallest
    // normal, which single and double round it to, as the host divides.
    void edgeQuotient() {
        const std::size_t a = floatValue();
        if (a == std::string::npos) return;
        const Value v = mValues[a];
        const NumType t = numType(v.type);
        const std::string c = floatConstant(v.type, decimal(std::ldexp(1.0, (1 << (t.wE - 1)) - 1)));
        const std::string first = add("Div", 2, 1), second = add("Div", 2, 1);
        read(a, first, 1);
        mModel.design.lines.push_back({{c, 1}, {first, 2}});
        mModel.design.lines.push_back({{first, 1}, {second, 1}});
        mModel.design.lines.push_back({{c, 1}, {second, 2}});
        mValues.emplace_back(End{second, 1}, true, v.type, v.width);
    }

    // (x + x) + y, y minus infinity or -x: where x is the largest number the
    // partial sum overflows in single and double, which give NaN and an
    // infinity, while a float precision keeps the partial sum's exponent
    // open and gives minus infinity and x. Half the single and double
    // values are converted into the float precision of their layout first
    // (float32_m23, float64_m52).
    void overflowingSum() {
        std::size_t a = floatValue();
        if (a == std::string::npos) return;
        const std::string type = mValues[a].type;
        if ((type == "single" || type == "double") && chance(4))
            a = converted(a, type == "single" ? "float32_m23" : "float64_m52");
        const Value v = mValues[a];
        const std::string s = add("Add", 3, 1, "[3 1]", "nInputs='3' value='[3 1]'");
        read(a, s, 1);
        read(a, s, 2);
        if (chance(4)) {
            read(negated(a), s, 3);
        } else {
            mModel.design.lines.push_back({{floatConstant(v.type, "-Inf"), 1}, {s, 3}});
        }
        mValues.emplace_back(End{s, 1}, true, v.type, v.width);
    }

    // A double as the shortest text that reads back as itself.
    static std::string decimal(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    std::mt19937_64 mRandom;
    bool mStress;
    int mEdgeDraws;      // which edge the next float stress draw takes
    int mFunctionDraws;  // the square roots and functions of pi x drawn, counted from a start the seed gives
    std::string mType;
    bool mFloat = false;
    int mVectorWidth = 2;
    RandomModel mModel;
    std::vector<Value> mValues;
    std::string mKinds;
};

}  // namespace

RandomModel randomModel(std::uint64_t seed, bool stress) { return Builder(seed, stress).build(); }

}  // namespace sweep
