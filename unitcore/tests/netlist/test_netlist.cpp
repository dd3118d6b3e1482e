// The netlist kernel: connections and widths, ownership, naming and the unit
// counter, generator units and the decomposition driver, execution with
// registers and the refusal of combinational loops, the order traps of
// concatenation and slices, and the constants of pi and the CORDIC angles
// against MPFR.
#include <gtest/gtest.h>

#include <functional>

#include "netlist_support.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/generator.h"
#include "unitcore/messages.h"
#include "unitcore/signalops.h"

namespace {

using uctest::Mpfr;
using uctest::Mpz;
using uctest::NetlistFixture;
using unitcore::CellKind;
using unitcore::CellParams;

// mpz_get_ui keeps just the part of the value that fits an unsigned long, so this helper suits the
// narrow signals of these tests. Wider results are fetched into an Mpz and compared with mpz_cmp.
unsigned long valueOf(NetlistFixture& fx, const Signal* s) {
    Mpz v;
    fx.get(s, v.value);
    return mpz_get_ui(v.value);
}

// The value goes in as a non-negative bit pattern, and s has to be an input: on a computed signal
// the model raises a failed check, which ExecutionChecksItsOrder relies on.
void setValue(NetlistFixture& fx, const Signal* s, unsigned long v) {
    Mpz p;
    mpz_set_ui(p.value, v);
    fx.set(s, p.value);
}

// The message of the failed check f raises.
template <class F>
std::string failureOf(F&& f) {
    // Only AssertionFailure is turned into text. Other exceptions pass through to the test, so the
    // loop test catches FENBAException itself to look at its key and parameters.
    try {
        f();
    } catch (const unitcore::AssertionFailure& failure) {
        return failure.getMessage();
    }
    return "";
}

// A register cell: q takes d at each enabled clock edge.
Signal* reg(Signal* d, Signal* enable, long resetValue, const std::string& name) {
    // The reset value travels as the first entry of the cell's parameters, so it must be stored
    // before params is moved into the cell. Without an enable the cell gets a null net and loads
    // at every clock edge.
    CellParams params;
    mpz_set_si(params.entries.emplace_back(), resetValue);
    auto* cell = new CCell(d->model(), name, CellKind::Register, std::move(params), {d->net()}, d->type(),
                           enable ? enable->net() : nullptr);
    return new Signal(d->type(), cell->getOutput(), name, "t");
}

// Generators of these tests compute nothing for reference; one id each.
template <class Derived>
class Unary : public DMUnaryFunc {
public:
    // Left empty because the tests compare netlist outputs with values they work out themselves,
    // so no reference evaluation is needed.
    void Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                  std::vector<mpfr_rnd_t>) override {}
    int getTypeId() const override { return sId.getId(); }

private:
    static DMFUniqueId sId;
};
// Being a static of a class template, the id exists once per Derived: two Increment objects share
// one id, while Increment and TwiceIncrement have different ones.
template <class Derived>
DMFUniqueId Unary<Derived>::sId;

// y = x + 1 built from signal operations, and an outer generator that
// builds its netlist from an inner generator's units.
class Increment : public Unary<Increment> {
public:
    // The optional counter follows construction and destruction, which lets a test see whether a
    // model deleted the generator it was given. It must outlive the generator, as the destructor
    // writes to it.
    explicit Increment(int* live = nullptr) : mLive(live) {
        if (mLive) ++*mLive;
    }
    ~Increment() override {
        if (mLive) --*mLive;
    }
    // Takes the nets off the unit's ports and builds the replacement logic between them. Port 1 is
    // used without a null test because Connect puts the model's VCC there when the caller gives no
    // enable.
    bool decompose(CMathFunc* unit) override {
        CModel* model = unit->getModel();
        const int w = unit->getInPort(0).getW();
        Signal* x = new Signal(Unsigned(w), unit->getInPort(0).disconnectAndGetOldNet(), "x", unit->GetName());
        Signal* enable =
            new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", unit->GetName());
        Signal* sum = add(x, one(model, unit->GetName()), enable, "sum");
        // The sum is one bit wider than x, and keeping the low w bits gives the modulo. With w = 5
        // and x = 31 the sum is 100000 in binary and the result is 0.
        Signal* r = range(sum, w - 1, 0);  // wraps
        // Reports success while the output net still hangs on the unit, which is the state the
        // driver has to refuse.
        if (mLeaveOutput) return true;
        // A bare bit select is used here because the result must drive the net the unit already
        // had at its output, so that readers of that net see the new logic. The signal operations
        // make output nets of their own.
        auto* select = new CBitSelect(
            model, model->CreateLocalName("R_uid" + std::to_string(model->getUnitCounter() + 1), unit->GetName()),
            w - 1, 0);
        // The net is taken from the unit's output port before the select connects to it. A net
        // accepts one driver, so connecting while the unit still drove it would fail.
        select->Connect(unit->getOutPort(0).disconnectAndGetOldNet(), r->net());
        select->PropagateClocksAndWidths(nullptr);
        return true;
    }
    bool mLeaveOutput = false;

private:
    int* mLive;
};

