// The model-generation pass: design models into CModels, block by block.
#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/wire.h"
#include "modelgen/modelgen.h"
#include "netlist/owned.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/helpers.h"
#include "unitcore/messages.h"
#include "unitcore/modelgenpass.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::NumTypeSpec;
using fsdk::PureValueRef;

namespace {

[[noreturn]] void untyped(const Block& block, const std::string& signal) {
    FENBA_showErrorMessage("MODELGEN_UNTYPED_SIGNAL", {{"block", Instance::pathOf(block)}, {"signal", signal}});
}

// The block's kind, empty when it names none.
std::string kindOf(const Block& block) {
    const fsdk::ValueRefBase<const fsdk::Value> kind = block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext()));
    return kind.valid() ? kind->toString() : "";
}

NumTypeSpec checked(const PureValueRef& value, const Block& block, const std::string& signal) {
    const NumTypeSpec type(value, block.getContext());
    if (!type.valid() || type.isVector() || type.isComplex() || !formatOf(type)) untyped(block, signal);
    return type;
}

}  // namespace

const Type* formatOf(const NumTypeSpec& type) {
    if (!type.valid() || type.isVector() || type.isComplex()) return nullptr;
    if (type.isFixed()) {
        const int width = type.fixedBits();
        return width > 0 ? FixedPoint::get(width, type.fracBits(), type.isSigned()) : nullptr;
    }
    if (type.isFloatFPLib()) return FPLib::get(type.exponentWidth(), type.significandWidth());
    return FloatingPoint::get(type.exponentWidth(), type.significandWidth());
}

const fsdk::PortOrderingHandler& orderingOf(const Block& block) {
    static const fsdk::DefaultPortOrderingHandler fallback;
    const fsdk::PortOrderingHandler* handler =
        block.getClass() ? block.getClass()->lookupHandler<fsdk::PortOrderingHandler>() : nullptr;
    return handler ? *handler : fallback;
}

NumTypeSpec Instance::typeOf(const fsdk::Port& port) const {
    return checked(mTypes.getType(port, mChain), port.getBlock(), "<-" + port.getName()->toString());
}

NumTypeSpec Instance::typeOf(const fsdk::Wire& wire) const {
    return checked(mTypes.getType(wire, mChain), wire.getBlock(), wire.getName()->toString());
}

Signal* Instance::signalOf(const fsdk::Wire& wire) {
    if (Signal* known = knownSignal(wire)) return known;
    const std::string name = pathOf(wire.getBlock()) + "." + wire.getName()->toString();
    Signal* signal = new Signal(formatOf(typeOf(wire)), new CNet(&mModel), name, "");
    mSignals[&wire] = signal;
    return signal;
}

Signal* Instance::knownSignal(const fsdk::Wire& wire) const {
    auto known = mSignals.find(&wire);
    return known == mSignals.end() ? nullptr : known->second;
}

Signal* Instance::input(const Block& block, const PureValueRef& key) {
    const fsdk::Port* port = block.getPort(key);
    if (!port)
        FENBA_showErrorMessage("MODELGEN_UNCONNECTED_INPUT", {{"block", pathOf(block)}, {"port", key->toString()}});
    return signalOf(port->getWire());
}

Signal* Instance::input(const Block& block, int n) {
    if (n >= inputCount(block))
        FENBA_showErrorMessage("MODELGEN_UNCONNECTED_INPUT", {{"block", pathOf(block)}, {"port", std::to_string(n)}});
    return signalOf(orderingOf(block).getInputPortByNumber(block, n).getWire());
}

void Instance::drive(const Block& block, const PureValueRef& wire, Signal* result, bool raw) {
    if (const fsdk::Wire* target = block.getWire(wire)) drive(signalOf(*target), result, raw);
}

void Instance::drive(const Block& block, int n, Signal* result, bool raw) {
    if (n < static_cast<int>(block.size()))
        drive(signalOf(orderingOf(block).getOutputWireByNumber(block, n)), result, raw);
}

void Instance::drive(Signal* target, Signal* result, bool raw) {
    const FixedPoint* to = target->fxp();
    const FixedPoint* from = result->fxp();
    Signal* fitted = result;
    if (to && from) {
        if (raw) {
            // Bits from bit 0: the same fit on integer views of both.
            Signal* integer = reinterpret(result, FixedPoint::get(from->width(), 0, from->sign()));
            fitted = reinterpret(rangeS(integer, FixedPoint::get(to->width(), 0, to->sign())), to);
        } else {
            fitted = rangeS(result, to);
        }
    } else if (!raw && target->fp() && result->fp() && target->fp()->exp() == result->fp()->exp() &&
               target->fp()->frac() == result->fp()->frac()) {
        // A float of the same widths in the other encoding (the products
        // of a decomposed dot product are FPLib).
        fitted = fpRecode(result, target->fp());
    } else if (target->width() != result->width()) {
        FENBA_showErrorMessage("MODELGEN_FORMAT_MISMATCH", {{"signal", target->name()}});
    }
    auto* wiring = new CBitSelect(&mModel, mModel.CreateLocalName("drive", target->name()), target->width() - 1, 0);
    wiring->Connect(target->net(), fitted->net());
}

std::string Instance::pathOf(const Block& block) {
    const fsdk::ValueRefBase<const fsdk::Value> path = block.getParam(fsdk::A_SIMULINK_PATH.get(block.getContext()));
    const fsdk::StringValue* text = dynamic_cast<const fsdk::StringValue*>(path.get_ptr());
    if (text) return text->getString();
    return block.getModel().getName()->toString() + "/" + block.getName()->toString();
}

