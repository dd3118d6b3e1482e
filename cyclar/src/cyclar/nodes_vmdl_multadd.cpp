// The multiply-add cell: 220 parameters grouped by default, forwarded in
// byte order of their names, and a device family (read before anything else)
// that changes some defaults, the parameters forwarded and the ports made.
#include "cyclar/node_tags.h"
#include "cyclar/nodes_vmdl.h"
#include "vmdl_cells.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace Sim {

namespace {

struct Group {
    ParamKind kind;
    int32_t number;
    const char* text;
    std::vector<const char*> names;
};

const std::vector<Group>& groups()
{
    using K = ParamKind;
    static const std::vector<Group> all = {
        {K::Integer, 0, "", {"coef0_0", "coef0_1", "coef0_2", "coef0_3", "coef0_4",      "coef0_5", "coef0_6",
                             "coef0_7", "coef1_0", "coef1_1", "coef1_2", "coef1_3",      "coef1_4", "coef1_5",
                             "coef1_6", "coef1_7", "coef2_0", "coef2_1", "coef2_2",      "coef2_3", "coef2_4",
                             "coef2_5", "coef2_6", "coef2_7", "coef3_0", "coef3_1",      "coef3_2", "coef3_3",
                             "coef3_4", "coef3_5", "coef3_6", "coef3_7", "extra_latency"}},
        {K::Integer,
         1,
         "",
         {"number_of_multipliers", "saturate_fraction_width", "width_a", "width_b", "width_chainin", "width_result",
          "width_saturate_sign"}},
        {K::Integer, 10, "", {"round_fraction_width", "width_msb"}},
        {K::Integer, 18, "", {"width_coef"}},
        {K::Integer, 22, "", {"width_c"}},
        {K::Text,
         0,
         "CLOCK0",
         {"addnsub1_round_pipeline_register",
          "addnsub1_round_register",
          "addnsub3_round_pipeline_register",
          "addnsub3_round_register",
          "addnsub_multiplier_pipeline_register1",
          "addnsub_multiplier_pipeline_register3",
          "addnsub_multiplier_register1",
          "addnsub_multiplier_register3",
          "coefsel0_register",
          "coefsel1_register",
          "coefsel2_register",
          "coefsel3_register",
          "input_register_a0",
          "input_register_a1",
          "input_register_a2",
          "input_register_a3",
          "input_register_b0",
          "input_register_b1",
          "input_register_b2",
          "input_register_b3",
          "input_register_c0",
          "input_register_c1",
          "input_register_c2",
          "input_register_c3",
          "mult01_round_register",
          "mult01_saturation_register",
          "mult23_round_register",
          "mult23_saturation_register",
          "multiplier_register0",
          "multiplier_register1",
          "multiplier_register2",
          "multiplier_register3",
          "output_register",
          "signed_pipeline_register_a",
          "signed_pipeline_register_b",
          "signed_register_a",
          "signed_register_b",
          "systolic_delay1",
          "systolic_delay3"}},
        {K::Text,
         0,
         "ACLR3",
         {"addnsub1_round_aclr",
          "addnsub1_round_pipeline_aclr",
          "addnsub3_round_aclr",
          "addnsub3_round_pipeline_aclr",
          "addnsub_multiplier_aclr1",
          "addnsub_multiplier_aclr3",
          "addnsub_multiplier_pipeline_aclr1",
          "addnsub_multiplier_pipeline_aclr3",
          "input_aclr_a0",
          "input_aclr_a1",
          "input_aclr_a2",
          "input_aclr_a3",
          "input_aclr_b0",
          "input_aclr_b1",
          "input_aclr_b2",
          "input_aclr_b3",
          "mult01_round_aclr",
          "mult01_saturation_aclr",
          "mult23_round_aclr",
          "mult23_saturation_aclr",
          "multiplier_aclr0",
          "multiplier_aclr1",
          "multiplier_aclr2",
          "multiplier_aclr3",
          "signed_aclr_a",
          "signed_aclr_b",
          "signed_pipeline_aclr_a",
          "signed_pipeline_aclr_b"}},
        {K::Text,
         0,
         "ACLR0",
         {"coefsel0_aclr", "coefsel1_aclr", "coefsel2_aclr", "coefsel3_aclr", "input_aclr_c0", "input_aclr_c1",
          "input_aclr_c2", "input_aclr_c3", "output_aclr", "systolic_aclr1", "systolic_aclr3"}},
        {K::Text,
         0,
         "NONE",
         {"accum_sload_aclr",
          "accum_sload_pipeline_aclr",
          "chainout_aclr",
          "chainout_round_aclr",
          "chainout_round_output_aclr",
          "chainout_round_pipeline_aclr",
          "chainout_saturate_aclr",
          "chainout_saturate_output_aclr",
          "chainout_saturate_pipeline_aclr",
          "output_round_aclr",
          "output_round_pipeline_aclr",
          "output_saturate_aclr",
          "output_saturate_pipeline_aclr",
          "rotate_aclr",
          "rotate_output_aclr",
          "rotate_pipeline_aclr",
          "scanouta_aclr",
          "shift_right_aclr",
          "shift_right_output_aclr",
          "shift_right_pipeline_aclr",
          "zero_chainout_output_aclr",
          "zero_loopback_aclr",
          "zero_loopback_output_aclr",
          "zero_loopback_pipeline_aclr"}},
        {K::Text,
         0,
         "UNREGISTERED",
         {"accum_sload_pipeline_register",
          "accum_sload_register",
          "chainout_register",
          "chainout_round_output_register",
          "chainout_round_pipeline_register",
          "chainout_round_register",
          "chainout_saturate_output_register",
          "chainout_saturate_pipeline_register",
          "chainout_saturate_register",
          "output_round_pipeline_register",
          "output_round_register",
          "output_saturate_pipeline_register",
          "output_saturate_register",
          "rotate_output_register",
          "rotate_pipeline_register",
          "rotate_register",
          "scanouta_register",
          "shift_right_output_register",
          "shift_right_pipeline_register",
          "shift_right_register",
          "zero_chainout_output_register",
          "zero_loopback_output_register",
          "zero_loopback_pipeline_register",
          "zero_loopback_register"}},
        {K::Text,
         0,
         "UNUSED",
         {"accum_direction", "loadconst_control_aclr", "loadconst_control_register", "multiplier1_direction",
          "multiplier3_direction", "port_chainout_sat_is_overflow", "port_mult0_is_saturated",
          "port_mult1_is_saturated", "port_mult2_is_saturated", "port_mult3_is_saturated", "port_output_is_overflow",
          "representation_a", "representation_b"}},
        {K::Text,
         0,
         "NO",
         {"accumulator", "adder1_rounding", "adder3_rounding", "chainout_adder", "chainout_rounding",
          "chainout_saturation", "multiplier01_rounding", "multiplier01_saturation", "multiplier23_rounding",
          "multiplier23_saturation", "output_rounding", "output_saturation", "shift_mode"}},
        {K::Text, 0, "DATAA", {"input_source_a0", "input_source_a1", "input_source_a2", "input_source_a3"}},
        {K::Text, 0, "DATAB", {"input_source_b0", "input_source_b1", "input_source_b2", "input_source_b3"}},
        {K::Text, 0, "PORT_CONNECTIVITY", {"port_addnsub1", "port_addnsub3", "port_signa", "port_signb"}},
        {K::Text,
         0,
         "ADD",
         {"preadder_direction_0", "preadder_direction_1", "preadder_direction_2", "preadder_direction_3"}},
        {K::Text, 0, "AUTO", {"dedicated_multiplier_circuitry", "dsp_block_balancing"}},
        {K::Text, 64, "", {"loadconst_value"}},  // forwarded as the text "64"
        {K::Text, 0, "Opalon", {"intended_device_family"}},
        {K::Text, 0, "nrvmult_add", {"lpm_type"}},
        {K::Text, 0, "BIASED", {"output_round_type"}},
        {K::Text, 0, "ASYMMETRIC", {"output_saturate_type"}},
        {K::Text, 0, "SIMPLE", {"preadder_mode"}},
    };
    return all;
}

// The netlist spells the coefficient-select clears "alcr".
const char* netlistKey(const char* name)
{
    static const char* const respelt[][2] = {{"coefsel0_aclr", "coefsel0_alcr"},
                                             {"coefsel1_aclr", "coefsel1_alcr"},
                                             {"coefsel2_aclr", "coefsel2_alcr"},
                                             {"coefsel3_aclr", "coefsel3_alcr"}};
    for (const auto& r : respelt)
        if (std::strcmp(name, r[0]) == 0)
            return r[1];
    return nullptr;
}

// Every parameter in forwarding order: byte order of the names, except that
// the device family goes between loadconst_value and lpm_type.
std::vector<ParamSpec> forwardingTable()
{
    std::vector<ParamSpec> table;
    for (const Group& g : groups())
        for (const char* name : g.names)
            table.push_back({name, netlistKey(name), g.kind, g.number, g.text});
    std::sort(table.begin(), table.end(),
              [](const ParamSpec& a, const ParamSpec& b) { return std::strcmp(a.name, b.name) < 0; });
    auto family = std::find_if(table.begin(), table.end(),
                               [](const ParamSpec& s) { return std::strcmp(s.name, "intended_device_family") == 0; });
    const ParamSpec moved = *family;
    table.erase(family);
    auto type = std::find_if(table.begin(), table.end(),
                             [](const ParamSpec& s) { return std::strcmp(s.name, "lpm_type") == 0; });
    table.insert(type, moved);
    return table;
}

bool isOneOf(const std::string& family, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&family](const char* n) { return strcasecmp(family.c_str(), n) == 0; });
}