class TwiceIncrement : public Unary<TwiceIncrement> {
public:
    // Chains two Increment units as in, middle, out. Both outer nets and the enable are detached
    // before an inner unit is connected, and the inner units are left for the driver to decompose
    // in turn. With w = 5, an input of 30 gives 31 on middle and 0 at the output.
    bool decompose(CMathFunc* unit) override {
        CModel* model = unit->getModel();
        const int w = unit->getInPort(0).getW();
        CNet* in = unit->getInPort(0).disconnectAndGetOldNet();
        CNet* enable = unit->getInPort(1).disconnectAndGetOldNet();
        CNet* middle = new CNet(model);
        for (CNet* out : {middle, unit->getOutPort(0).disconnectAndGetOldNet()}) {
            auto* inner = new CMathFunc(model, model->CreateLocalName("inc", unit->GetName()), new Increment, true);
            inner->Connect({out}, {in}, enable);
            // Increment takes its width from getInPort(0).getW(), so the ports must be typed
            // before the driver reaches the inner unit.
            inner->getInPort(0).setFixedPoint(false, w, 0);
            inner->getOutPort(0).setFixedPoint(false, w, 0);
            inner->PropagateClocksAndWidths(nullptr);
            in = out;
        }
        return true;
    }
};

// A generator unit on fresh nets with w-bit ports.
CMathFunc* unitOf(NetlistFixture& fx, DecomposeMathFunc* generator, int w, Signal** x, Signal** y) {
    *x = fx.input(Unsigned(w), "x");
    // The output net is made first and shared by the unit and the signal y. When the decomposition
    // moves the driver of that net, y still reads the result.
    CNet* out = new CNet(&fx.model);
    auto* unit = new CMathFunc(&fx.model, "f", generator, true);
    unit->Connect({out}, {(*x)->net()}, nullptr);
    unit->getInPort(0).setFixedPoint(false, w, 0);
    unit->getOutPort(0).setFixedPoint(false, w, 0);
    unit->PropagateClocksAndWidths(nullptr);
    *y = new Signal(Unsigned(w), out, "y", "t");
    return unit;
}

}  // namespace

TEST(Netlist, NetsHaveOneDriverAndOneWidth) {
    NetlistFixture fx;
    Signal* x = fx.input(Unsigned(4), "x");
    Signal* y = inv(x);
    // inv already drives y's net, so connecting this select to it would add a second driver. The
    // next check puts a 5-bit signal on a net fixed at 4 bits.
    auto* select = new CBitSelect(&fx.model, "select", 3, 0);
    EXPECT_NE(failureOf([&] { select->Connect(y->net(), x->net()); }).find("is driven by"), std::string::npos);
    EXPECT_NE(failureOf([&] { new Signal(Unsigned(5), x->net(), "wider", "t"); }).find("net 't/x' carries 4 bits"),
              std::string::npos);
    // A port given up leaves its net.
    CFuncUnit::Port& out = y->net()->getDriver()->getUnit()->getOutPort(0);
    CNet* net = y->net();
    // Disconnecting clears the link on both sides, the net's driver and the port's net. A second
    // call finds nothing attached and returns null.
    EXPECT_EQ(net, out.disconnectAndGetOldNet());
    EXPECT_EQ(nullptr, net->getDriver());
    EXPECT_EQ(nullptr, out.getNet());
    EXPECT_EQ(nullptr, out.disconnectAndGetOldNet());
}

