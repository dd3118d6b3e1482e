// The parameter checks of the IP models: the first parameter that does not
// hold is refused with "IP_MODEL_BAD_PARAMETER", naming the model, the
// parameter and its value.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "unitcore/messages.h"

namespace unitcore {

class ParamCheck {
public:
    explicit ParamCheck(const std::string& model) : mModel(model) {}

    template <class T>
    void require(bool holds, const char* parameter, const T& value) const {
        if (holds) return;
        std::ostringstream text;
        text << value;
        FENBA_showErrorMessage("IP_MODEL_BAD_PARAMETER",
                               {{"model", mModel}, {"parameter", parameter}, {"value", text.str()}});
    }
    void atLeast(int value, int least, const char* parameter) const { require(value >= least, parameter, value); }
    void rate(double value, const char* parameter) const {
        require(value > 0.0 && std::isfinite(value), parameter, value);
    }

private:
    const std::string& mModel;
};

}  // namespace unitcore