bool isFloatBlock(Instance& instance, const Block& block) {
    for (const fsdk::Port& port : block.ports())
        if (instance.typeOf(port).isFloat()) return true;
    for (const fsdk::Wire& wire : block)
        if (instance.typeOf(wire).isFloat()) return true;
    return false;
}

const fsdk::NumberValue* numberParam(const fsdk::Node& node, const fsdk::StaticString& parameter) {
    return dynamic_cast<const fsdk::NumberValue*>(node.getParam(parameter.get(node.getContext())).get_ptr());
}

simulation::MPFR exactValue(const fsdk::NumberValue& value) {
    if (value.isSpecial()) {
        simulation::MPFR special(2);
        mpfr_set_d(special, value.toDouble(), MPFR_RNDN);
        return special;
    }
    simulation::MPZ units;
    const int fraction = value.toUpscaledMPZ(units.value, true);
    const auto bits = static_cast<mpfr_prec_t>(mpz_sizeinbase(units.value, 2));
    simulation::MPFR exact(std::max<mpfr_prec_t>(bits, MPFR_PREC_MIN));
    mpfr_set_z_2exp(exact, units.value, -fraction, MPFR_RNDN);
    return exact;
}

int wholeParam(const Block& block, const fsdk::StaticString& parameter, int lowest, int highest) {
    const fsdk::NumberValue* value = numberParam(block, parameter);
    // isInt: whole and within the int range, so toInt is exact.
    if (!value || !value->isInt() || value->toInt() < lowest || value->toInt() > highest)
        badParameter(block, parameter);
    return value->toInt();
}

const fsdk::TupleValue& tupleParam(const Block& block, const fsdk::StaticString& parameter) {
    const auto* tuple =
        dynamic_cast<const fsdk::TupleValue*>(block.getParam(parameter.get(block.getContext())).get_ptr());
    if (!tuple || tuple->size() == 0) badParameter(block, parameter);
    return *tuple;
}

void badParameter(const Block& block, const fsdk::StaticString& parameter) {
    const fsdk::ValueRefBase<const fsdk::Value> value = block.getParam(parameter.get(block.getContext()));
    FENBA_showErrorMessage("MODELGEN_BAD_PARAMETER", {{"block", Instance::pathOf(block)},
                                                      {"parameter", parameter.get(block.getContext())->toString()},
                                                      {"value", value.valid() ? value->toString() : "-"}});
}

void unsupportedBlock(const Block& block) {
    FENBA_showErrorMessage("MODELGEN_UNSUPPORTED_BLOCK", {{"block", Instance::pathOf(block)}, {"type", kindOf(block)}});
}

}  // namespace modelgen
}  // namespace unitcore

namespace fsdk {

using unitcore::modelgen::Instance;
using unitcore::modelgen::isKind;
using unitcore::modelgen::kindOf;
using unitcore::modelgen::numberParam;
using unitcore::modelgen::referencedModel;
using unitcore::modelgen::unsupportedBlock;

struct CModelDatabaseHandle::Database {
    std::map<const Model*, CModel*> byModel;  // the first typing met
    std::map<std::pair<const Model*, RefChain>, CModel*> byInstance;
    CModelDatabaseHandle::Released owned;
};

CModelDatabaseHandle::CModelDatabaseHandle() : mDatabase(std::make_shared<Database>()) {}

CModel* CModelDatabaseHandle::getCModel(const Model& node) const {
    auto found = mDatabase->byModel.find(&node);
    return found == mDatabase->byModel.end() ? nullptr : found->second;
}

CModel* CModelDatabaseHandle::getCModel(const Model& node, const RefChain& chain) const {
    auto found = mDatabase->byInstance.find({&node, chain});
    return found == mDatabase->byInstance.end() ? nullptr : found->second;
}

CModelDatabaseHandle::Released CModelDatabaseHandle::releaseCModels() {
    mDatabase->byModel.clear();
    mDatabase->byInstance.clear();
    return std::move(mDatabase->owned);
}

void CModelGenPass::UnitFactory::initParam(const Block&, bool isFloat) { m_isFloat = isFloat; }

void CModelGenPass::UnitFactory::setupParam(FuncUnitInfo&, const Block&) {}

namespace {

std::vector<CModelGenPass::ConfigCallBack>& callBacks() {
    static std::vector<CModelGenPass::ConfigCallBack> list;
    return list;
}

// Declares the callback unless it is declared; whether it was not.
bool declared(CModelGenPass::ConfigCallBack callBack) {
    std::vector<CModelGenPass::ConfigCallBack>& list = callBacks();
    if (std::find(list.begin(), list.end(), callBack) != list.end()) return false;
    list.push_back(callBack);
    return true;
}

[[noreturn]] void recursive(const Model& model) {
    FENBA_showErrorMessage("MODELGEN_RECURSIVE_REFERENCE", {{"model", model.getName()->toString()}});
}

}  // namespace

// Builds the CModel of one design model, instance by instance.
class ModelGenBuilder {
public:
    ModelGenBuilder(CModelGenPass& pass, GlobalTypePass& types, CModel& model)
        : mPass(pass), mTypes(types), mModel(model) {}