TEST(Netlist, PortsReportTheirLastTyping) {
    NetlistFixture fx;
    CFuncUnit::Port& p = (new CBitSelect(&fx.model, "s", 0, 0))->getInPort(0);
    // The rows act on one port in order, and each typing runs just before its checks. Row 3
    // changes only the width, so it still shows the sign that row 2 set. In row 4 the IEEE typing
    // first clears the sign, so the fixed-point width that follows is unsigned.
    const struct {
        std::function<void()> typing;
        bool ieee, lib, fixed, isSigned;
        int wE, wF, w, width;
    } rows[] = {
        {[&] { p.setIEEE(8, 23); }, true, false, false, false, 8, 23, 0, 32},
        {[&] { p.setFPLib(11, 52); }, false, true, false, false, 11, 52, 0, 66},
        {[&] { p.setFixedPoint(true, 12, 3); }, false, false, true, true, 0, 0, 12, 12},
        {[&] { p.setFxPWidth(20); }, false, false, true, true, 0, 0, 20, 20},  // keeps fraction and sign
        {[&] {
             p.setIEEE(5, 10);
             p.setFxPWidth(7);
         },
         false, false, true, false, 0, 0, 7, 7},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& row = rows[i];
        row.typing();
        EXPECT_EQ(row.ieee, p.isIEEE()) << "row " << i;
        EXPECT_EQ(row.lib, p.isFPLib()) << "row " << i;
        EXPECT_EQ(row.fixed, p.isFixedPoint()) << "row " << i;
        EXPECT_EQ(row.isSigned, p.isSigned()) << "row " << i;
        EXPECT_EQ(row.wE, p.getWE()) << "row " << i;
        EXPECT_EQ(row.wF, p.getWF()) << "row " << i;
        EXPECT_EQ(row.w, p.getW()) << "row " << i;
        EXPECT_EQ(row.width, p.getWidth()) << "row " << i;
    }
}

TEST(Netlist, TheUnitCounterCountsUnitsAndLocalNamesAreUnique) {
    NetlistFixture fx;
    EXPECT_EQ(0, fx.model.getUnitCounter());
    Signal* x = fx.input(Unsigned(4), "x");
    add(x, one(&fx.model));  // a constant, both operands widened, the adder
    EXPECT_EQ(4, fx.model.getUnitCounter());
    // Views add no logic.
    reinterpret(CastSigned(mul2si(x, 3)), Signed(4));
    EXPECT_EQ(4, fx.model.getUnitCounter());

    // The order matters, since each name stays taken for the later rows. For r: the plain name
    // goes first, r_2 is then taken literally, the next r gets r_1, and the one after skips r_2
    // and gets r_3. Likewise acc_uid42_1 was already generated under core/unit, so asking for it
    // by name yields acc_uid42_1_1.
    const struct {
        const char* text;
        const char* base;
        const char* expected;
    } names[] = {
        {"acc_uid42", "core/unit", "core/unit/acc_uid42"},
        {"acc_uid42", "core/unit", "core/unit/acc_uid42_1"},
        {"acc_uid42", "core/unit", "core/unit/acc_uid42_2"},
        {"acc_uid42", "", "acc_uid42"},
        {"acc_uid42_1", "core/unit", "core/unit/acc_uid42_1_1"},
        // A suffix another name took is passed over, however it was taken.
        {"r", "", "r"},
        {"r_2", "", "r_2"},
        {"r", "", "r_1"},
        {"r", "", "r_3"},
        {"r_4", "", "r_4"},
        {"r", "", "r_5"},
    };
    for (const auto& row : names) EXPECT_EQ(row.expected, fx.model.CreateLocalName(row.text, row.base));
    // Many of one name: the name, then each the next suffix.
    EXPECT_EQ("m", fx.model.CreateLocalName("m", ""));
    // ASSERT stops at the first wrong suffix, since one slip would shift the names after it as
    // well.
    for (int k = 1; k < 20000; ++k) ASSERT_EQ("m_" + std::to_string(k), fx.model.CreateLocalName("m", "")) << k;
}

