// Native builders of the IP blocks. The CIC and FIR filters, the mixer and
// the channel viewer are fixed cores of the device periphery: each builds
// the block's IP model (unitcore/ipblockmodels.h) from the block's
// attributes, so the core's parameters are checked, and places a black box
// (unitcore/blackbox.h) on the block's typed ports, named after that model.
// A parameter the model refuses is an error naming the block. The NCO is
// built as the NCO model's datapath (ncodatapath.h) on the block's ports.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fsdk/busblocks_names.h"
#include "fsdk/corevalues.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/wire.h"
#include "ipmodels/ncodatapath.h"
#include "modelgen/modelgen.h"
#include "netlist/owned.h"
#include "signalops/fixedconvert.h"
#include "unitcore/blackbox.h"
#include "unitcore/device.h"
#include "unitcore/ipblockmodels.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::PureValueRef;
using fsdk::StaticString;

namespace {

[[noreturn]] void refused(const Block& block, const std::string& reason) {
    FENBA_showErrorMessage("MODELGEN_IP_BLOCK_REFUSED", {{"block", Instance::pathOf(block)}, {"reason", reason}});
}

// The IP model `make` builds; its refusal becomes the block's error.
template <class Make>
std::unique_ptr<CModel> checkedCore(const Block& block, const Make& make) {
    try {
        return make();
    } catch (const FENBAException& refusal) {
        if (refusal.getKey() != "IP_MODEL_BAD_PARAMETER") throw;
        refused(block, refusal.getMessage());
    }
}

// The parameter's number; null when it is missing, no number or infinite.
const fsdk::NumberValue* numberOf(const fsdk::Node& block, const StaticString& name) {
    const fsdk::NumberValue* value = numberParam(block, name);
    return value && !value->isSpecial() ? value : nullptr;
}

const fsdk::NumberValue& required(const Block& block, const StaticString& name) {
    const fsdk::NumberValue* value = numberOf(block, name);
    if (!value) badParameter(block, name);
    return *value;
}

double number(const Block& block, const StaticString& name) { return required(block, name).toDouble(); }

// A whole number taken toward zero, as the kit's typing reads it; `absent`
// stands in for a missing one where the kit has a default.
int whole(const Block& block, const StaticString& name) { return required(block, name).toInt(); }
int whole(const Block& block, const StaticString& name, int absent) {
    return numberOf(block, name) ? whole(block, name) : absent;
}

// Whether a port or wire key is the signal `name` or one of its elements:
// the key itself, (name, k), or with `numbered` a plain number k (the
// elements of the signal the kit numbers alone). A null name takes the
// numbered elements only.
bool isOfSignal(const Block& block, const PureValueRef& item, const StaticString* name, bool numbered) {
    const auto isNumber = [](const fsdk::Value* v) { return dynamic_cast<const fsdk::NumberValue*>(v) != nullptr; };
    if (numbered && isNumber(item.get_ptr())) return true;
    if (!name) return false;
    const PureValueRef signal = key(block, *name);
    if (item == signal) return true;
    const auto* pair = dynamic_cast<const fsdk::TupleValue*>(item.get_ptr());
    return pair && pair->size() == 2 && pair->at(0) == signal && isNumber(pair->at(1).get_ptr());
}

std::vector<const fsdk::Port*> inputsOf(const Block& block, const StaticString* name, bool numbered = false) {
    std::vector<const fsdk::Port*> ports;
    for (const fsdk::Port& port : block.ports())
        if (isOfSignal(block, port.getName(), name, numbered)) ports.push_back(&port);
    return ports;
}

std::vector<const fsdk::Wire*> wiresOf(const Block& block, const StaticString* name, bool numbered = false) {
    std::vector<const fsdk::Wire*> wires;
    for (const fsdk::Wire& wire : block)
        if (isOfSignal(block, wire.getName(), name, numbered)) wires.push_back(&wire);
    return wires;
}

// The type of a signal's first port or wire; invalid when it has none.
template <class Item>
fsdk::NumTypeSpec typeOf(Instance& instance, const std::vector<const Item*>& items) {
    return items.empty() ? fsdk::NumTypeSpec() : instance.typeOf(*items.front());
}

// The width of a signal, 0 when it has no port or wire.
template <class Item>
int widthOf(Instance& instance, const std::vector<const Item*>& items) {
    return items.empty() ? 0 : formatOf(typeOf(instance, items))->width();
}

std::string deviceOf(const CModel& model) {
    const Device* device = model.getOptions()->getDevice();
    return device ? device->getFamily() : "";
}

// The black box of the core on every connected input and every wire of the
// block, in the block's numbering, typed as the instance types them.
void place(Instance& instance, const Block& block, std::unique_ptr<CModel> core) {
    CModel& model = instance.model();
    const fsdk::PortOrderingHandler& ordering = orderingOf(block);
    std::vector<std::string> inputNames, outputNames;
    std::vector<Signal*> inputs, outputs;
    for (int n = 0; n < Instance::inputCount(block); ++n) {
        const fsdk::Port& port = ordering.getInputPortByNumber(block, n);
        inputNames.push_back(port.getName()->toString());
        inputs.push_back(instance.signalOf(port.getWire()));
    }
    for (int n = 0; n < static_cast<int>(block.size()); ++n) {
        const fsdk::Wire& wire = ordering.getOutputWireByNumber(block, n);
        outputNames.push_back(wire.getName()->toString());
        outputs.push_back(instance.signalOf(wire));
    }
    const std::string component = core->get_name();
    auto* box = makeOwned<CBlackBoxUnit>(&model, model.CreateLocalName("core", Instance::pathOf(block)), component,
                                         inputNames, outputNames, std::move(core));
    for (size_t i = 0; i < inputs.size(); ++i) {
        CFuncUnitPort& port = box->getInPort(static_cast<int>(i));
        port.setType(inputs[i]->type());
        port.connect(inputs[i]->net());
    }
    for (size_t j = 0; j < outputs.size(); ++j) {
        CFuncUnitPort& port = box->getOutPort(static_cast<int>(j));
        port.setType(outputs[j]->type());
        port.connect(outputs[j]->net());
    }
}

// The name of the block's IP model, unique in the model being built.
std::string coreName(Instance& instance, const Block& block) {
    return instance.model().CreateLocalName(Instance::pathOf(block), "");
}

// An interpolating or decimating CIC filter. The kit's rate factor is the
// output rate over the input rate; the model takes the integer rate change.
void buildCIC(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    const PureValueRef kind = block.getParam(key(block, fsdk::A_CIC_SCALE_TYPE));
    const bool interpolating = kind == key(block, fsdk::A_CIC_SCALE_INTERP);
    if (!interpolating && kind != key(block, fsdk::A_CIC_SCALE_DECIM)) badParameter(block, fsdk::A_CIC_SCALE_TYPE);
    const double inputRate = number(block, fsdk::A_CIC_INPUT_RATE);
    const double factor = number(block, fsdk::A_CIC_RATE_FACTOR);
    const int stages = whole(block, fsdk::A_CIC_STAGE_COUNT);
    const int channels = whole(block, fsdk::A_CIC_CHANNEL_COUNT);
    const int delay = whole(block, fsdk::A_CIC_DELAY_COUNT);
    const int inBits = widthOf(instance, inputsOf(block, &fsdk::A_CIC_PORT_DATA, true));
    const std::string name = coreName(instance, block);
    std::string message;
    std::unique_ptr<CModel> core;
    bool accepted = false;
    if (interpolating) {
        auto cic = std::make_unique<CICIC>(model.getOptions(), name);
        accepted = cic->Init(deviceOf(model), inputRate, factor, stages, channels, delay, inBits,
                             whole(block, fsdk::A_CIC_FINAL_DECIM, 1), message);
        core = std::move(cic);
    } else {
        auto cic = std::make_unique<CDCIC>(model.getOptions(), name);
        accepted = cic->Init(deviceOf(model), inputRate, 1.0 / factor, stages, channels, delay, inBits, message);
        core = std::move(cic);
    }
    if (!accepted) refused(block, message);
    place(instance, block, std::move(core));
}

// A FIR filter, always with its coefficients on exposed ports: the kit's
// block carries no bus window, which is set up where the filter's dialog
// parameters are. The rate variant follows from the two factors; the
// coefficients are the sets of "firCoefs" in "firCoefsType" (else the type
// that holds them exactly), rounded to it.
void buildFIR(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    const int interpolation = whole(block, fsdk::A_FIR_INTERP_FACTOR, 1);
    const int decimation = whole(block, fsdk::A_FIR_DECIM_FACTOR, 1);
    const int kind = interpolation == 1 ? (decimation == 1 ? CFIRBase::SINGLE_RATE : CFIRBase::DECIMATING)
                                        : (decimation == 1 ? CFIRBase::INTERPOLATING : CFIRBase::FRACTIONAL);
    const PureValueRef shape = block.getParam(key(block, fsdk::A_FIR_SHAPE_TYPE));
    int symmetry = CFIRBase::NONE;
    if (shape == key(block, fsdk::A_FIR_SHAPE_SYMMETRICAL))
        symmetry = CFIRBase::SYMMETRIC;
    else if (shape == key(block, fsdk::A_FIR_SHAPE_ANTISYMMETRICAL))
        symmetry = CFIRBase::ANTISYMMETRIC;
    else if (shape.valid() && shape != key(block, fsdk::A_FIR_SHAPE_ASYMMETRICAL))
        badParameter(block, fsdk::A_FIR_SHAPE_TYPE);

    const fsdk::ValueRefBase<const fsdk::Value> coefs = block.getParam(key(block, fsdk::A_FIR_COEFS));
    const fsdk::TupleValue& sets = tupleParam(block, fsdk::A_FIR_COEFS);
    const auto* first = dynamic_cast<const fsdk::TupleValue*>(sets.at(0).get_ptr());
    if (!first || first->size() == 0) badParameter(block, fsdk::A_FIR_COEFS);
    fsdk::NumTypeSpec coefType(block.getParam(key(block, fsdk::A_FIR_COEFS_TYPE)), block.getContext());
    if (!coefType.valid()) coefType.fromFixedValue(coefs, false);
    if (!coefType.isFixed() || coefType.isVector() || coefType.isComplex()) badParameter(block, fsdk::A_FIR_COEFS_TYPE);
    const int count = static_cast<int>(first->size());
    std::vector<std::int64_t> coefficients;
    for (size_t s = 0; s < sets.size(); ++s) {
        const auto* set = dynamic_cast<const fsdk::TupleValue*>(sets.at(s).get_ptr());
        if (!set || static_cast<int>(set->size()) != count) badParameter(block, fsdk::A_FIR_COEFS);
        for (size_t j = 0; j < set->size(); ++j) {
            const auto* c = dynamic_cast<const fsdk::NumberValue*>(set->at(j).get_ptr());
            if (!c || c->isSpecial()) badParameter(block, fsdk::A_FIR_COEFS);
            coefficients.push_back(c->toInt64(coefType.fracBits()));
        }
    }
    // The model's words are signed: an unsigned type needs a bit more.
    const int coefBits = coefType.fixedBits() + (coefType.isSigned() ? 0 : 1);
    const auto data = inputsOf(block, &fsdk::A_FIR_PORT_DATA, true);
    const fsdk::NumTypeSpec in = typeOf(instance, data);
    const int channels = whole(block, fsdk::A_FIR_CHANNEL_COUNT);
    const double inputRate = number(block, fsdk::A_FIR_INPUT_RATE);
    const int bands = whole(block, fsdk::A_FIR_BAND_COUNT, 1);
    const std::string name = coreName(instance, block);
    place(instance, block, checkedCore(block, [&] {
              return std::make_unique<CFIRBase>(model.getOptions(), name, kind, channels, inputRate, count,
                                                interpolation, decimation, symmetry == CFIRBase::NONE ? 1 : 2, symmetry,
                                                bands, static_cast<int>(sets.size()), widthOf(instance, data),
                                                in.fracBits(), coefBits, coefType.fracBits(), 0, false, false, true, "",
                                                coefficients.data());
          }));
}

// A real mixer, or a complex one when the quadrature input is connected:
// the wires of the data and of the sine, their widths and the output's.
void buildMixer(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    const auto real = inputsOf(block, &fsdk::A_MIXER_PORT_REAL);
    const auto sin = inputsOf(block, &fsdk::A_MIXER_PORT_SIN);
    const int dataWires = static_cast<int>(real.size());
    const int sinWires = static_cast<int>(sin.size());
    const int dataBits = widthOf(instance, real);
    const int sinBits = widthOf(instance, sin);
    const int outBits = widthOf(instance, wiresOf(block, &fsdk::A_MIXER_WIRE_REAL));
    const std::string name = coreName(instance, block);
    const bool complex = !inputsOf(block, &fsdk::A_MIXER_PORT_QUAD).empty();
    place(instance, block, checkedCore(block, [&]() -> std::unique_ptr<CModel> {
              if (complex)
                  return std::make_unique<CMixerComplex>(model.getOptions(), name, dataWires, sinWires, dataBits,
                                                         sinBits, outBits);
              return std::make_unique<CMixer>(model.getOptions(), name, dataWires, sinWires, dataBits, sinBits,
                                              outBits);
          }));
}

// A channel viewer: the channels are the range of its channel input (at
// most 256), and its numbered outputs view channels 0, 1, ... in order.
void buildChanView(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    const auto data = inputsOf(block, &fsdk::A_CHANVIEW_PORT_DATA, true);
    const fsdk::NumTypeSpec in = typeOf(instance, data);
    const int channelBits = instance.input(block, key(block, fsdk::A_PORT_CHANNEL))->width();
    const int channels = channelBits >= 8 ? 256 : 1 << channelBits;
    std::vector<int> viewed;
    for (size_t k = 0; k < wiresOf(block, nullptr, true).size(); ++k) viewed.push_back(static_cast<int>(k));
    const bool outsValid = block.getWire(key(block, fsdk::A_WIRE_VALID)) != nullptr;
    const std::string name = coreName(instance, block);
    place(instance, block, checkedCore(block, [&] {
              return std::make_unique<CChanView>(model.getOptions(), name, widthOf(instance, data), in.isSigned(),
                                                 static_cast<int>(data.size()), channels,
                                                 static_cast<int>(viewed.size()), viewed.data(), outsValid);
          }));
}

// The NCO's initial register words: "ncoPhaseData" as rows (banks) of one
// whole number per channel, each in [0, 2^(A+2)); (b, c) at b·C + c.
std::vector<std::uint64_t> ncoWords(const Block& block, int accumBits, int& channels, int& banks) {
    const fsdk::TupleValue& rows = tupleParam(block, fsdk::A_NCO_PHASE_DATA);
    const auto* first = dynamic_cast<const fsdk::TupleValue*>(rows.at(0).get_ptr());
    if (!first || first->size() == 0) badParameter(block, fsdk::A_NCO_PHASE_DATA);
    channels = static_cast<int>(first->size());
    banks = static_cast<int>(rows.size());
    std::vector<std::uint64_t> words;
    simulation::MPZ word;
    for (size_t b = 0; b < rows.size(); ++b) {
        const auto* row = dynamic_cast<const fsdk::TupleValue*>(rows.at(b).get_ptr());
        if (!row || row->size() != first->size()) badParameter(block, fsdk::A_NCO_PHASE_DATA);
        for (size_t c = 0; c < row->size(); ++c) {
            const auto* v = dynamic_cast<const fsdk::NumberValue*>(row->at(c).get_ptr());
            if (!v || v->isSpecial() || !v->isInteger() || v->isNegative()) badParameter(block, fsdk::A_NCO_PHASE_DATA);
            v->toScaledMPZ(word, 0);
            if (mpz_sizeinbase(word, 2) > static_cast<size_t>(accumBits + 2))
                badParameter(block, fsdk::A_NCO_PHASE_DATA);
            words.push_back(mpz_get_ui(word));
        }
    }
    return words;
}

// The key of lane l of an NCO signal: the element (name, l), or with one
// lane the whole signal when the block has that instead.
PureValueRef laneKey(const Block& block, const StaticString& name, int l, int lanes, bool input) {
    const PureValueRef whole = key(block, name);
    const bool hasWhole = input ? block.getPort(whole) != nullptr : block.getWire(whole) != nullptr;
    if (lanes == 1 && hasWhole) return whole;
    return fsdk::PureTupleValue::get(whole, fsdk::NumberValue::get(l, block.getContext()), block.getContext());
}

// An NCO block, built as the NCO model's datapath. Channels and banks are
// the columns and rows of "ncoPhaseData"; the lanes are the physical wires
// the kit's typing gives the output rate at the design's clock; sine and
// cosine take "ncoOutputType", which must be signed fixed point. The block
// has no table size: the table has 2^min(A, W + 2, 16) entries, enough for
// the output's precision. Missing phase and sync inputs, channel and bank
// select read 0. With bus ports the words are decoded at "busBaseAddr" (0
// without it), the write data taken to A + 2 bits, and a read strobe, when
// connected, gates the reads.
void buildNCO(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    fsdk::Context* ctx = block.getContext();
    const int accumBits = whole(block, fsdk::A_NCO_ACCUM_BIT_COUNT, 1);
    const fsdk::NumTypeSpec outType(block.getParam(key(block, fsdk::A_NCO_OUTPUT_TYPE)), ctx);
    if (!outType.isFixed() || !outType.isSigned() || outType.isVector() || outType.isComplex())
        badParameter(block, fsdk::A_NCO_OUTPUT_TYPE);
    const int outBits = outType.fixedBits();
    const fsdk::NumberValue* clock = numberOf(block.getModel(), fsdk::A_SYNTH_CLOCK_FREQ);
    const double outputRate = numberOf(block, fsdk::A_NCO_OUTPUT_RATE) ? number(block, fsdk::A_NCO_OUTPUT_RATE) : 1.0;
    int channels = 0, banks = 0;
    const int indexBits = std::max(0, std::min({accumBits, outBits + 2, 16}));
    unitcore::NcoShape shape = {1, 1, 1, accumBits, 1 << indexBits, outBits, outType.fracBits()};
    try {
        // The shape first, so that the words are read at a usable width.
        unitcore::checkNcoShape(Instance::pathOf(block), shape);
    } catch (const FENBAException& refusal) {
        if (refusal.getKey() != "IP_MODEL_BAD_PARAMETER") throw;
        const std::string& parameter = refusal.getParams().at("parameter");
        badParameter(block, parameter == "outBitWidth" ? fsdk::A_NCO_OUTPUT_TYPE : fsdk::A_NCO_ACCUM_BIT_COUNT);
    }
    const std::vector<std::uint64_t> words = ncoWords(block, accumBits, channels, banks);
    shape.channels = channels;
    shape.banks = banks;
    shape.lanes = fsdk::internal::IP_CalcPhysChannels(clock ? clock->toDouble() : 0.0, outputRate, channels);
    if (shape.lanes < 1) badParameter(block, fsdk::A_NCO_OUTPUT_RATE);

    const auto optional = [&](const PureValueRef& port) {
        return block.getPort(port) ? instance.input(block, port) : nullptr;
    };
    unitcore::NcoInputs in = {instance.input(block, key(block, fsdk::A_PORT_VALID)),
                              optional(key(block, fsdk::A_PORT_CHANNEL)),
                              {},
                              {},
                              banks > 1 ? optional(key(block, fsdk::A_NCO_PORT_BANK)) : nullptr};
    for (int l = 0; l < shape.lanes; ++l) {
        Signal* phase = optional(laneKey(block, fsdk::A_NCO_PORT_PHASE, l, shape.lanes, true));
        Signal* sync = optional(laneKey(block, fsdk::A_NCO_PORT_SYNC, l, shape.lanes, true));
        in.phase.push_back(phase ? phase : constant(&model, Unsigned(1), 0));
        in.sync.push_back(sync ? sync : constant(&model, Unsigned(1), 0));
    }

    const fsdk::ValueRefBase<fsdk::StringValue> iface = fsdk::valueAs<fsdk::StringValue>(
        PureValueRef(block.getParam(key(block, fsdk::A_CORRIDOR_MM_SLAVE_INTERFACE_NAME))));
    const auto bus = [&](const StaticString& role) {
        return PureValueRef(fsdk::getCorridorMMPortName(role.get(ctx), iface));
    };
    unitcore::NcoBus decoding{};
    const bool decoded = block.getPort(bus(fsdk::A_CORRIDOR_MM_ADDRESS)) != nullptr;
    if (decoded) {
        const fsdk::NumberValue* base = numberParam(block, fsdk::A_BUS_BASE_ADDR);
        Signal* written = optional(bus(fsdk::A_CORRIDOR_MM_WRITEDATA));
        Signal* write = optional(bus(fsdk::A_CORRIDOR_MM_WRITE));
        Signal* data = new Signal(Unsigned(accumBits + 2), new CNet(&model),
                                  model.CreateLocalName("written", Instance::pathOf(block)), "");
        instance.drive(data, written ? integerView(written) : constant(&model, Unsigned(1), 0), true);
        decoding = {data,
                    instance.input(block, bus(fsdk::A_CORRIDOR_MM_ADDRESS)),
                    write && written ? write : zero(&model),
                    optional(bus(fsdk::A_CORRIDOR_MM_READ)),
                    base ? base->toInt64(0) : 0,
                    true};
    }
    const unitcore::NcoOutputs out =
        unitcore::ncoDatapath(model, Instance::pathOf(block), shape, words, in, decoded ? &decoding : nullptr);

    const auto show = [&](const PureValueRef& wire, Signal* value, bool raw) {
        if (const fsdk::Wire* target = block.getWire(wire))
            instance.drive(instance.signalOf(*target), value ? value : zero(&model), raw);
    };
    for (int l = 0; l < shape.lanes; ++l) {
        show(laneKey(block, fsdk::A_NCO_WIRE_SIN, l, shape.lanes, false), out.sine[static_cast<size_t>(l)], false);
        show(laneKey(block, fsdk::A_NCO_WIRE_COS, l, shape.lanes, false), out.cosine[static_cast<size_t>(l)], false);
    }
    show(key(block, fsdk::A_WIRE_VALID), in.valid, false);
    show(key(block, fsdk::A_WIRE_CHANNEL), in.channel, false);
    show(key(block, fsdk::A_NCO_WIRE_BANK), optional(key(block, fsdk::A_NCO_PORT_BANK)), false);
    show(bus(fsdk::A_CORRIDOR_MM_READDATA), out.readData, true);
    show(bus(fsdk::A_CORRIDOR_MM_READDATAVALID), out.readValid, false);
    show(bus(fsdk::A_CORRIDOR_MM_WAITREQUEST), nullptr, false);
}

}  // namespace

void addIpNatives(NativeTable& table) {
    table.add(fsdk::A_CIC_BLOCK, buildCIC, Ports::FixedOnly);
    table.add(fsdk::A_FIR_BLOCK, buildFIR, Ports::FixedOnly);
    table.add(fsdk::A_MIXER_BLOCK, buildMixer, Ports::FixedOnly);
    table.add(fsdk::A_CHANVIEW_BLOCK, buildChanView, Ports::FixedOnly);
    table.add(fsdk::A_NCO_BLOCK, buildNCO, Ports::FixedOnly);
}

}  // namespace modelgen
}  // namespace unitcore