    // The model's own boundary becomes boundary units.
    void buildRoot(const Model& model, const RefChain& chain) {
        mRootDepth = chain.size();
        countInstances(model, chain);
        Instance instance(mModel, mTypes, chain);
        const Block* in = model.getInputBlock();
        const Block* out = model.getOutputBlock();
        std::vector<ModelPort> inputs, outputs;
        if (in)
            for (int k = 0; k < static_cast<int>(in->size()); ++k) {
                const Wire& wire = unitcore::modelgen::orderingOf(*in).getOutputWireByNumber(*in, k);
                inputs.push_back({wire.getName()->toString(), k, instance.signalOf(wire)});
            }
        if (out)
            for (int k = 0; k < Instance::inputCount(*out); ++k)
                outputs.push_back(
                    {unitcore::modelgen::orderingOf(*out).getInputPortByNumber(*out, k).getName()->toString(), k,
                     instance.input(*out, k)});
        CInOutBase* inputUnit = in ? modelUnit(true, inputs, Instance::pathOf(*in)) : nullptr;
        CInOutBase* outputUnit = out ? modelUnit(false, outputs, Instance::pathOf(*out)) : nullptr;
        buildBlocks(model, instance);
        if (inputUnit) inputUnit = mergeWithChannels(inputUnit, inputs, mChannelIns);
        if (outputUnit) outputUnit = mergeWithChannels(outputUnit, outputs, mChannelOuts);
        linkSignalBlocks(model, inputUnit, outputUnit);
    }

private:
    // How many instances of each model the root holds, itself included; a
    // reference that closes a cycle is left to buildReference to refuse.
    void countInstances(const Model& model, const RefChain& chain) {
        ++mInstances[&model];
        for (const Block& block : model) {
            const Model* inner = isKind(block, A_MODEL_BLOCK) ? referencedModel(block) : nullptr;
            if (!inner || std::find(chain.begin(), chain.end(), &block) != chain.end()) continue;
            RefChain deeper = chain;
            deeper.push_back(&block);
            countInstances(*inner, deeper);
        }
    }

    // The path of a channel block's boundary unit: the block's own; in a
    // model the root holds more than once, that of the block in its
    // instance (the outermost reference's path, the names below it), so
    // that each instance's units have their own.
    std::string boundaryPathOf(const Block& block, const Instance& instance) const {
        if (mInstances.at(&block.getModel()) < 2) return Instance::pathOf(block);
        const RefChain& chain = instance.chain();
        std::string path = Instance::pathOf(*chain[mRootDepth]);
        for (size_t k = mRootDepth + 1; k < chain.size(); ++k) path += "/" + chain[k]->getName()->toString();
        return path + "/" + block.getName()->toString();
    }

    void buildBlocks(const Model& model, Instance& instance) {
        // The top level of a folding records its machine's schedule latency.
        const fsdk::NumberValue* folded = numberParam(model, A_FOLDING_LATENCY);
        if (folded && folded->isInt() && folded->toInt() > 0) mModel.noteFoldedLatency(folded->toInt());
        for (const Block& block : model) {
            if (isKind(block, A_INPUT_BLOCK) || isKind(block, A_OUTPUT_BLOCK)) continue;
            if (isKind(block, A_MODEL_BLOCK))
                buildReference(block, instance);
            else if (isKind(block, A_CHANNEL_IN_BLOCK))
                buildChannelIn(block, instance);
            else if (isKind(block, A_CHANNEL_OUT_BLOCK))
                buildChannelOut(block, instance);
            else
                buildBlock(block, instance);
        }
    }

    // A signal block whose numbered signals are all the wires of the
    // model's input block, or all the wires its output block reads, each
    // once, records that boundary unit's test-bench values under its own
    // path; the unit keeps which of the block's signals each of its ports
    // is (the kit numbers a block's signals flat, the model's boundary by
    // its ports' names).
    static void linkSignalBlocks(const Model& model, CInOutBase* inputUnit, CInOutBase* outputUnit) {
        const Block* in = model.getInputBlock();
        const Block* out = model.getOutputBlock();
        for (const Block& block : model) {
            if (!isKind(block, A_SIGNAL_IN_BLOCK) && !isKind(block, A_SIGNAL_OUT_BLOCK)) continue;
            const std::string path = hostPathOf(block);
            if (path.empty()) continue;
            const fsdk::PortOrderingHandler& ordering = unitcore::modelgen::orderingOf(block);
            const int count = Instance::inputCount(block);
            if (inputUnit && in && count == static_cast<int>(in->size())) {
                std::vector<const Wire*> signals, ports;
                for (int k = 0; k < count; ++k) {
                    signals.push_back(&ordering.getInputPortByNumber(block, k).getWire());
                    ports.push_back(&unitcore::modelgen::orderingOf(*in).getOutputWireByNumber(*in, k));
                }
                linkSignalBlock(*inputUnit, path, signals, ports);
            }
            if (outputUnit && out && count == Instance::inputCount(*out) && count == static_cast<int>(block.size())) {
                std::vector<const Wire*> signals, ports;
                for (int k = 0; k < count; ++k) {
                    signals.push_back(&ordering.getOutputWireByNumber(block, k));
                    ports.push_back(&unitcore::modelgen::orderingOf(*out).getInputPortByNumber(*out, k).getWire());
                }
                linkSignalBlock(*outputUnit, path, signals, ports);
            }
        }
    }

