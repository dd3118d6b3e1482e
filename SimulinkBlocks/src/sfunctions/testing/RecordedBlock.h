// The record of one block of the block set as the Java layer leaves it for
// a simulation: registered in block_factory under the block's path, with a
// stand-in for the block's Java peer that describes its ports (static part,
// then formats) and names its model, so that the block set S-functions find
// it as they find the real ones.
#pragma once

#include "FakePeer.h"
#include "ModelBlock.h"

#include <blockdossier/BlockDossier.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace blocktest {

using modeltest::Port;

class RecordedBlock {
public:
    RecordedBlock(std::string const& path, std::vector<std::string> params, std::vector<Port> in, std::vector<Port> out,
                  std::vector<Port> extra = {}, bool feedthrough = true)
        : record(block_factory.get_block(path.c_str(), &peer)), ports{std::move(in), std::move(out), std::move(extra)}
    {
        peer.dossier = record.get();
        peer.parameter_names = std::move(params);
        record->setup(static_cast<int>(peer.parameter_names.size()), static_cast<int>(ports[0].size()),
                      static_cast<int>(ports[1].size()), static_cast<int>(ports[2].size()), feedthrough);
        record->initialise_param_names();
        peer.static_ports = [this](BlockDossier& d) { modeltest::describe_ports(d, ports, true); };
        peer.complete = [this](BlockDossier& d) { modeltest::describe_ports(d, ports, false); };
    }

    ~RecordedBlock() { block_factory.remove(record->name); }
    RecordedBlock(RecordedBlock const&) = delete;
    RecordedBlock& operator=(RecordedBlock const&) = delete;

    // The model that simulates the block: library, model and the library's directory.
    RecordedBlock& model(std::string library, std::string model, std::string directory)
    {
        peer.library = std::move(library);
        peer.model = std::move(model);
        peer.directory = std::move(directory);
        return *this;
    }

    FakePeer peer;
    std::unique_ptr<BlockDossier> record;
    std::vector<Port> ports[3];
};

// Port shorthands (fixed-point ports: modeltest::fixed_port).

inline Port simulinkPort()
{
    Port p;
    p.simulink_typed = true;
    return p;
}

inline Port doublePort(bool is_complex = false)
{
    Port p;
    p.is_double = true;
    p.is_complex = is_complex;
    return p;
}

} // namespace blocktest
