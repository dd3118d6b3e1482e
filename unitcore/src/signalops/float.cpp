// The classes of floating-point values and the floating-point arithmetic.
#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace detail {

namespace {

// Builds floating-point cells and sorts floating-point values into zero, normal, infinity and NaN.
// The arithmetic functions pass through sameFormat, which checks that the operands agree, and then
// floatCell, which records formats and model options in one cell and accepts IEEE operands only.
// getExceptions derives the class flags from the exponent and fraction, or from the two code bits
// on top of an FPLib word. fpRecode uses those flags to translate between the two encodings.
const FloatingPoint* ieeeFormat(const Signal* x, const char* op) {
    const FloatingPoint* format = need(x, op)->fp();
    UNITCORE_CHECK(format && !dynamic_cast<const FPLib*>(format),
                   (std::string(op) + ": signal '" + x->name() + "' is not an IEEE float").c_str());
    return format;
}

}  // namespace

Signal* floatCell(OpBuilder& op, CellKind kind, const std::vector<Signal*>& operands, const FloatingPoint* result,
                  bool tiesAway, bool negate) {
    CellParams params;
    std::vector<CNet*> nets;
    for (const Signal* x : operands) {
        // The message carries the cell kind's name, so a failure in fpSub is reported under the
        // FPAdd kind.
        const FloatingPoint* format = ieeeFormat(x, cellKindName(kind));
        params.floats.push_back({format->exp(), format->frac()});
        nets.push_back(x->net());
    }
    // The result format goes last, after one entry per operand in operand order.
    params.floats.push_back({result->exp(), result->frac()});
    params.subnormals = op.model()->getOptions()->subnormals;
    // Needs both the model option and a result in the host layout; other formats leave it off.
    params.subnormalGrid = op.model()->getOptions()->hostUnderflow && result->isHostLayout();
    params.tiesAway = tiesAway;
    params.negate = negate;
    // Looked up from the two widths alone, so the type does not depend on which subclass result
    // points to.
    const FloatingPoint* type = FloatingPoint::get(result->exp(), result->frac());
    return op.result(type, op.cell(kind, std::move(params), nets, type));
}

}  // namespace detail
}  // namespace unitcore

namespace {

// One cell whose operands share the result's format.
Signal* sameFormat(const char* opName, CellKind kind, const std::vector<Signal*>& operands, Signal* en,
                   const std::string& name, bool negate) {
    OpBuilder op(opName, name, operands.front(), en);
    // This may be null when the first operand is no float. The loop starts with that same operand,
    // so its check catches the case before format is used.
    const FloatingPoint* format = need(operands.front(), opName)->fp();
    for (const Signal* x : operands) {
        const FloatingPoint* f = need(x, opName)->fp();
        UNITCORE_CHECK(format && f && f->exp() == format->exp() && f->frac() == format->frac(),
                       (std::string(opName) + ": the operands must share one floating-point format").c_str());
    }
    return floatCell(op, kind, operands, format, false, negate);
}

}  // namespace

Signal* fpAdd(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return sameFormat("fpAdd", CellKind::FPAdd, {a, b}, en, name, false);
}

// Subtraction has no cell kind of its own: it is the FPAdd cell with negate set, as fpMultSub is
// the FPFma cell with negate set.
Signal* fpSub(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return sameFormat("fpSub", CellKind::FPAdd, {a, b}, en, name, true);
}

Signal* fpMul(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return sameFormat("fpMul", CellKind::FPMul, {a, b}, en, name, false);
}

Signal* fpMultAdd(Signal* a, Signal* b, Signal* c, Signal* en, const std::string& name, bool, bool) {
    return sameFormat("fpMultAdd", CellKind::FPFma, {a, b, c}, en, name, false);
}

Signal* fpMultSub(Signal* a, Signal* b, Signal* c, Signal* en, const std::string& name, bool) {
    return sameFormat("fpMultSub", CellKind::FPFma, {a, b, c}, en, name, true);
}

