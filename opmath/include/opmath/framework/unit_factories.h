// The operator blocks of the design kit built by the operator generators:
// one unit factory per block kind for the model-generation pass
// (unitcore/modelgenpass.h), and the entry that registers them.
//
// For a block, the pass calls initParam, then setupParam on a fresh unit
// description, then createUnit with that description, and finally asks for
// the port and wire mapping; all calls for one block come before initParam
// of the next, from one thread. A factory reads the block's parameters into
// the description, builds the generator for the block's number formats,
// wraps it in a new CMathFunc of the model (which owns it) and ties the
// generator's last input, its enable, to the model's constant one. The
// block never drives that input: a generator has one input more than the
// factory's numInputs.
//
// The factories are static objects of the library; they keep a little
// state of the block being built (the floating-point indicator of the base,
// a port count, a bank count) and never own the units they create.
//
// Values the pass leaves in the description are passed to the generators
// as they are, and an unsupported one is refused by the generator. What a
// factory itself reads and cannot use fails a check: a fixed-point format
// or an integer parameter the pass did not provide, and polynomial data
// that gives no usable coefficient bank ("MODELGEN_BAD_PARAMETER").
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include <simulation/amath.h>
#include <unitcore/generator.h>
#include <unitcore/modelgenpass.h>

#include "opmath/fparith/hw_fp_fused_multifunction.h"

class DMFloatExpE;
class DMFloatLoge;
class FixedPoint;

// Makes the factories known to model generation: declares the
// configuration callback that registers a factory for each operator block
// type with every model-generation pass of the process, until the library
// is unloaded. Calling it again declares the same callback, which the pass
// runs once.
void requireMathematicalFunctions();

// The base of the library's factories: createUnit stays to be defined.
class CVarMathFuncInterface : public fsdk::CModelGenPass::UnitFactory {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override = 0;

protected:
    // A new unit of the model around the generator, its enable (the last
    // input) tied to the model's constant one.
    static CFuncUnit* wrap(CModel* model, const std::string& name, std::unique_ptr<DecomposeMathFunc> generator);
    // The fixed-point format of port k of the description (inputs first).
    static const FixedPoint& portFormat(const FuncUnitInfo& info, std::size_t k);
    // Integer parameter k of the description.
    static int intParam(const FuncUnitInfo& info, std::size_t k);
    // The block's "floatRoundingMode": rounding 1 (correct) unless it is
    // "faithfulRounding" (0).
    static void readRounding(FuncUnitInfo& info, const fsdk::Block& block);
    // The block's "trigRangeReduction" as intParams[0]: 0 for "false",
    // otherwise 1.
    static void readRangeReduction(FuncUnitInfo& info, const fsdk::Block& block);
    // The block's "mathInputInterval1To2" ("true" sets it) and "mathMethod"
    // (a number replaces mode), then its rounding.
    static void readFloatOrFixed(FuncUnitInfo& info, const fsdk::Block& block);
};

namespace opmath {

// The floating-point generator T of a block's format; the exponential and
// the logarithm are built with their flag set.
template <class T>
std::unique_ptr<DecomposeMathFunc> floatGenerator(unsigned wE, unsigned wF) {
    return std::make_unique<T>(wE, wF);
}
template <>
std::unique_ptr<DecomposeMathFunc> floatGenerator<DMFloatExpE>(unsigned wE, unsigned wF);
template <>
std::unique_ptr<DecomposeMathFunc> floatGenerator<DMFloatLoge>(unsigned wE, unsigned wF);

}  // namespace opmath

// T of the block's floating-point format.
template <class T>
class CVarMathFuncFactory : public CVarMathFuncInterface {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        return wrap(model, name, opmath::floatGenerator<T>(info.wE, info.wF));
    }
};

// The sine or the cosine, with argument reduction unless the block's
// "trigRangeReduction" is "false".
template <class T>
class CVarTrigFuncFactory : public CVarMathFuncInterface {
public:
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override { readRangeReduction(info, block); }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        return wrap(model, name, std::make_unique<T>(info.wE, info.wF, intParam(info, 0) == 0, false));
    }
};