TEST(Netlist, TheModelOwnsWhatIsMadeInItAndLetsGoOfWhatIsDeletedFirst) {
    int live = 0;
    // Declared outside the inner scope so that it outlives the model that borrows it. The count is
    // 1 here and 2 once the owned Increment exists; destroying the model deletes only the owned
    // one and brings it back to 1.
    Increment kept(&live);
    {
        NetlistFixture fx;
        new CMathFunc(&fx.model, "owner", new Increment(&live), true);
        new CMathFunc(&fx.model, "borrower", &kept, false);
        EXPECT_EQ(2, live);
    }
    EXPECT_EQ(1, live);

    // A signal on the stack and a unit deleted early leave the model.
    NetlistFixture fx;
    Signal* x = fx.input(Unsigned(3), "x");
    { Signal onStack(Unsigned(3), x->net(), "view", "t"); }
    Signal* gone = inv(x);
    // The unit goes before Reset, so the model must have dropped it from its list by the time it
    // elaborates. The same holds for the stack signal above, whose address is no longer valid.
    delete gone->net()->getDriver()->getUnit();
    Signal* y = inv(x, nullptr, "kept");
    fx.model.Reset();
    setValue(fx, x, 5);
    fx.model.Execute();
    // Inverting 101 in three bits gives 010, which is 2.
    EXPECT_EQ(2u, valueOf(fx, y));
    // The counter does not go down on deletion: both inverters were counted, though only one unit
    // is left in the list.
    EXPECT_EQ(2, fx.model.getUnitCounter());  // counted when made
    EXPECT_EQ(1u, fx.model.getUnits().size());
}

TEST(Netlist, GeneratorUnitsPutTheEnableLastAndGiveTheGeneratorTheModelsSettings) {
    NetlistFixture fx;
    fx.options.setDevice(DeviceFactory::GetDevice("Opalon V", "", "", ""));
    auto* generator = new Increment;
    auto* unit = new CMathFunc(&fx.model, "f", generator, true);
    // One data input plus the enable, which takes the last port.
    EXPECT_EQ(2, unit->countInputPorts());
    EXPECT_EQ(&fx.options, generator->getModelOptions());
    EXPECT_EQ(7, generator->getDeviceCode());
    CNet* a = new CNet(&fx.model);
    CNet* out = new CNet(&fx.model);
    // A null enable is replaced by the model's VCC net. The later Connect with a real enable
    // replaces that net on the same port.
    unit->Connect({out}, {a}, nullptr);
    EXPECT_EQ(a, unit->getInPort(0).getNet());
    EXPECT_EQ(fx.model.GetVCC(), unit->getInPort(1).getNet());
    CNet* enable = new CNet(&fx.model);
    unit->Connect({out}, {a}, enable);
    EXPECT_EQ(enable, unit->getInPort(1).getNet());
    EXPECT_NE(failureOf([&] { unit->Connect({out}, {a, a}, enable); }).find("has 1 data inputs"), std::string::npos);
    EXPECT_NE(Increment().getTypeId(), TwiceIncrement().getTypeId());
    EXPECT_EQ(Increment().getTypeId(), Increment().getTypeId());
}

TEST(Netlist, TheDecompositionDriverDecomposesUnitsAddedByDecompositions) {
    NetlistFixture fx;
    Signal *x, *y;
    CMathFunc* outer = unitOf(fx, new TwiceIncrement, 5, &x, &y);
    fx.model.Reset();
    EXPECT_TRUE(outer->isDecomposed());
    // Three generator units are expected: the outer one and the two it adds while the driver is
    // running. Their input ports must be empty, because each decomposition moved the nets to the
    // new logic. The cast skips the ordinary cells in the same list.
    int generatorUnits = 0;
    for (const auto& unit : fx.model.getUnits()) {
        auto* f = dynamic_cast<CMathFunc*>(unit.get());
        if (!f) continue;
        ++generatorUnits;
        EXPECT_TRUE(f->isDecomposed()) << f->GetName();
        for (int i = 0; i < f->countInputPorts(); ++i) EXPECT_EQ(nullptr, f->getInPort(i).getNet());
    }
    EXPECT_EQ(3, generatorUnits);
    // The values lie around the wrap at 32: 29 gives 31, the largest result, then 30 gives 0 and
    // 31 gives 1.
    for (unsigned long v : {0UL, 7UL, 29UL, 30UL, 31UL}) {
        setValue(fx, x, v);
        fx.model.Execute();
        EXPECT_EQ((v + 2) % 32, valueOf(fx, y)) << v;
    }
}