    // Links the block at `path` to the unit when its signals are the unit's
    // port wires in some order.
    static void linkSignalBlock(CInOutBase& unit, const std::string& path, const std::vector<const Wire*>& signals,
                                const std::vector<const Wire*>& ports) {
        std::vector<int> signalOfPort;
        for (const Wire* wire : ports) {
            const auto found = std::find(signals.begin(), signals.end(), wire);
            if (found == signals.end()) return;
            const int signal = static_cast<int>(found - signals.begin());
            if (std::find(signalOfPort.begin(), signalOfPort.end(), signal) != signalOfPort.end()) return;
            signalOfPort.push_back(signal);
        }
        unit.addSignalBlock(path, std::move(signalOfPort));
    }

    // The block's path as the host names it; empty when the design has none.
    static std::string hostPathOf(const Block& block) {
        const fsdk::ValueRefBase<const fsdk::Value> path =
            block.getParam(fsdk::A_SIMULINK_PATH.get(block.getContext()));
        const auto* text = dynamic_cast<const fsdk::StringValue*>(path.get_ptr());
        return text ? text->getString() : "";
    }

    // A port of the model's input or output block: its name, its component
    // and its signal.
    struct ModelPort {
        std::string name;
        int component;
        Signal* signal;
    };
    // A channel block's port unit and, per port in the unit's order, the net
    // of the design signal the port stands for (a channel input's matching
    // input, which only carries the kit's typing; the wire a channel output
    // passes its input on to), else null.
    struct ChannelUnit {
        CInOutBase* unit;
        std::vector<const CNet*> standsFor;
    };

    // The model's general-purpose unit for `ports`, connected to their nets.
    CInOutBase* modelUnit(bool input, const std::vector<ModelPort>& ports, const std::string& path) {
        std::vector<BoundaryPort> named;
        for (const ModelPort& port : ports) named.push_back({port.name, port.component});
        CInOutBase* unit = input ? static_cast<CInOutBase*>(new CGPIn(&mModel, "in", named, path))
                                 : new CGPOut(&mModel, "out", named, path);
        for (size_t k = 0; k < ports.size(); ++k) {
            CFuncUnit::Port& port = unit->getBoundaryPort(static_cast<int>(k));
            port.connect(ports[k].signal->net());
            port.setType(ports[k].signal->type());
        }
        return unit;
    }

    // A slice of all the bits of its input from bit 0: wiring, which
    // repeats its input's value on its output.
    static const CCell* wiring(const CFuncUnit* unit) {
        const auto* cell = dynamic_cast<const CCell*>(unit);
        if (!cell || cell->getKind() != unitcore::CellKind::Slice || cell->getParams().low != 0) return nullptr;
        const CNet* from = cell->getInPort(0).getNet();
        const CNet* to = cell->getOutput();
        return from && to && from->getWidth() == to->getWidth() ? cell : nullptr;
    }

    // The nets whose value `net` repeats: itself, then back through the
    // wiring that drives it.
    static std::vector<const CNet*> wiringChain(const CNet* net) {
        std::vector<const CNet*> chain;
        while (net && std::find(chain.begin(), chain.end(), net) == chain.end()) {
            chain.push_back(net);
            const CFuncUnitPort* driver = net->getDriver();
            const CCell* cell = driver ? wiring(driver->getUnit()) : nullptr;
            if (!cell) break;
            net = cell->getInPort(0).getNet();
        }
        return chain;
    }

    // The nets that repeat `net` on through wiring alone, itself first;
    // empty when anything but that wiring reads one of them.
    static std::vector<const CNet*> unreadWiring(const CNet* net) {
        std::vector<const CNet*> nets{net};
        for (std::size_t i = 0; i < nets.size(); ++i)
            for (const CFuncUnitPort* reader : nets[i]->getReaders()) {
                const CCell* cell = wiring(reader->getUnit());
                if (!cell || contains(nets, cell->getOutput())) return {};
                nets.push_back(cell->getOutput());
            }
        return nets;
    }

    static bool contains(const std::vector<const CNet*>& nets, const CNet* net) {
        return net && std::find(nets.begin(), nets.end(), net) != nets.end();
    }

    // The channel port that a model port is one with, else {null, -1}. An
    // input that only wiring reads, into exactly one channel input's port;
    // an output that repeats, through wiring alone, the wire a channel
    // output passes its port's value on to.
    static std::pair<CInOutBase*, int> channelPortOf(bool input, const ModelPort& port,
                                                     const std::vector<ChannelUnit>& channels,
                                                     const std::set<std::pair<CInOutBase*, int>>& taken) {
        const CNet* net = port.signal->net();
        const std::vector<const CNet*> reached = input ? unreadWiring(net) : wiringChain(net);
        if (reached.empty()) return {nullptr, -1};
        std::vector<std::pair<CInOutBase*, int>> found;
        for (const ChannelUnit& channel : channels)
            for (size_t h = 0; h < channel.standsFor.size(); ++h) {
                const int k = static_cast<int>(h);
                const CNet* own = channel.unit->getBoundaryPort(k).getNet();
                if (taken.count({channel.unit, k}) || !own || own->getWidth() != net->getWidth()) continue;
                const bool same = contains(reached, channel.standsFor[h]) &&
                                  (input || contains(wiringChain(channel.standsFor[h]), own));
                if (same) found.emplace_back(channel.unit, k);
            }
        if (found.empty() || (input && found.size() > 1)) return {nullptr, -1};
        return found.front();
    }