// The reciprocal or the square root, rounded as the block asks.
template <class T>
class CVarMathFuncRoundingFactory : public CVarMathFuncInterface {
public:
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override { readRounding(info, block); }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        return wrap(model, name, std::make_unique<T>(info.wE, info.wF, info.rounding == 1));
    }
};

// The floating-point factory F for a floating-point block; otherwise the
// fixed-point generator X of the first two port formats, the block's input
// interval ("mathInputInterval1To2") and method ("mathMethod").
template <class F, class X>
class CVarMathFlFiFactory : public F {
public:
    using typename F::FuncUnitInfo;
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override {
        CVarMathFuncInterface::readFloatOrFixed(info, block);
    }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        if (this->m_isFloat) return F::createUnit(model, name, info);
        return CVarMathFuncInterface::wrap(
            model, name,
            std::make_unique<X>(CVarMathFuncInterface::portFormat(info, 0), CVarMathFuncInterface::portFormat(info, 1),
                                info.inputInterval1To2, info.mode));
    }
};

// A floating-point T with N block inputs and M outputs.
template <class T, int N, int M>
class CVarMathInOutFactory : public CVarMathFuncFactory<T> {
public:
    int numInputs() override { return N; }
    int numOutputs() override { return M; }
};

namespace opmath {

// The table argument of the fixed-point sin(pi x) and cos(pi x) for an
// input format: its fraction bits less 2, at most 10.
int sinCosPiTableBits(const FixedPoint& input);
// DMFxPSinCosPiX of the first two port formats with the output selector
// (0 both, 1 the sine, 2 the cosine).
std::unique_ptr<DecomposeMathFunc> fixedSinCosPi(const fsdk::CModelGenPass::UnitFactory::FuncUnitInfo& info,
                                                 int selector);

}  // namespace opmath

// sin(pi x) (k = 1) or cos(pi x) (k = 2): floating-point T, or the
// fixed-point generator of that one output.
template <class T, int k>
class CVarFlFiSinCosFactory : public CVarMathFuncFactory<T> {
public:
    using typename CVarMathFuncFactory<T>::FuncUnitInfo;
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        if (this->m_isFloat) return CVarMathFuncFactory<T>::createUnit(model, name, info);
        return CVarMathFuncInterface::wrap(model, name, opmath::fixedSinCosPi(info, k));
    }
};

// Factories of N block inputs and M outputs; createUnit stays to be defined.
template <int N, int M>
class CVarPrecInOutInterface : public CVarMathFuncInterface {
public:
    int numInputs() override { return N; }
    int numOutputs() override { return M; }
};

// Sum and difference of two inputs, faithfully rounded when the block's
// asking for faithful rounding equals the polarity.
template <class T>
class CVarPrecIn2Out2RoundFactory : public CVarMathInOutFactory<T, 2, 2> {
public:
    using typename CVarMathInOutFactory<T, 2, 2>::FuncUnitInfo;
    explicit CVarPrecIn2Out2RoundFactory(bool faithfulPolarity) : m_faithfulPolarity(faithfulPolarity) {}
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override {
        CVarMathFuncInterface::readRounding(info, block);
    }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        return CVarMathFuncInterface::wrap(
            model, name, std::make_unique<T>(info.wE, info.wF, (info.rounding == 0) == m_faithfulPolarity));
    }

private:
    bool m_faithfulPolarity;
};

// x 2^n.
class CMultPow2Factory : public CVarPrecInOutInterface<2, 1> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

// The comparison of the kind the pass puts into mode.
class CVarPrecCompareFactory : public CVarPrecInOutInterface<2, 1> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

// The minimum (k = 0) or the maximum (k = 1).
template <int k>
class CVarPrecMinMaxFactory : public CVarPrecInOutInterface<2, 1> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

