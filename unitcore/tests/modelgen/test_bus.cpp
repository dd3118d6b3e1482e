// A bus register wired onto its model's bus interface by the kit's bus
// passes, generated and driven through the interface's signals.
#include <gtest/gtest.h>

#include <map>

#include "fsdk/busblocks_names.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/corridorblocks.h"
#include "modelgen_support.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// The number of each boundary port of the generated model by its name.
std::map<std::string, size_t> portNumbers(CModel& model, bool inputs) {
    std::map<std::string, size_t> numbers;
    for (const auto& unit : model.getUnits()) {
        // Units that are not boundary blocks, or that face the other way, are skipped. An input
        // boundary feeds the model through its output ports, so counting and naming use the side
        // opposite to its direction.
        const auto* boundary = dynamic_cast<const CInOutBase*>(unit.get());
        if (!boundary || boundary->isInput() != inputs) continue;
        const int count = inputs ? boundary->countOutputPorts() : boundary->countInputPorts();
        for (int k = 0; k < count; ++k)
            numbers[(inputs ? boundary->getOutPort(k) : boundary->getInPort(k)).getName()] = static_cast<size_t>(k);
    }
    return numbers;
}

TEST(ModelGenBus, WiredRegistersAnswerOnTheirInterface) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    const ValueRefBase<StringValue> iface = StringValue::get("ctrl", d.ctx);
    top.setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(d.ctx), iface);
    // Four address bits cover 0 to 15, so 5 and 9 both fit. The 16 data bits are wider than the
    // 12-bit registers, which makes the bus write drop its top bits.
    top.setParam(A_SYNTH_BUS_ADDR_WIDTH.get(d.ctx), d.num(4));
    top.setParam(A_SYNTH_BUS_DATA_WIDTH.get(d.ctx), d.num(16));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    // Two registers at addresses 5 and 9; the one at 9 only read by the bus.
    const std::pair<int, const StaticString*> registers[] = {{5, &A_BUS_ACCESS_READ_WRITE}, {9, &A_BUS_ACCESS_READ}};
    // k steps by two because a register takes two inputs, data then write enable: the one at 5
    // gets inputs 0 and 1 and output 0, the one at 9 gets inputs 2 and 3 and output 1.
    int k = 0;
    for (const auto& r : registers) {
        Block* reg = d.block(top, "reg" + std::to_string(r.first), A_REGISTER_BLOCK);
        reg->setParam(A_BUS_BASE_ADDR.get(d.ctx), d.num(r.first));
        // Address plus two gives 7 and 11, which must stay equal to the starting values of held
        // below.
        reg->setParam(A_REGISTER_INITIAL_VALUE.get(d.ctx), d.num(r.first + 2));
        reg->setParam(A_REGISTER_OUTPUT_TYPE.get(d.ctx), NumTypeSpec::ufixed(12, 0).toValue(d.ctx));
        reg->setParam(A_BUS_ACCESS_MODE.get(d.ctx), r.second->get(d.ctx));
        d.connect(d.typedInput(top, *in, k, NumTypeSpec::ufixed(12, 0)), *reg, A_REGISTER_PORT_DATA.get(d.ctx));
        d.connect(d.typedInput(top, *in, k + 1, NumTypeSpec::ufixed(1, 0)), *reg,
                  A_REGISTER_PORT_WRITE_ENABLE.get(d.ctx));
        d.connect(d.wire(*reg, A_REGISTER_WIRE_DATA.get(d.ctx)), *out, d.num(k / 2));
        k += 2;
    }
    Generated generated(d.design, nullptr, {BusModelSetupPass::sName, BusWiringPass::sName});
    CModel& model = generated.model("top");
    const auto name = [&](const StaticString& role) {
        return PureValueRef(getCorridorMMPortName(role.get(generated.design.getContext()),
                                                  StringValue::get("ctrl", generated.design.getContext())))
            ->toString();
    };
    std::map<std::string, size_t> ins = portNumbers(model, true), outs = portNumbers(model, false);
    // These checks must come before the lookups by operator[], which would insert a missing name
    // with number 0 and silently point at port 0.
    for (const StaticString* role : {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_WRITE})
        ASSERT_EQ(1u, ins.count(name(*role))) << name(*role);
    for (const StaticString* role : {&A_CORRIDOR_MM_READDATA, &A_CORRIDOR_MM_READDATAVALID})
        ASSERT_EQ(1u, outs.count(name(*role))) << name(*role);
    const size_t address = ins[name(A_CORRIDOR_MM_ADDRESS)], writeData = ins[name(A_CORRIDOR_MM_WRITEDATA)],
                 write = ins[name(A_CORRIDOR_MM_WRITE)], readData = outs[name(A_CORRIDOR_MM_READDATA)],
                 readValid = outs[name(A_CORRIDOR_MM_READDATAVALID)];
    // The read strobe is optional. Without it each cycle counts as a read, and read stays an
    // unused 0.
    const bool strobedReads = ins.count(name(A_CORRIDOR_MM_READ)) != 0;
    const size_t read = strobedReads ? ins[name(A_CORRIDOR_MM_READ)] : 0;

    Runner runner(model);
    std::mt19937_64 random(67);
    std::int64_t held[2] = {7, 11};
    const int latency = runner.model.inputToOutputLatency(true);
    std::deque<std::vector<std::int64_t>> expected;
    for (int n = 0; n < 400; ++n) {
        std::vector<std::int64_t>& v = runner.in;
        v[ins[std::to_string(0)]] = static_cast<std::int64_t>(random() % 4096);
        v[ins[std::to_string(1)]] = random() % 4 == 0;
        v[ins[std::to_string(2)]] = static_cast<std::int64_t>(random() % 4096);
        v[ins[std::to_string(3)]] = random() % 4 == 0;
        // A quarter of the cycles aim at each register and the rest anywhere in 0 to 15, so each
        // register is addressed in 9 of 32 cycles on average and misses are common too.
        const std::int64_t choice = static_cast<std::int64_t>(random() % 4);
        v[address] = choice == 0 ? 5 : choice == 1 ? 9 : static_cast<std::int64_t>(random() % 16);
        v[writeData] = static_cast<std::int64_t>(random() % 65536);
        v[write] = random() % 2;
        if (strobedReads) v[read] = random() % 2;
        // What the bus reads back: the held value of the register addressed.
        const bool reading = !strobedReads || v[read] != 0;
        const int hit = v[address] == 5 ? 0 : v[address] == 9 ? 1 : -1;
        // The expected outputs are taken before held changes, so a write shows up from the next
        // cycle on.
        std::vector<std::int64_t> e(runner.out.size(), 0);
        e[outs["0"]] = held[0];
        e[outs["1"]] = held[1];
        e[readValid] = hit >= 0 && reading;
        // Without a valid read the data must be 0. This also keeps a miss, where hit is -1, from
        // indexing held.
        e[readData] = e[readValid] ? held[hit] : 0;
        expected.push_back(e);
        for (int r = 0; r < 2; ++r)
            if (v[ins[std::to_string(2 * r + 1)]]) held[r] = v[ins[std::to_string(2 * r)]];
        // The bus write comes after the registers' own writes, so it wins when both fall in one
        // cycle. Only hit 0 is written, since the register at 9 is read-only. The mask keeps 12
        // bits: 4660 is stored as 564.
        if (hit == 0 && v[write]) held[0] = v[writeData] & 4095;
        const std::vector<std::int64_t> got = runner.step();
        // The queue delays the reference by the latency. With a latency of 2, the first comparison
        // is at n = 2, when three entries are queued and the front one belongs to cycle 0.
        if (static_cast<int>(expected.size()) > latency) {
            ASSERT_EQ(expected.front(), got) << "cycle " << n;
            expected.pop_front();
        }
    }
}

}  // namespace