    // The channel blocks are a model's boundary in hardware. A model port
    // that is one with a channel port is that port: the channel unit's port
    // takes the model port's name and component and its net (an input's
    // wire is driven from it), and the model's own unit leaves the port out,
    // so the entity has one port for each value a user drives or reads. The
    // model's unit, made again with the ports left, else null.
    CInOutBase* mergeWithChannels(CInOutBase* unit, const std::vector<ModelPort>& ports,
                                  const std::vector<ChannelUnit>& channels) {
        const bool input = unit->isInput();
        const std::string path = unit->getUniquePath();
        std::set<std::pair<CInOutBase*, int>> taken;
        std::vector<std::pair<const ModelPort*, std::pair<CInOutBase*, int>>> merged;
        std::vector<ModelPort> kept;
        for (const ModelPort& port : ports) {
            const std::pair<CInOutBase*, int> channelPort = channelPortOf(input, port, channels, taken);
            if (!channelPort.first) {
                kept.push_back(port);
                continue;
            }
            taken.insert(channelPort);
            merged.emplace_back(&port, channelPort);
        }
        if (merged.empty()) return unit;
        delete unit;
        for (const auto& merge : merged) {
            CNet* net = merge.first->signal->net();
            CInOutBase& channel = *merge.second.first;
            const int k = merge.second.second;
            CFuncUnit::Port& port = channel.getBoundaryPort(k);
            CNet* own = port.disconnectAndGetOldNet();
            port.connect(net);
            if (input) {
                auto* wiring =
                    new CBitSelect(&mModel, mModel.CreateLocalName("drive", merge.first->name), net->getWidth() - 1, 0);
                wiring->Connect(own, net);
            }
            channel.renameBoundaryPort(k, {merge.first->name, merge.first->component});
        }
        // Hosts that name the model's port block find the channel unit that
        // took all its ports.
        if (kept.empty() && !path.empty() && std::all_of(merged.begin(), merged.end(), [&](const auto& merge) {
                return merge.second.first == merged.front().second.first;
            }))
            merged.front().second.first->addSignalBlock(path);
        return kept.empty() ? nullptr : modelUnit(input, kept, path);
    }

    // A channel block's signals in hardware order: valid, channel, the data,
    // then packet begin, which the kit's numbering puts first.
    template <class Item>
    static std::vector<const Item*> hardwareOrder(int count, bool hasPacketBegin,
                                                  const std::function<const Item&(int)>& byNumber) {
        std::vector<const Item*> items;
        for (int n = 0; n < count; ++n) items.push_back(&byNumber(n));
        if (hasPacketBegin && !items.empty()) std::rotate(items.begin(), items.begin() + 1, items.end());
        return items;
    }

    static std::vector<BoundaryPort> portsOf(const std::vector<std::string>& names) {
        std::vector<BoundaryPort> ports;
        for (const std::string& name : names) ports.push_back({name, static_cast<int>(ports.size())});
        return ports;
    }

    // A channel input: a port unit that drives the block's wires; its own
    // inputs only carry the kit's typing.
    void buildChannelIn(const Block& block, Instance& instance) {
        const std::vector<const Wire*> wires = hardwareOrder<Wire>(
            static_cast<int>(block.size()), block.getWire(A_WIRE_PACKET_BEGIN.get(block.getContext())) != nullptr,
            [&](int n) -> const Wire& {
                return unitcore::modelgen::orderingOf(block).getOutputWireByNumber(block, n);
            });
        if (wires.size() < 2) unitcore::modelgen::badParameter(block, A_WIRE_CHANNEL);
        std::vector<std::string> names;
        for (const Wire* wire : wires) names.push_back(wire->getName()->toString());
        const std::vector<BoundaryPort> ports = portsOf(names);
        auto* unit =
            new CPortIn(&mModel, mModel.CreateLocalName("portIn", block.getName()->toString()), ports[0], ports[1],
                        std::vector<BoundaryPort>(ports.begin() + 2, ports.end()), boundaryPathOf(block, instance));
        ChannelUnit channel{unit, {}};
        for (size_t k = 0; k < wires.size(); ++k) {
            Signal* signal = instance.signalOf(*wires[k]);
            unit->getOutPort(static_cast<int>(k)).connect(signal->net());
            unit->getOutPort(static_cast<int>(k)).setType(signal->type());
            // The typing input's signal, made here when the block that
            // drives it comes later.
            const Port* typing = block.getPort(counterpart(block, wires[k]->getName()));
            channel.standsFor.push_back(typing ? instance.signalOf(typing->getWire())->net() : nullptr);
        }
        mChannelIns.push_back(channel);
    }

