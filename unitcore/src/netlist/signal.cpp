// Signals and the fields of floating-point signals.
#include "unitcore/signal.h"

#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"

namespace {

// The layer's shared instance of a format, so that formats compare by
// address and no signal depends on a caller's object.
const Type* shared(const Type* type) {
    // Checked before the casts, which would turn a null into the misleading message about an
    // unknown kind.
    UNITCORE_CHECK(type != nullptr, "Signal: a signal needs a format");
    if (const auto* lib = dynamic_cast<const FPLib*>(type)) return FPLib::get(lib->exp(), lib->frac());
    if (const auto* fp = dynamic_cast<const FloatingPoint*>(type)) return FloatingPoint::get(fp->exp(), fp->frac());
    if (const auto* fixed = dynamic_cast<const FixedPoint*>(type))
        return FixedPoint::get(fixed->width(), fixed->fraction(), fixed->sign());
    UNITCORE_CHECK(false, "Signal: a format of unknown kind");
    return nullptr;
}

}  // namespace

// The format is resolved in the initialisers, so a missing format is reported before a missing
// net. Adoption by the model comes last, once both checks have passed.
Signal::Signal(const Type* type, CNet* net, const std::string& name, const std::string& base)
    : mType(shared(type)), mNet(net), mName(name), mBase(base) {
    UNITCORE_CHECK(net != nullptr, ("signal '" + name + "' needs a net").c_str());
    net->claimWidth(mType->width());
    // With base "add" and name "x" the name offered is "add/x".
    net->nameIfUnnamed(base.empty() ? name : base + "/" + name);
    net->getModel()->adopt(this);
}

Signal::Signal(const Signal* other) : Signal(*other) {}

// A copy shares the net but is adopted as a signal of its own.
Signal::Signal(const Signal& other) : Signal(other.mType, other.mNet, other.mName, other.mBase) {}

Signal::~Signal() {
    CModel* owner = mNet->getModel();
    // The model is reached through the net, so the net must outlive the signal. While the model
    // tears down it deletes its signals itself, and none may be released from under it.
    if (!owner->mTearingDown) owner->release(this);
}

CModel* Signal::model() const { return mNet->getModel(); }

const FloatingPoint* Signal::fp() const { return dynamic_cast<const FloatingPoint*>(mType); }

const FixedPoint* Signal::fxp() const { return dynamic_cast<const FixedPoint*>(mType); }

Signal* Signal::sign() const {
    const FloatingPoint* format = fp();
    UNITCORE_CHECK(format, ("sign: signal '" + mName + "' is not floating point").c_str());
    // The fraction starts at bit 0, the exponent lies above it and the sign on top: with 8
    // exponent and 23 fraction bits the sign is bit 31.
    return unitcore::detail::slice(this, format->exp() + format->frac(), 1, Unsigned(1), "sign", mName + "_sign");
}

Signal* Signal::exponent() const {
    const FloatingPoint* format = fp();
    UNITCORE_CHECK(format, ("exponent: signal '" + mName + "' is not floating point").c_str());
    // The raw field as an unsigned number, with any bias still in it.
    return unitcore::detail::slice(this, format->frac(), format->exp(), Unsigned(format->exp()), "exponent",
                                   mName + "_exp");
}

Signal* Signal::fraction() const {
    const FloatingPoint* format = fp();
    UNITCORE_CHECK(format, ("fraction: signal '" + mName + "' is not floating point").c_str());
    return unitcore::detail::slice(this, 0, format->frac(), Fraction(format->frac()), "fraction", mName + "_frac");
}

Signal* buildFPSignal(bool isIEEE, int wE, int wF, CNet* net, const std::string& name, const std::string& base) {
    // The cast gives both branches the common type that the conditional needs.
    const Type* type = isIEEE ? static_cast<const Type*>(FloatingPoint::get(wE, wF)) : FPLib::get(wE, wF);
    return unitcore::makeOwned<Signal>(type, net, name, base);
}
