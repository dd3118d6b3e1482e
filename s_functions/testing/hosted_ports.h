// A unit model's port units "xIn" and "qOut" bound to buffers of the test,
// as a block's host binds them, and the model made and reset: what a test
// steps directly to have the values a block must show.
#pragma once

#include <unitcore/boundary.h>
#include <unitcore/model.h>

#include <cstdint>
#include <vector>

struct HostedPorts {
    explicit HostedPorts(CModel& model) {
        for (CInOutBase* unit : model.getBoundaryUnits()) {
            const bool in = unit->getGroupName() == "xIn";
            if (!in && unit->getGroupName() != "qOut") continue;
            std::vector<std::int64_t>& values = in ? x : q;
            values.assign(static_cast<size_t>(unit->countBoundaryPorts() - 2), 0);
            static_cast<CPortBase*>(unit)->SetValuePtr(values.data(), in ? &valid : &validOut,
                                                       in ? &channel : &channelOut);
        }
        model.Make("");
        model.Reset();
    }

    // The data values of "xIn" and "qOut".
    std::vector<std::int64_t> x, q;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;
};