    // A channel output: a port unit reading the block's inputs, which also
    // pass on to its wires.
    void buildChannelOut(const Block& block, Instance& instance) {
        const int count = Instance::inputCount(block);
        const std::vector<const Port*> inputs = hardwareOrder<Port>(
            count, block.getPort(A_PORT_PACKET_BEGIN.get(block.getContext())) != nullptr,
            [&](int n) -> const Port& { return unitcore::modelgen::orderingOf(block).getInputPortByNumber(block, n); });
        if (inputs.size() < 2) unitcore::modelgen::badParameter(block, A_PORT_CHANNEL);
        std::vector<std::string> names;
        for (const Port* port : inputs) names.push_back(port->getName()->toString());
        const std::vector<BoundaryPort> ports = portsOf(names);
        auto* unit =
            new CPortOut(&mModel, mModel.CreateLocalName("portOut", block.getName()->toString()), ports[0], ports[1],
                         std::vector<BoundaryPort>(ports.begin() + 2, ports.end()), boundaryPathOf(block, instance));
        for (size_t k = 0; k < inputs.size(); ++k) {
            Signal* signal = instance.signalOf(inputs[k]->getWire());
            unit->getInPort(static_cast<int>(k)).connect(signal->net());
            unit->getInPort(static_cast<int>(k)).setType(signal->type());
        }
        for (int n = 0; n < count && n < static_cast<int>(block.size()); ++n)
            instance.drive(block, n, instance.input(block, n));
        ChannelUnit channel{unit, {}};
        for (const Port* input : inputs) {
            const Wire* wire = block.getWire(counterpart(block, input->getName()));
            const Signal* passed = wire ? instance.knownSignal(*wire) : nullptr;
            channel.standsFor.push_back(passed ? passed->net() : nullptr);
        }
        mChannelOuts.push_back(channel);
    }

    // A channel block's wire for its input of that name and its input for
    // its wire: valid, channel and packet begin by their names, the data by
    // their number.
    static PureValueRef counterpart(const Block& block, const PureValueRef& name) {
        Context* ctx = block.getContext();
        const std::pair<const StaticString*, const StaticString*> pairs[] = {
            {&A_WIRE_VALID, &A_PORT_VALID},
            {&A_WIRE_CHANNEL, &A_PORT_CHANNEL},
            {&A_WIRE_PACKET_BEGIN, &A_PORT_PACKET_BEGIN}};
        for (const auto& pair : pairs) {
            if (name == pair.first->get(ctx)) return pair.second->get(ctx);
            if (name == pair.second->get(ctx)) return pair.first->get(ctx);
        }
        return name;
    }

    // The referenced model's blocks join this netlist: its input wires are
    // the reference's input signals, its outputs drive the reference's wires.
    void buildReference(const Block& block, Instance& outer) {
        const Model* model = referencedModel(block);
        if (!model) unitcore::modelgen::badParameter(block, A_MODEL_NODE);
        if (std::find(outer.chain().begin(), outer.chain().end(), &block) != outer.chain().end()) recursive(*model);
        RefChain chain = outer.chain();
        chain.push_back(&block);
        Instance inner(mModel, mTypes, chain);
        if (const Block* in = model->getInputBlock())
            for (const Wire& wire : *in) inner.bind(wire, outer.input(block, wire.getName()));
        buildBlocks(*model, inner);
        const Block* out = model->getOutputBlock();
        for (const Wire& wire : block) {
            if (!out || !out->getPort(wire.getName()))
                FENBA_showErrorMessage("MODELGEN_UNCONNECTED_INPUT",
                                       {{"block", Instance::pathOf(block)}, {"port", wire.getName()->toString()}});
            outer.drive(outer.signalOf(wire), inner.input(*out, wire.getName()));
        }
    }

    void buildBlock(const Block& block, Instance& instance) {
        const std::string kind = kindOf(block);
        const unitcore::modelgen::Native* native = unitcore::modelgen::findNative(kind);
        auto registered = mPass.mFactories.find(kind);
        const bool hasFactory = registered != mPass.mFactories.end();
        if (!native && !hasFactory) unsupportedBlock(block);
        // A reinterpreting cast relabels a pattern, floating point or not,
        // which the native builder does.
        const bool reinterpret =
            unitcore::modelgen::isKind(block, A_CAST_BLOCK) &&
            block.getParam(A_CAST_MODE.get(block.getContext())) == A_CAST_MODE_REINTERP.get(block.getContext());
        const bool isFloat = !reinterpret && unitcore::modelgen::isFloatBlock(instance, block);
        if (hasFactory && (!registered->second.preferNative || isFloat || !native)) {
            buildFromFactory(*registered->second.factory, block, instance, isFloat);
            return;
        }
        if (isFloat && native->ports == unitcore::modelgen::Ports::FixedOnly) unsupportedBlock(block);
        native->build(instance, block);
    }

    void buildFromFactory(CModelGenPass::UnitFactory& factory, const Block& block, Instance& instance, bool isFloat) {
        factory.initParam(block, isFloat);
        CModelGenPass::UnitFactory::FuncUnitInfo info;
        fillInfo(info, block, instance);
        factory.setupParam(info, block);
        CFuncUnit* unit =
            factory.createUnit(&mModel, mModel.CreateLocalName(block.getName()->toString(), mModel.get_name()), info);
        // The sums are IEEE trees (fillInfo): an FPLib operand, a product of
        // a decomposed scalar product, is taken in IEEE.
        const bool ieeeTree = isKind(block, A_ADD_BLOCK) || isKind(block, A_SCALAR_PRODUCT_BLOCK);
        for (int i = 0; i < factory.numInputs(); ++i) {
            const std::pair<ValueRefBase<const Value>, int> source = factory.portMap(i);
            // Without a key, the operand port numbered i (the blocks with a
            // control port order it first), else block input i.
            const PureValueRef operand = NumberValue::get(i, block.getContext());
            Signal* signal = source.first.valid()     ? instance.input(block, PureValueRef(source.first))
                             : block.getPort(operand) ? instance.input(block, operand)
                                                      : instance.input(block, i);
            if (ieeeTree && signal->fp())
                signal = fpRecode(signal, FloatingPoint::get(signal->fp()->exp(), signal->fp()->frac()));
            // Typed as well: generators decompose by their ports' formats.
            CFuncUnit::Port& port = unit->getInPort(factory.inputIndex(i));
            port.connect(signal->net());
            port.setType(signal->type());
        }
        for (int j = 0; j < factory.numOutputs(); ++j) {
            const ValueRefBase<const Value> name = factory.wireMap(j);
            const Wire* wire = name.valid() ? block.getWire(PureValueRef(name)) : nullptr;
            if (!wire && !name.valid() && j < static_cast<int>(block.size()))
                wire = &unitcore::modelgen::orderingOf(block).getOutputWireByNumber(block, j);
            if (!wire) continue;
            Signal* signal = instance.signalOf(*wire);
            CFuncUnit::Port& port = unit->getOutPort(factory.outputIndex(j));
            port.connect(signal->net());
            port.setType(signal->type());
        }
    }