TEST(Netlist, ADecompositionThatLeavesAnOutputUndrivenIsRefused) {
    NetlistFixture fx;
    auto* generator = new Increment;
    generator->mLeaveOutput = true;
    Signal *x, *y;
    unitOf(fx, generator, 4, &x, &y);
    // Building the unit raises nothing. The check belongs to the decomposition run by Reset, after
    // decompose has returned true.
    EXPECT_NE(failureOf([&] { fx.model.Reset(); }).find("leaves output 0 undriven"), std::string::npos);
}

TEST(Netlist, RegistersDelayHoldWhileDisabledAndSwapInARing) {
    NetlistFixture fx;
    Signal* in = fx.input(Unsigned(8), "in");
    Signal* enable = fx.input(Boolean(), "enable");
    Signal* first = reg(in, enable, 5, "first");
    Signal* second = reg(first, enable, 7, "second");
    // A ring of two registers exchanges their states every cycle.
    Signal* ringA = fx.input(Unsigned(8), "ringA");
    Signal* a = reg(ringA, nullptr, 1, "a");
    Signal* b = reg(a, nullptr, 2, "b");
    (new CBitSelect(&fx.model, "close", 7, 0))->Connect(ringA->net(), b->net());
    fx.model.Reset();
    EXPECT_EQ(5u, valueOf(fx, first));
    EXPECT_EQ(7u, valueOf(fx, second));
    // All registers must sample their inputs before any state changes. In the first cycle first
    // takes 10 while second takes the old 5, and a and b go from 1, 2 to 2, 1; updating a before b
    // was read would leave both at 2. The third cycle is disabled, so first and second hold, while
    // the ring has no enable and swaps again.
    const struct {
        unsigned long in, enable, first, second, a, b;  // the states after the cycle
    } cycles[] = {
        {10, 1, 10, 5, 2, 1},
        {11, 1, 11, 10, 1, 2},
        {12, 0, 11, 10, 2, 1},
        {13, 1, 13, 11, 1, 2},
    };
    for (const auto& c : cycles) {
        setValue(fx, in, c.in);
        setValue(fx, enable, c.enable);
        fx.model.Execute();
        EXPECT_EQ(c.first, valueOf(fx, first));
        EXPECT_EQ(c.second, valueOf(fx, second));
        EXPECT_EQ(c.a, valueOf(fx, a));
        EXPECT_EQ(c.b, valueOf(fx, b));
    }
    // A second Reset must bring back the reset values: first stood at 13 and returns to 5.
    fx.model.Reset();
    EXPECT_EQ(5u, valueOf(fx, first));
    EXPECT_EQ(2u, valueOf(fx, b));
}

TEST(Netlist, CombinationalLoopsAreRefusedNamingANetOfTheLoop) {
    for (const bool throughRegister : {false, true}) {
        NetlistFixture fx;
        Signal* x = fx.input(Unsigned(6), "x");
        Signal* back = fx.input(Unsigned(6), "back");
        Signal* mixed = Xor(x, back, nullptr, "mixed");
        Signal* turned = inv(mixed, nullptr, "turned");
        // The loop runs from back through mixed and turned to the feedback select and onto back
        // again. With a register in it, back depends on the state of the previous cycle, so an
        // evaluation order exists and Reset succeeds.
        Signal* fed = throughRegister ? reg(turned, nullptr, 0, "held") : turned;
        (new CBitSelect(&fx.model, "feedback", 5, 0))->Connect(back->net(), fed->net());
        if (throughRegister) {
            EXPECT_NO_THROW(fx.model.Reset());
            continue;
        }
        try {
            fx.model.Reset();
            ADD_FAILURE() << "the loop was not refused";
        } catch (const FENBAException& e) {
            EXPECT_EQ("COMBINATIONAL_LOOP", e.getKey());
            const std::string net = e.getParams().at("net");
            // A loop has no first net, so any of the three on it is a valid answer, and the test
            // does not depend on where the search begins.
            EXPECT_TRUE(net == back->net()->getName() || net == mixed->net()->getName() ||
                        net == turned->net()->getName())
                << net;
            EXPECT_NE(e.getMessage().find(net), std::string::npos);
        }
    }
}

