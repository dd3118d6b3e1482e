#include "netlist_gen.h"

#include "cyclar/sim_type_codes.h"

#include <sstream>

namespace netgen {

using QZC::Input;
using QZC::Node;
using QZC::ParamValue;
using QZC::Port;
using QZC::SimDB;

namespace {

constexpr uint32_t kMask = (1u << Netlist::kWidth) - 1;

Node* cell(SimDB& db, const std::string& name, int code, std::initializer_list<std::pair<const char*, int>> params)
{
    Node* n = db.NewNode(name);
    n->origin = 1;
    n->type_code = code;
    for (const auto& p : params)
        n->SetParam(p.first, ParamValue(p.second));
    return n;
}

Port* out(Node* n, const char* name, int width)
{
    Port* p = n->NewPort(name, Node::kOutput);
    p->width = width;
    return p;
}

Input* in(Node* n, const char* name, int width)
{
    auto* p = static_cast<Input*>(n->NewPort(name, Node::kInput));
    p->width = width;
    return p;
}

// A 16-bit register (dataout) loading datain every edge.
Port* reg(SimDB& db, const std::string& name, Input*& datain)
{
    Node* r = cell(db, name, Sim::kCodeDFFE, {{"array_width", Netlist::kWidth}});
    datain = in(r, "datain", Netlist::kWidth);
    return out(r, "dataout", Netlist::kWidth);
}

// A 16-bit adder without carry in.
Port* adder(SimDB& db, const std::string& name, Port* a, Port* b)
{
    const int w = Netlist::kWidth;
    Node* n = cell(db, name, Sim::kCodeAdd, {{"width", w}, {"width_o", w}});
    in(n, "dataa", w)->NewSlice(0, w, a, 0);
    in(n, "datab", w)->NewSlice(0, w, b, 0);
    in(n, "cin", 1)->NewSlice(0, 1, db.ZeroPort(), 0);
    return out(n, "dataout", w);
}

}  // namespace

Netlist Netlist::Make(Kind kind, int nodes)
{
    // Adder chain: two nodes per stage. Mux tree: a leaf register and an
    // inner multiplexer per leaf, plus the downshifted select bits.
    int stages = nodes / 2;
    return Netlist{kind, stages < 2 ? 2 : stages};
}

void Netlist::Fill(SimDB& db) const
{
    const int w = kWidth;
    Port* x = db.NewDesignInput("x");
    x->width = w;
    Input* result = db.NewDesignOutput("result");
    result->width = w;
    if (kind == Kind::AdderChain) {
        // r[i] <= r[i-1] + x, r[0] <= r[n-1] + x: a ring that changes every cycle.
        std::vector<Input*> datain(stages);
        std::vector<Port*> q(stages);
        for (int i = 0; i < stages; ++i)
            q[i] = reg(db, "r" + std::to_string(i), datain[i]);
        for (int i = 0; i < stages; ++i) {
            Port* sum = adder(db, "a" + std::to_string(i), q[(i + stages - 1) % stages], x);
            datain[i]->NewSlice(0, w, sum, 0);
        }
        result->NewSlice(0, w, q[stages - 1], 0);
        return;
    }
    // Mux tree: a counter, a shift register of leaves fed by it, and a
    // binary tree of 2-to-1 multiplexers selected by counter bits.
    Input* counterIn;
    Port* counter = reg(db, "count", counterIn);
    counterIn->NewSlice(0, w, adder(db, "inc", counter, x), 0);
    std::vector<Port*> level;
    Port* prev = counter;
    for (int i = 0; i < stages; ++i) {
        Input* d;
        Port* q = reg(db, "leaf" + std::to_string(i), d);
        d->NewSlice(0, w, prev, 0);
        level.push_back(q);
        prev = q;
    }
    for (int depth = 0; level.size() > 1; ++depth) {
        std::vector<Port*> next;
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            Node* m =
                cell(db, "m" + std::to_string(depth) + "_" + std::to_string(i / 2), Sim::kCodeMux2, {{"width", w}});
            in(m, "dataa", w)->NewSlice(0, w, level[i], 0);
            in(m, "datab", w)->NewSlice(0, w, level[i + 1], 0);
            in(m, "outputselect", 1)->NewSlice(0, 1, counter, depth % w);
            next.push_back(out(m, "dataout", w));
        }
        if (level.size() % 2)
            next.push_back(level.back());
        level.swap(next);
    }
    result->NewSlice(0, w, level[0], 0);
}