    // What every factory finds in its description before setupParam.
    static void fillInfo(CModelGenPass::UnitFactory::FuncUnitInfo& info, const Block& block, Instance& instance) {
        std::vector<NumTypeSpec> types;
        for (int i = 0; i < Instance::inputCount(block); ++i)
            types.push_back(instance.typeOf(unitcore::modelgen::orderingOf(block).getInputPortByNumber(block, i)));
        for (const Wire& wire : block) types.push_back(instance.typeOf(wire));
        for (const NumTypeSpec& type : types) {
            info.portFormats.push_back(
                type.isFixed() ? static_cast<const FixedPoint*>(unitcore::modelgen::formatOf(type)) : nullptr);
            if (type.isFloat() && info.wE == 0) {
                info.wE = static_cast<unsigned>(type.exponentWidth());
                info.wF = static_cast<unsigned>(type.significandWidth());
                info.hostFloat =
                    FloatingPoint::isHostLayout(type.exponentWidth(), type.significandWidth()) &&
                    block.getParam(A_FLOAT_PRECISION.get(block.getContext())) != A_TRUE.get(block.getContext());
            }
        }
        const std::string kind = kindOf(block);
        static const std::map<std::string, int> comparisons = {{A_CMP_LT_BLOCK.getString(), -2},
                                                               {A_CMP_GE_BLOCK.getString(), 1},
                                                               {A_CMP_EQ_BLOCK.getString(), 0},
                                                               {A_CMP_NE_BLOCK.getString(), 3}};
        auto comparison = comparisons.find(kind);
        if (comparison != comparisons.end()) info.mode = comparison->second;
        if (isKind(block, A_CAST_BLOCK) && !types.empty()) {
            const NumTypeSpec& from = types.front();
            const NumTypeSpec& to = types.back();
            if (!from.isFloat()) {
                info.mode = 0;
            } else if (to.isFixed()) {
                info.mode = 1;
                info.intParams = {to.fixedBits(), to.fracBits(), to.isSigned() ? 1 : 0};
            } else {
                info.mode = 2;
                info.intParams = {to.exponentWidth(), to.significandWidth()};
            }
        }
        // The multi-function unit's operand width.
        if (isKind(block, A_FIXED_MFUNC_BLOCK))
            if (const Port* x = block.getPort(NumberValue::get(0, block.getContext())))
                if (instance.typeOf(*x).isFixed()) info.intParams = {instance.typeOf(*x).fixedBits()};
        if (isKind(block, A_ADD_BLOCK) || isKind(block, A_SCALAR_PRODUCT_BLOCK)) {
            info.mode = 0;
            info.intParams = {Instance::inputCount(block), 0};
        }
    }