// The floating-point divider, rounded as the block asks, or the fixed-point
// divider of the three port formats.
class CVarDivideFactory : public CVarPrecInOutInterface<2, 1> {
public:
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override { readRounding(info, block); }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

// The comparison chosen at run time by the block's "comparePortSelect".
class CVarCompareCtrlFactory : public CVarPrecInOutInterface<3, 1> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
    std::pair<fsdk::ValueRefBase<const fsdk::Value>, int> portMap(int i) override;
};

// The minimum or maximum chosen at run time by the block's
// "minMaxPortSelect".
class CVarMinMaxCtrlFactory : public CVarPrecInOutInterface<3, 1> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
    std::pair<fsdk::ValueRefBase<const fsdk::Value>, int> portMap(int i) override;
};

// The fixed-point multi-function unit: x, y, z, the select and the
// operation code in; the result and the flag out.
class CVarFusedMfuncFixedFactory : public CVarPrecInOutInterface<5, 2> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
    std::pair<fsdk::ValueRefBase<const fsdk::Value>, int> portMap(int i) override;
    fsdk::ValueRefBase<const fsdk::Value> wireMap(int i) override;
};

// The fused fixed-point sin(pi x) and cos(pi x).
class CVarFixedSinCosFactory : public CVarPrecInOutInterface<1, 2> {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
    fsdk::ValueRefBase<const fsdk::Value> wireMap(int i) override;
};

// The floating-point multi-function unit, mapped as the fixed-point one.
class CVarFusedMfuncFloatFactory : public CVarMathInOutFactory<DMFloatFusedMultiFunction, 5, 2> {
public:
    std::pair<fsdk::ValueRefBase<const fsdk::Value>, int> portMap(int i) override;
    fsdk::ValueRefBase<const fsdk::Value> wireMap(int i) override;
};

// The conversion the pass puts into mode: 0 fixed to floating point, 1
// floating to fixed point, any other floating point to floating point.
class CVarCastFactory : public CVarMathFuncInterface {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

// The absolute value.
class CVarPrecAbsFactory : public CVarMathFuncInterface {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;
};

class DMFloatFPCAdderTree;
class DMFloatFPCIEEEAdderTree;
class DMFloatFPCDotProduct;
class DMFloatFPCIEEEDotProduct;

// The sum or the scalar product of the block's inputs, one unit input per
// block port: the generator Internal, whose result stays in the internal
// format, for a mode above 0 (passed on as its last argument), else Ieee.
template <class Internal, class Ieee>
class CVarTreeFactory : public CVarMathFuncInterface {
public:
    void initParam(const fsdk::Block& block, bool isFloat) override;
    int numInputs() override { return static_cast<int>(m_numInputs); }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;

private:
    unsigned long long m_numInputs = 0;  // of the block last prepared
};

class CVarAdderTreeFactory : public CVarTreeFactory<DMFloatFPCAdderTree, DMFloatFPCIEEEAdderTree> {};
class CVarScalarProductFactory : public CVarTreeFactory<DMFloatFPCDotProduct, DMFloatFPCIEEEDotProduct> {};

// The polynomial of the block's "polynomialData" (one tuple of
// coefficients a0, a1, ... per bank; "polynomialBanks" banks, the bank
// chosen by a second input when there are two or more), in the block's
// floating-point format. The coefficients are read at their full
// precision; the generator keeps its own copies, so the factory's are
// freed once the unit is made (or when the next block is prepared).
class CFusedHornerFactory : public CVarMathFuncInterface {
public:
    void initParam(const fsdk::Block& block, bool isFloat) override;
    void setupParam(FuncUnitInfo& info, const fsdk::Block& block) override;
    int numInputs() override { return m_banks < 2 ? 1 : 2; }
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override;

    // The coefficient values the factory holds now.
    std::size_t heldValues() const { return m_coefficientValues.size(); }

private:
    int m_banks = 1;
    std::deque<simulation::MPFR> m_coefficientValues;  // stable addresses for the description's pointers
};