Signal* fpRecode(Signal* x, const FloatingPoint* to, Signal* en, const std::string& name) {
    const FloatingPoint* from = unitcore::detail::need(x, "fpRecode")->fp();
    UNITCORE_CHECK(from && to && from->exp() == to->exp() && from->frac() == to->frac(),
                   ("fpRecode: signal '" + x->name() + "' has other floating-point widths").c_str());
    const bool toFPLib = dynamic_cast<const FPLib*>(to) != nullptr;
    // Both formats are on the same side, so x itself is returned and name and en have no effect.
    if (toFPLib == (dynamic_cast<const FPLib*>(from) != nullptr)) return x;
    const std::string n = name.empty() ? x->name() + "_recoded" : name;
    // Subnormals are flushed here, so an IEEE input with a zero exponent counts as zero whatever
    // its fraction.
    const _ExceptionSignals classes = getExceptions(x, en, true);
    const int fields = from->exp() + from->frac() + 1;
    // The two code bits go above the copied sign, exponent and fraction: 00 zero, 01 normal, 10
    // infinity, 11 NaN. With 8 exponent and 23 fraction bits, 32 bits become 34.
    if (toFPLib)
        return conc(Or(classes.infinity, classes.nan, en, n + "_codeHigh"),
                    Or(classes.normal, classes.nan, en, n + "_codeLow"), range(x, fields - 1, 0), n, to);
    // The fields as unsigned words, so that the selections keep their widths.
    CModel* model = x->model();
    const int wE = from->exp(), wF = from->frac();
    const auto word = [&](SINT value, int width) { return constant(model, Unsigned(width), value); };
    // An FPLib word states its class in the code bits, so the IEEE fields are rewritten from the
    // flags instead of trusted as they stand.
    Signal* special = Or(classes.infinity, classes.nan, en, n + "_special");
    // Infinity and NaN get the all-ones exponent (255 for 8 bits), zero gets 0, and a normal value
    // keeps its field.
    Signal* exponent = mux(mux(range(x, wF + wE - 1, wF, Unsigned(wE)), word((SINT{1} << wE) - 1, wE), special, en),
                           word(0, wE), classes.zero, en, n + "_exponent");
    Signal* fraction = range(x, wF - 1, 0, Unsigned(wF));
    // Setting the top fraction bit keeps a NaN's fraction from being zero; with an all-ones
    // exponent, a zero fraction would read as infinity.
    Signal* quiet = Or(fraction, word(SINT{1} << (wF - 1), wF), en, n + "_quiet");
    fraction = mux(mux(fraction, quiet, classes.nan, en), word(0, wF), Or(classes.zero, classes.infinity, en), en,
                   n + "_fraction");
    // The sign bit is copied for every class, so zeros and infinities keep theirs.
    return conc(of(x, wE + wF), exponent, fraction, n, FloatingPoint::get(wE, wF));
}

_ExceptionSignals getExceptions(Signal* x, Signal* en, bool flushSubnormals, bool) {
    const FloatingPoint* format = unitcore::detail::need(x, "getExceptions")->fp();
    UNITCORE_CHECK(format, ("getExceptions: signal '" + x->name() + "' is not floating point").c_str());
    const std::string& n = x->name();
    Signal* fracZero = NOrR(x->fraction(), en, n + "_fracZero");
    if (dynamic_cast<const FPLib*>(format)) {
        // The code sits in the top two bits, above the sign; the exponent field is not consulted
        // for this format.
        Signal* code = range(x, x->width() - 1, x->width() - 2, Unsigned(2), n + "_code");
        Signal* high = of(code, 1, n + "_codeHigh");
        Signal* low = of(code, 0, n + "_codeLow");
        return {Nor(high, low, en, n + "_isZero"), And(inv(high, en, n + "_notHigh"), low, en, n + "_isNormal"),
                And(high, inv(low, en, n + "_notLow"), en, n + "_isInf"), And(high, low, en, n + "_isNaN"), fracZero};
    }
    Signal* exponent = x->exponent();
    Signal* expZero = NOrR(exponent, en, n + "_expZero");
    Signal* expOnes = AndR(exponent, en, n + "_expOnes");
    // Without flushing, a subnormal sets none of the four class flags: its exponent is zero, which
    // rules out normal, and its fraction is not, which rules out zero.
    Signal* isZero = flushSubnormals ? expZero : And(expZero, fracZero, en, n + "_isZero");
    // An all-ones exponent is split by the fraction: zero means infinity, anything else NaN.
    return {isZero, Nor(expZero, expOnes, en, n + "_isNormal"), And(expOnes, fracZero, en, n + "_isInf"),
            And(expOnes, inv(fracZero, en, n + "_fracNotZero"), en, n + "_isNaN"), fracZero};
}