struct Family {
    bool generationV;
    bool quorin10;
    bool extended;  // the DSP blocks with the extended port set
};

Family classify(const std::string& f)
{
    Family family{};
    family.generationV =
        isOneOf(f, {"Opalon V", "OpalonV", "Drovel V", "DrovelV", "Quorin V", "QuorinV", "Quorin V GZ", "QuorinVGZ"});
    family.quorin10 = isOneOf(f, {"Quorin 10"});
    family.extended = family.generationV || isOneOf(f, {"OpalonIV", "Opalon IV", "OpalonIII", "Opalon III",
                                                        "Quorin II GX", "QuorinIIGX", "Valkon", "OIII"});
    return family;
}

constexpr int kX = kUnconnectedUndefined;
constexpr int k0 = kUnconnectedZero;

enum class When { Always, Extended, NotExtended, CoefficientBanks };

struct MultAddPort {
    When when;
    PortSpec port;
};

const std::vector<MultAddPort>& multAddPorts()
{
    static const char* n = "number_of_multipliers";
    static const std::vector<MultAddPort> ports = {
        {When::Always, ClockPort("clock0")},
        {When::Always, ClockPort("clock1")},
        {When::Always, ClockPort("clock2")},
        {When::Always, ClockPort("clock3")},
        {When::Always, In("dataa", "width_a", kX, n)},
        {When::Always, In("datab", "width_b", kX, n)},
        {When::Always, In("scanina", "width_a", kX)},
        {When::Always, In("scaninb", "width_b", kX)},
        {When::Always, Bit("aclr3", kX)},
        {When::Always, Bit("aclr2", kX)},
        {When::Always, Bit("aclr1", kX)},
        {When::Always, Bit("aclr0", kX)},
        {When::Always, Bit("ena3", kX)},
        {When::Always, Bit("ena2", kX)},
        {When::Always, Bit("ena1", kX)},
        {When::Always, Bit("ena0", kX)},
        {When::Always, Bit("signa", kX)},
        {When::Always, Bit("signb", kX)},
        {When::Always, Bit("mult01_round", kX)},
        {When::Always, Bit("mult23_round", kX)},
        {When::Always, Bit("mult01_saturation", kX)},
        {When::Always, Bit("mult23_saturation", kX)},
        {When::Always, Bit("addnsub1_round", kX)},
        {When::Always, Bit("addnsub3_round", kX)},
        {When::Extended, Bit("output_saturate", kX)},
        {When::Extended, Bit("output_round", kX)},
        {When::Extended, Bit("chainout_saturate", kX)},
        {When::Extended, Bit("chainout_round", kX)},
        {When::Extended, Bit("zero_chainout", kX)},
        {When::Extended, Bit("zero_loopback", kX)},
        {When::Extended, Bit("accum_sload", kX)},
        {When::Extended, In("chainin", "width_chainin", kX)},
        {When::Extended, Bit("rotate", kX)},
        {When::Extended, Bit("shift_right", kX)},
        {When::Extended, Bit("addnsub1", k0)},
        {When::Extended, Bit("addnsub3", k0)},
        {When::Extended, In("sourcea", n, k0)},
        {When::Extended, In("sourceb", n, k0)},
        {When::NotExtended, Bit("addnsub1", kX)},
        {When::NotExtended, Bit("addnsub3", kX)},
        {When::NotExtended, In("sourcea", n, kX)},
        {When::NotExtended, In("sourceb", n, kX)},
        {When::Always, Out("result", "width_result")},
        {When::Always, Out("scanouta", "width_a")},
        {When::Always, Out("scanoutb", "width_b")},
        {When::Always, OutBits("mult0_is_saturated", 1)},
        {When::Always, OutBits("mult1_is_saturated", 1)},
        {When::Always, OutBits("mult2_is_saturated", 1)},
        {When::Always, OutBits("mult3_is_saturated", 1)},
        {When::Extended, OutBits("overflow", 1)},
        {When::Extended, OutBits("chainout_sat_overflow", 1)},
        // After all outputs.
        {When::CoefficientBanks, Bits("coefsel0", 3, kX)},
        {When::CoefficientBanks, Bits("coefsel1", 3, kX)},
        {When::CoefficientBanks, Bits("coefsel2", 3, kX)},
        {When::CoefficientBanks, Bits("coefsel3", 3, kX)},
        {When::CoefficientBanks, In("datac", "width_c", kX, n)},
    };
    return ports;
}

