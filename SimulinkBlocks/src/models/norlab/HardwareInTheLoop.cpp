// The hardware-in-the-loop model: a subsystem replaced by the same design in
// an FPGA on a board reached over JTAG. Each step exchanges the block's
// values with the design through a HILSession.
#include "HILSession.h"
#include "NorLabFactories.h"

#include <blockdossier/ModelPorts.h>
#include <parammap/ParamMap.h>

#include <memory>

namespace {

// Owns the session from start until the next start or the model's end. outputs dereferences it
// unchecked, so a start must have succeeded before the first step.
class HardwareInTheLoop : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        std::string const inputNames = parameters.get_string("InputNames");
        std::string const inputWidths = parameters.get_string("InputWidth");
        std::string const inputRepresentations = parameters.get_string("InputRepresentation");
        std::string const outputNames = parameters.get_string("OutputNames");
        std::string const outputWidths = parameters.get_string("OutputWidth");
        std::string const outputRepresentations = parameters.get_string("OutputRepresentation");
        std::string const inputExports = parameters.get_string("InputExport");
        std::string const outputExports = parameters.get_string("OutputExport");
        std::string const cable = parameters.get_string("JtagCableName");
        std::string const device = parameters.get_string("JtagDeviceName");
        bool const burstMode = parameters.get_bool("BurstMode");
        int const burstLength = parameters.get_int("BurstLength");
        bool const frameMode = parameters.get_bool("FrameMode");
        int const sop = parameters.get_int("SOP");
        int const outValid = parameters.get_int("OutValid");
        int const drLength = parameters.get_int("DR_length");
        // Checked here as a user's parameter, before the session's constructor would report the
        // same value as an internal error.
        require_in_range(parameters, "DR_length", drLength, HILSession::kMinFrameBits, HILSession::kMaxFrameBits);
        bool const assertClear = parameters.get_bool("AssertSclrBeforeSimulation");
        parameters.get_string("InputFPP");
        parameters.get_string("OutputFPP");
        int const designId = parameters.get_int("HDX_NODE_INFO");

        // Dropping the old session first closes its link and frees its 8 MiB buffer before the new
        // one is allocated; if the constructor then throws, no stale session remains.
        session.reset();
        // SOP and OutValid count ports from 1, the session from 0: SOP 1 becomes 0, and SOP 0
        // becomes -1, which setup_ports refuses in frame mode.
        session = std::make_unique<HILSession>(drLength, burstMode, burstLength, frameMode, sop - 1, outValid - 1);
        // open must precede setup_ports, which compares the port widths with the sizes read from
        // the hardware.
        session->open(cable, device, assertClear, designId);
        session->setup_ports(inputNames, inputWidths, inputRepresentations, outputNames, outputWidths,
                             outputRepresentations, inputExports, outputExports);
    }

    // Each call fills one frame slot and may trigger an exchange, so an extra call within a step
    // would shift the burst. The results are written through the pointers in outputs, and the same
    // container is returned.
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        session->step(inputs, outputs);
        return outputs;
    }

private:
    std::unique_ptr<HILSession> session;
};

} // namespace

Model* HardwareInTheLoopFactory::create(ParamMap&, BlockDossier*) { return new HardwareInTheLoop; }