TEST(Netlist, ExecutionChecksItsOrder) {
    NetlistFixture fx;
    Signal* x = fx.input(Unsigned(3), "x");
    Signal* y = inv(x);
    // The checks follow the model's states. A model not yet elaborated asks for a reset, and an
    // elaborated one still lacks its initial state. After Reset, adding a unit makes the compiled
    // form stale, so the first message returns.
    EXPECT_NE(failureOf([&] { fx.model.Execute(); }).find("reset the model"), std::string::npos);
    fx.model.Elaborate();
    EXPECT_NE(failureOf([&] { fx.model.Execute(); }).find("Execute before Reset"), std::string::npos);
    fx.model.Reset();
    EXPECT_NE(failureOf([&] { setValue(fx, y, 1); }).find("only inputs take values"), std::string::npos);
    inv(y);
    EXPECT_NE(failureOf([&] { fx.model.Execute(); }).find("reset the model"), std::string::npos);
}

TEST(Netlist, ConcatenationAndSliceOrderTraps) {
    NetlistFixture fx;
    Signal* a = fx.input(Unsigned(3), "a");
    Signal* b = fx.input(Unsigned(2), "b");
    Signal* c = fx.input(Unsigned(4), "c");
    Signal* ab = conc(a, b);      // a on top
    Signal* list = conc({a, b});  // a at the bottom
    Signal* abc = conc(a, b, c);
    Signal* middle = range(c, 2, 1);
    Signal* top = topRange(c, 3);
    auto* select = new CBitSelect(&fx.model, "select", 3, 2);
    CNet* selected = new CNet(&fx.model);
    select->Connect(selected, c->net());
    select->PropagateClocksAndWidths(nullptr);
    fx.model.Reset();
    // With a = 101, b = 01 and c = 1101, conc(a, b) is 101 01 and the list form is 01 101. Bits 2
    // to 1 of c are 10, its top three are 110, and bits 3 to 2 are 11. The operands are not
    // symmetric, so a swapped order shows.
    setValue(fx, a, 0b101);
    setValue(fx, b, 0b01);
    setValue(fx, c, 0b1101);
    fx.model.Execute();
    EXPECT_EQ(0b10101u, valueOf(fx, ab));
    EXPECT_EQ(0b01101u, valueOf(fx, list));
    EXPECT_EQ(0b101011101u, valueOf(fx, abc));
    EXPECT_EQ(0b10u, valueOf(fx, middle));
    EXPECT_EQ(0b110u, valueOf(fx, top));
    Mpz v;
    // The select was connected by hand and has no Signal on its output, so the net is read
    // directly.
    fx.model.getNetValue(selected, v.value);
    EXPECT_EQ(0b11u, mpz_get_ui(v.value));
}

TEST(Constants, PiAndItsKinAreTheLeadingBitsOfMPFRsPi) {
    const struct {
        Signal* (*op)(CModel*, int, const std::string&, const std::string&);
        // The offset places the leading one of the pattern at bit n - 1. For n = 3, pi has 1
        // fraction bit and floor(2 pi) = 6, or 110; 1/pi has 4 fraction bits and floor(16 / pi) =
        // 5, or 101.
        int fractionOverN;  // fraction - n
        bool reciprocal;
        int halvings;
    } kinds[] = {{constantPi, -2, false, 0},
                 {constantPiO2, -1, false, 1},
                 {constantPiO4, 0, false, 2},
                 {constantOOPi, 1, true, 0}};
    for (const auto& kind : kinds) {
        for (int n : {1, 2, 3, 10, 24, 53, 64, 65, 113, 300}) {
            NetlistFixture fx;
            Signal* s = kind.op(&fx.model, n, "", "");
            EXPECT_EQ(*FixedPoint::get(n, n + kind.fractionOverN, false), *s->fxp());
            fx.model.Reset();
            fx.model.Execute();
            Mpz got, expected;
            fx.get(s, got.value);
            // The value of the pattern is the constant cut below its n-th significant bit.
            Mpfr c(n + 200);
            mpfr_const_pi(c.value, MPFR_RNDN);
            if (kind.reciprocal) mpfr_ui_div(c.value, 1, c.value, MPFR_RNDN);
            mpfr_div_2ui(c.value, c.value, static_cast<unsigned long>(kind.halvings), MPFR_RNDN);
            mpfr_mul_2si(c.value, c.value, n + kind.fractionOverN, MPFR_RNDN);
            mpfr_get_z(expected.value, c.value, MPFR_RNDD);
            EXPECT_EQ(0, mpz_cmp(got.value, expected.value)) << "n " << n;
            EXPECT_TRUE(mpz_tstbit(got.value, static_cast<mp_bitcnt_t>(n - 1))) << "n " << n;
        }
    }
}