std::string Netlist::Verilog(const std::string& module, const std::vector<uint32_t>& start) const
{
    std::ostringstream v;
    const int w = kWidth;
    const std::string word = "[" + std::to_string(w - 1) + ":0] ";
    v << "module " << module << "(input clk, input " << word << "x, output " << word << "result);\n";
    size_t made = 0;
    auto reg = [&](const std::string& name) {
        const uint32_t value = made < start.size() ? start[made] : 0;
        ++made;
        v << "  reg " << word << name << " = " << w << "'d" << value << ";\n";
    };
    if (kind == Kind::AdderChain) {
        for (int i = 0; i < stages; ++i)
            reg("r" + std::to_string(i));
        v << "  always @(posedge clk) begin\n";
        v << "    r0 <= r" << stages - 1 << " + x;\n";
        for (int i = 1; i < stages; ++i)
            v << "    r" << i << " <= r" << i - 1 << " + x;\n";
        v << "  end\n";
        v << "  assign result = r" << stages - 1 << ";\n";
    } else {
        reg("count");
        for (int i = 0; i < stages; ++i)
            reg("leaf" + std::to_string(i));
        v << "  always @(posedge clk) begin\n    count <= count + x;\n    leaf0 <= count;\n";
        for (int i = 1; i < stages; ++i)
            v << "    leaf" << i << " <= leaf" << i - 1 << ";\n";
        v << "  end\n";
        std::vector<std::string> level;
        for (int i = 0; i < stages; ++i)
            level.push_back("leaf" + std::to_string(i));
        for (int depth = 0; level.size() > 1; ++depth) {
            std::vector<std::string> next;
            for (size_t i = 0; i + 1 < level.size(); i += 2) {
                std::string m = "m" + std::to_string(depth) + "_" + std::to_string(i / 2);
                // Verilator would fold the whole tree into one expression,
                // which a C++ compiler cannot build at 10^5 cells: every
                // fourth level is kept as a signal of its own.
                v << "  wire " << word << m << (depth % 4 == 3 ? " /*verilator public_flat_rd*/" : "") << ";\n"
                  << "  assign " << m << " = count[" << depth % w << "] ? " << level[i + 1] << " : " << level[i]
                  << ";\n";
                next.push_back(m);
            }
            if (level.size() % 2)
                next.push_back(level.back());
            level.swap(next);
        }
        v << "  assign result = " << level[0] << ";\n";
    }
    v << "endmodule\n";
    return v.str();
}

Reference::Reference(const Netlist& netlist) : netlist_(netlist), state_(netlist.stages, 0), next_(netlist.stages, 0)
{
}

void Reference::Settle(uint32_t x)
{
    int n = netlist_.stages;
    if (netlist_.kind == Kind::AdderChain) {
        for (int i = 0; i < n; ++i)
            next_[i] = (state_[(i + n - 1) % n] + x) & kMask;
        result_ = state_[n - 1];
        return;
    }
    counterNext_ = (counter_ + x) & kMask;
    next_[0] = counter_;
    for (int i = 1; i < n; ++i)
        next_[i] = state_[i - 1];
    // The tree level by level in place: pair i of a level lands on i.
    level_ = state_;
    for (size_t size = level_.size(), depth = 0; size > 1; size = (size + 1) / 2, ++depth) {
        const bool b = (counter_ >> (depth % Netlist::kWidth)) & 1u;
        for (size_t i = 0; i + 1 < size; i += 2)
            level_[i / 2] = b ? level_[i + 1] : level_[i];
        if (size % 2)
            level_[size / 2] = level_[size - 1];
    }
    result_ = level_[0];
}

std::vector<uint32_t> Reference::Registers() const
{
    if (netlist_.kind == Kind::AdderChain)
        return state_;
    std::vector<uint32_t> all{counter_};
    all.insert(all.end(), state_.begin(), state_.end());
    return all;
}

void Reference::Cycle(uint32_t x)
{
    // The simulator clocks before it settles: each edge loads what the
    // previous cycle's settle computed, and the first edge loads nothing.
    if (started_) {
        state_ = next_;
        counter_ = counterNext_;
    }
    started_ = true;
    Settle(x);
}

}  // namespace netgen
