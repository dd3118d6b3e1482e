// The delegate bases and the wire access of DelegateIO.
#include "kinds_impl.h"

#include "../primsim_check.h"

#include <simulation/mpz_word.h>

#include <algorithm>

ComplexDelegate::~ComplexDelegate() = default;

DelegateResource::~DelegateResource() = default;

namespace delegate_detail {

void checkDimensions(unsigned rows, unsigned elements, unsigned components) {
    PRIMSIM_CHECK_IN(kOpsSource, rows >= 1 && elements >= 1 && components >= 1);
}

// Control values are expected to fit 32 bits; a wider word gives its low
// 32 bits in two's complement, as the execution model reads them.
int controlValue(const simulation::WideTypedFormat& w) { return simulation::detail::low32(w.value); }

}  // namespace delegate_detail

namespace delegate_detail {

unsigned firstDataOutput(const POperatorInfo& d) {
    PRIMSIM_CHECK_IN(kOpsSource, !d.m_dataOut.empty());
    return d.m_dataOut.front().first;
}

unsigned portSlots(const std::vector<unsigned>& ctrl, const std::vector<simulation::OperatorInfo::DataPort>& data) {
    unsigned slots = 0;
    for (unsigned port : ctrl) slots = std::max(slots, port + 1);
    for (const auto& entry : data) slots = std::max(slots, entry.first + 1);
    return slots;
}

}  // namespace delegate_detail