    CModelGenPass& mPass;
    GlobalTypePass& mTypes;
    CModel& mModel;
    std::vector<ChannelUnit> mChannelIns, mChannelOuts;
    std::map<const Model*, int> mInstances;
    size_t mRootDepth = 0;
};

const StaticString A_FLOAT_PRECISION("floatPrecision");

const std::string CModelGenPass::sName = "CModelGenPass";

Pass* CModelGenPass::create() { return new CModelGenPass; }

CModelGenPass::CModelGenPass() = default;
CModelGenPass::~CModelGenPass() = default;

void CModelGenPass::declareConfigCallBack(ConfigCallBack callBack) { declared(callBack); }

CModelGenPass::ScopedConfigCallBack::ScopedConfigCallBack(ConfigCallBack callBack)
    : mCallBack(callBack), mDeclared(declared(callBack)) {}

CModelGenPass::ScopedConfigCallBack::~ScopedConfigCallBack() {
    if (!mDeclared) return;
    std::vector<ConfigCallBack>& list = callBacks();
    list.erase(std::remove(list.begin(), list.end(), mCallBack), list.end());
}

void CModelGenPass::declare(PassDeclarations& declarations) { declarations.requirePass(GlobalTypePass::sName); }

void CModelGenPass::setUnitFactory(ValueRefBase<const Value> blockType, UnitFactory* factory, bool preferNative) {
    if (!blockType.valid() || !factory) return;
    Registration& registration = mFactories[blockType->toString()];
    if (registration.factory == factory && registration.preferNative == preferNative) return;
    registration = {factory, preferNative};
    mCurrent = false;
}

void CModelGenPass::invalidate(Design&) { mCurrent = false; }

void CModelGenPass::refuseUntyped(const Wire& wire) {
    unitcore::modelgen::untyped(wire.getBlock(), wire.getName()->toString());
}

namespace {

std::string stringParam(const Node& node, const StaticString& key) {
    const StringValue* text = dynamic_cast<const StringValue*>(node.getParam(key.get(node.getContext())).get_ptr());
    return text ? text->getString() : "";
}

bool isFalse(const Model& model, const StaticString& key) {
    return model.getParam(key.get(model.getContext())) == A_FALSE.get(model.getContext());
}

// The HDL a model is written in: its own setting, else its design's (where
// the control block puts it); empty when neither says.
std::string languageOf(const Model& model, const Design& design) {
    const std::string own = stringParam(model, A_GENERATE_LANGUAGE);
    return own.empty() ? stringParam(design, A_GENERATE_LANGUAGE) : own;
}

// The model's synthesis attributes into its options and constraints.
void configure(CModelOptions& options, CModel& cmodel, const Model& model, const Design& design) {
    // A generated model stands in for the simulation: its single and double
    // underflow as the simulation's host arithmetic does.
    options.hostUnderflow = true;
    if (const NumberValue* clock = numberParam(model, A_SYNTH_CLOCK_FREQ)) options.clockMHz = clock->toDouble();
    const std::string family = stringParam(model, A_SYNTH_DEVICE_FAMILY);
    if (!family.empty())
        options.setDevice(DeviceFactory::GetDevice(family, stringParam(model, A_SYNTH_DEVICE_SUBFAMILY),
                                                   stringParam(model, A_SYNTH_DEVICE_SPEED_GRADE),
                                                   stringParam(model, A_SYNTH_DEVICE_PART), false));
    const std::string language = languageOf(model, design);
    if (!language.empty()) options.setLanguage(GetLanguageFromName(language));
    if (isFalse(model, A_SYNTH_CIRCUIT_TIMED)) options.combinatorial = true;
    if (isFalse(model, A_SYNTH_BIT_ACCURATE)) cmodel.setBitAccurate(false);
    if (const NumberValue* bits = numberParam(model, A_SYNTH_DELAY_RAM_THRESHOLD))
        options.delayLogicThresholdBits = bits->toInt();
    if (const NumberValue* bits = numberParam(model, A_SYNTH_MEM_MEDIUM_THRESHOLD))
        options.romLogicThresholdBits = bits->toInt();
    if (model.getParam(A_SYNTH_LATENCY_CONSTRAINT_MODE.get(model.getContext())) ==
        A_SYNTH_LATENCY_CONSTRAINT_EQ.get(model.getContext())) {
        const NumberValue* limit = numberParam(model, A_SYNTH_LATENCY_CONSTRAINT_VALUE);
        if (!limit)
            FENBA_showErrorMessage("MODELGEN_BAD_PARAMETER",
                                   {{"block", model.getName()->toString()},
                                    {"parameter", A_SYNTH_LATENCY_CONSTRAINT_VALUE.get(model.getContext())->toString()},
                                    {"value", "-"}});
        ModelSchedulerConstraints& constraints = cmodel.getSchedulerConstraints();
        constraints.setConstraintRelation(ModelSchedulerConstraints::S_EQ);
        constraints.setConstraintLimit(limit->toInt());
        constraints.setLatencyIsUserConstrained(true);
    }
}

}  // namespace

void CModelGenPass::apply(PassContext& context) {
    for (ConfigCallBack callBack : callBacks()) callBack(this);
    if (mCurrent && !mDatabase.mDatabase->owned.models.empty()) return;
    GlobalTypePass& types = static_cast<GlobalTypePass&>(context.getPass(GlobalTypePass::sName));
    const std::vector<unitcore::modelgen::Typing> typings = unitcore::modelgen::findTypings(context.getDesign(), types);
    std::set<const Model*> reached;
    for (const unitcore::modelgen::Typing& typing : typings) reached.insert(typing.model);
    for (const Model& model : context.getDesign())
        if (!reached.count(&model)) recursive(model);  // only inside a reference cycle

    mDatabase = CModelDatabaseHandle();
    CModelDatabaseHandle::Database& database = *mDatabase.mDatabase;
    // The models' files go where the design says its output goes (the front
    // end that made it sets the path), else below the working directory.
    const Design& design = context.getDesign();
    const auto* outputPath =
        dynamic_cast<const StringValue*>(design.getParam(A_GENERATE_OUTPUT_PATH.get(design.getContext())).get_ptr());
    for (const unitcore::modelgen::Typing& typing : typings) {
        const Model& model = *typing.model;
        auto options = std::make_unique<CModelOptions>(false);
        auto cmodel = std::make_unique<CModel>(options.get(), typing.name);
        if (outputPath) cmodel->setDestRootDirectory(outputPath->getString());
        configure(*options, *cmodel, model, design);
        unitcore::modelgen::configureScheduling(*cmodel, model);
        ModelGenBuilder(*this, types, *cmodel).buildRoot(model, typing.chains.front());
        database.byModel.emplace(&model, cmodel.get());
        for (const RefChain& chain : typing.chains) database.byInstance[{&model, chain}] = cmodel.get();
        database.owned.models.push_back(std::move(cmodel));
        database.owned.options.push_back(std::move(options));
    }
    // Any later change in the design reaches `invalidate`.
    design.process(Node::PROCESSED_SELF | Node::PROCESSED_BELOW);
    mCurrent = true;
}

}  // namespace fsdk