TEST(Constants, CordicAnglesAreRoundedToTheirGrid) {
    for (int i : {0, 1, 2, 5, 13, 30, 60}) {
        // The grid is 2^-k, so a negative k gives steps larger than one. For i = 1 and k = 3,
        // atan(0.5) * 8 is about 3.71 and rounds to 4, which takes three bits.
        for (int k : {-2, 0, 3, 16, 40, 90}) {
            NetlistFixture fx;
            Signal* s = constantAtan2ToMi(&fx.model, k, i);
            EXPECT_EQ(k, s->fxp()->fraction());
            EXPECT_FALSE(s->fxp()->sign());
            fx.model.Reset();
            fx.model.Execute();
            Mpz got, expected;
            fx.get(s, got.value);
            Mpfr t(400);
            mpfr_set_ui_2exp(t.value, 1, -i, MPFR_RNDN);
            mpfr_atan(t.value, t.value, MPFR_RNDN);
            mpfr_mul_2si(t.value, t.value, k, MPFR_RNDN);
            // Rounding to the nearest integer happens here, so the conversion after it is exact
            // and its rounding mode has no effect.
            mpfr_round(t.value, t.value);
            mpfr_get_z(expected.value, t.value, MPFR_RNDN);
            EXPECT_EQ(0, mpz_cmp(got.value, expected.value)) << "i " << i << " k " << k;
            // An angle far below the grid, such as i = 60 with k = 16, rounds to zero and still
            // takes a signal one bit wide.
            EXPECT_EQ(std::max<size_t>(1, mpz_sizeinbase(expected.value, 2)), static_cast<size_t>(s->width()));
        }
    }
}

TEST(Netlist, WideCellsAllocateNothingPerCycle) {
    NetlistFixture fx;
    // The operands are wider than a machine word, so the cells have to work on multi-word values,
    // where GMP might otherwise allocate during a cycle.
    Signal* a = fx.input(FixedPoint::get(120, 40, true), "a");
    Signal* b = fx.input(FixedPoint::get(100, 90, false), "b");
    Signal* amount = fx.input(Unsigned(8), "amount");
    Signal* x = fx.input(FloatingPoint::get(15, 112), "x");
    std::vector<Signal*> results = {add(a, b),
                                    sub(a, b),
                                    mult(a, b),
                                    truncMult(a, b, 70),
                                    Xor(a, b),
                                    inv(a),
                                    lzc(b),
                                    leftShift(a, amount, 120),
                                    rightShift(a, amount, 20),
                                    rightShiftNoSticky(a, amount, 120),
                                    compareLT(a, b),
                                    Max(a, b),
                                    mux(a, b, of(amount, 0)),
                                    conc(a, b),
                                    rangeS(a, FixedPoint::get(130, 70, true)),
                                    table(range(a, 3, 0), std::vector<SINT>{-1, 5, 7}, FixedPoint::get(90, 0, true)),
                                    AndR(a),
                                    getExceptions(x, nullptr, false).nan};
    fx.model.Reset();
    uctest::Mpz v;
    testsupport::RandomOperands random(3);
    int during = 0;
    for (int i = 0; i < 20; ++i) {
        for (Signal* in : {a, b, amount, x}) {
            uctest::randomPattern(random, v.value, in->width());
            fx.set(in, v.value);
        }
        // Counting starts after the inputs are set, because generating and storing the random
        // patterns may allocate. The count is read while the object is still in scope, so it
        // covers Execute alone.
        uctest::CountingGmpMemory counting;
        fx.model.Execute();
        during += uctest::CountingGmpMemory::count();
    }
    EXPECT_EQ(0, during);
    EXPECT_EQ(18u, results.size());
}
