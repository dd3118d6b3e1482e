// The fixed-point sine.
#include "opmath/fixed/hw_fxp_sin.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/frame.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

// Builds a sine unit from a table of polynomial coefficients and an evaluator. The top bits of x
// address the table and the remaining bits become the polynomial's argument, so the table must be
// made first: it decides where x is split. The enable net goes to both stages.
constexpr const char* kSinCache = "sin.cache";

// The name "<prefix>_uid<N>" made local to the unit, as output units are.
std::string localName(CMathFunc* unit, const char* prefix) {
    // The number is the unit counter plus one at the moment of the call, so a name depends on when
    // it is requested.
    CModel* model = unit->getModel();
    return model->CreateLocalName(std::string(prefix) + "_uid" + std::to_string(model->getUnitCounter() + 1),
                                  unit->GetName());
}

}  // namespace

DMFUniqueId DMFxPSin::m_classId;

DMFxPSin::DMFxPSin(const FixedPoint& in, const FixedPoint& out) : m_inFormat(in), m_outFormat(out) {}

// The angle is in radians, with no factor of pi.
void DMFxPSin::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                        std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_sin(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPSin::decompose(CMathFunc* unit) {
    CModel* model = unit->getModel();
    const int wIn = m_inFormat.width(), fIn = m_inFormat.fraction(), wOut = m_outFormat.width();
    const bool isSigned = m_inFormat.sign();
    Signal* x = opmath::fixed::takeInput(unit, 0, FixedPoint::get(wIn, fIn, isSigned), "x");
    Signal* en = opmath::fixed::takeEnable(unit);

    const auto tableName = localName(unit, "tableGenerator");
    const opmath::CoefficientTable table = opmath::coefficientTable(
        model,
        std::make_unique<DMFxPTableGenerator>(model->getOptions(), static_cast<unsigned>(wIn),
                                              static_cast<unsigned>(wOut), 2u, kSinCache, ""),
        [&](int a) { return range(x, wIn - 1, wIn - a, Unsigned(a), "sinTableAddr"); }, en->net(), tableName);
    // The address callback and this split must agree. With wIn = 16 and a = 7, bits 15 to 9
    // address the table and bits 8 to 0 form the argument.
    const int a = table.addressBits;
    Signal* argument = range(x, wIn - a - 1, 0, FixedPoint::get(wIn - a, fIn, isSigned), "sinPolyArg");
    Signal* p = opmath::evaluatePolynomial(argument, table, en->net(), localName(unit, "sinPolynomialEvaluator"),
                                           "sinPolyOut", unit->GetName());
    const int fP = p->fxp()->fraction();
    // Takes the wOut bits just below the binary point and truncates the rest: with fP = 20 and
    // wOut = 16, bits 19 to 4.
    opmath::driveOutput(unit, 0, p, fP - 1, fP - wOut, "R");
    return true;
}