bool holds(When when, const Family& f)
{
    switch (when) {
    case When::Always: return true;
    case When::Extended: return f.extended;
    case When::NotExtended: return !f.extended;
    case When::CoefficientBanks: return f.generationV || f.quorin10;
    }
    return false;
}

}  // namespace

std::string Node_NrvMultAdd::TypeTag() const
{
    return Tag::kNrvMultAdd;
}

void Node_NrvMultAdd::CreatePorts(const ParamSource& source)
{
    LoadModel("vmdl_nrvmult_add");
    if (!HasModel())
        return;
    static const std::vector<ParamSpec> table = forwardingTable();
    CellParams params(table);
    QZC::ParamValue& familyText = params.ByKey("intended_device_family");
    if (source)
        source("intended_device_family", familyText);
    const Family family = classify(familyText.ToString());
    if (family.extended) {
        for (const char* name : {"port_addnsub1", "port_addnsub3"})
            params.ByKey(name).SetString("UNUSED");
        for (const char* name : {"addnsub_multiplier_register1", "addnsub_multiplier_pipeline_register1",
                                 "addnsub_multiplier_register3", "addnsub_multiplier_pipeline_register3"})
            params.ByKey(name).SetString("UNREGISTERED");
        for (const char* name : {"addnsub_multiplier_aclr1", "addnsub_multiplier_pipeline_aclr1",
                                 "addnsub_multiplier_aclr3", "addnsub_multiplier_pipeline_aclr3"})
            params.ByKey(name).SetString("NONE");
    }
    // Reading has no side effect: asking the family a second time keeps it.
    params.Read(source);
    if (family.extended)
        for (const char* name : {"port_mult0_is_saturated", "port_mult1_is_saturated", "port_mult2_is_saturated",
                                 "port_mult3_is_saturated"})
            params.Drop(name);
    ForwardParams(params);

    std::vector<PortSpec> ports;
    for (const MultAddPort& p : multAddPorts())
        if (holds(p.when, family))
            ports.push_back(p.port);
    MakePorts(ports, params);
}

}  // namespace Sim
