// The plain vastfunction cells: their model library, their parameters in
// forwarding order and their clocks, inputs and outputs in creation order.
#include "cyclar/node_tags.h"
#include "cyclar/nodes_vmdl.h"
#include "vmdl_cells.h"

namespace Sim {

namespace {

constexpr int kX = kUnconnectedUndefined;
constexpr int k0 = kUnconnectedZero;
constexpr int k1 = kUnconnectedOnes;

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic

std::string Node_LpmMult::TypeTag() const
{
    return Tag::kLpmMult;
}

void Node_LpmMult::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        TextParam("lpm_representation", "UNSIGNED"),
        TextParam("lpm_type", "lpm_mult"),
        TextParam("lpm_hint", "UNUSED"),
        TextParam("use_zhdl_implementation", "OFF"),
        IntParam("lpm_widtha", 1),
        IntParam("lpm_widthb", 1),
        IntParam("lpm_widthp", 1),
        IntParam("lpm_widths", 1),
        IntParam("lpm_pipeline", 0),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"),
        In("dataa", "lpm_widtha", kX),
        In("datab", "lpm_widthb", kX),
        In("sum", "lpm_widths", k0),
        Bit("aclr", k0),
        Bit("clken", k1),
        Out("result", "lpm_widthp"),
    };
    PipelineFrom(source, "lpm_pipeline");
    BuildCell("vmdl_lpm_mult", params, ports, source);
}

std::string Node_NrvAccumulate::TypeTag() const
{
    return Tag::kNrvAccumulate;
}

void Node_NrvAccumulate::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        TextParam("lpm_representation", "UNSIGNED"),
        TextParam("use_wys", "ON"),
        TextParam("lpm_hint", "UNUSED"),
        TextParam("lpm_type", "nrvaccumulate"),
        IntParam("width_in", 4),
        IntParam("width_out", 8),
        IntParam("extra_latency", 0),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"),         Bit("cin", k0),     In("data", "width_in", kX), Bit("add_sub", k1),
        Bit("sload", k0),           Bit("clken", k1),   Bit("sign_data", k0),       Bit("aclr", k0),
        Out("result", "width_out"), OutBits("cout", 1), OutBits("overflow", 1),
    };
    BuildCell("vmdl_nrvaccumulate", params, ports, source);
}

std::string Node_LpmAddSub::TypeTag() const
{
    return Tag::kLpmAddSub;
}

void Node_LpmAddSub::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        TextParam("lpm_representation", "UNSIGNED"),
        TextParam("lpm_direction", "UNUSED"),
        TextParam("lpm_hint", "UNUSED"),
        TextParam("lpm_type", "lpm_add_sub"),
        IntParam("lpm_width", 1),
        IntParam("lpm_pipeline", 0),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"),
        Bit("cin", k0),
        In("dataa", "lpm_width", kX),
        In("datab", "lpm_width", kX),
        Bit("add_sub", k1),
        Bit("clken", k1),
        Bit("aclr", k0),
        Out("result", "lpm_width"),
        OutBits("cout", 1),
        OutBits("overflow", 1),
    };
    PipelineFrom(source, "lpm_pipeline");
    BuildCell("vmdl_lpm_add_sub", params, ports, source);
}

std::string Node_ParallelAdd::TypeTag() const
{
    return Tag::kParallelAdd;
}

void Node_ParallelAdd::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        IntParam("width", 4, "width_in"),
        IntParam("size", 2),
        IntParam("widthr", 4, "width_out"),
        IntParam("shift", 0),
        IntParam("pipeline", 0),
        TextParam("representation", "UNSIGNED"),
        TextParam("msw_subtract", "NO", "msw"),
        TextParam("result_alignment", "LSB", "alignment"),
        TextParam("lpm_type", "parallel_add"),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"),
        In("data", "size", kX, "width_in"),  // all operands side by side
        Bit("aclr", k0),
        Bit("clken", k1),
        Out("result", "width_out"),
    };
    PipelineFrom(source, "pipeline");
    BuildCell("vmdl_parallel_add", params, ports, source);
}

// ---------------------------------------------------------------------------
// Counters

std::string Node_Counter::TypeTag() const
{
    return Tag::kCounter;
}

void Node_Counter::CreatePorts(const ParamSource& source)
{
    // The netlist keys lack the prefix the model's names carry.
    static const std::vector<ParamSpec> params = {
        IntParam("lpm_width", 1, "width"),
        IntParam("lpm_modulus", 0, "modulus"),
        TextParam("lpm_direction", "UNUSED", "direction"),
        TextParam("lpm_avalue", "UNUSED", "avalue"),
        TextParam("lpm_svalue", "UNUSED", "svalue"),
        TextParam("lpm_pvalue", "UNUSED", "pvalue"),
        TextParam("lpm_type", "lpm_counter", "type"),
        TextParam("lpm_hint", "UNUSED", "hint"),
        TextParam("lpm_port_updown", "PORT_CONNECTIVITY", "port_updown"),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"), In("data", "width", kX), Bit("clk_en", k1), Bit("cnt_en", k1),  Bit("updown", k1),
        Bit("aclr", k0),    Bit("aset", k0),         Bit("aload", k0),  Bit("sclr", k0),    Bit("sset", k0),
        Bit("sload", k0),   Bit("cin", k0),          Out("q", "width"), OutBits("cout", 1), OutBits("eq", 16),
    };
    BuildCell("vmdl_lpm_counter", params, ports, source);
}

std::string Node_GrayCounter::TypeTag() const
{
    return Tag::kGrayCounter;
}

void Node_GrayCounter::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        IntParam("width", 3),
        IntParam("pvalue", 0),
        TextParam("lpm_type", "n_graycounter"),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"), Bit("cnt_en", k1), Bit("clk_en", k1), Bit("updown", k0),
        Bit("aclr", k0),    Bit("sclr", k0),   Out("q", "width"), Out("qbin", "width"),
    };
    BuildCell("vmdl_n_graycounter", params, ports, source);
}

// ---------------------------------------------------------------------------
// Dual-port RAM

std::string Node_RamDP::TypeTag() const
{
    return Tag::kRamDP;
}

void Node_RamDP::CreatePorts(const ParamSource& source)
{
    // Every netlist key differs from the model's name.
    static const std::vector<ParamSpec> params = {
        IntParam("lpm_width", 1, "width"),
        IntParam("lpm_widthad", 1, "addr_wid"),
        IntParam("lpm_numwords", 1, "ram_size"),
        TextParam("lpm_indata", "REGISTERED", "input"),
        TextParam("lpm_rdaddress_control", "REGISTERED", "r_ctrl"),
        TextParam("lpm_wraddress_control", "REGISTERED", "w_ctrl"),
        TextParam("lpm_outdata", "REGISTERED", "output"),
        TextParam("lpm_file", "UNUSED", "file"),
        TextParam("use_rbk", "OFF", "rbk"),
        TextParam("rden_used", "TRUE", "use_r_en"),
        TextParam("intended_device_family", "Crestal", "device_fam"),
        TextParam("lpm_type", "lpm_ram_dp", "type"),
        TextParam("lpm_hint", "UNUSED", "hint"),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("rdclock"),
        ClockPort("wrclock"),
        In("data", "width", kX),
        In("rdaddress", "addr_wid", kX),
        In("wraddress", "addr_wid", kX),
        Bit("rdclken", k1),
        Bit("wrclken", k1),
        Bit("rden", k1),
        Bit("wren", k1),
        Out("q", "width"),
    };
    BuildCell("vmdl_lpm_ram_dp", params, ports, source);
}

// ---------------------------------------------------------------------------
// FIFOs

std::string Node_SnglFifo::TypeTag() const
{
    return Tag::kSnglFifo;
}

void Node_SnglFifo::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        IntParam("lpm_width", 1),
        IntParam("lpm_widthu", 1),
        IntParam("lpm_numwords", 2),
        TextParam("lpm_showahead", "OFF"),
        TextParam("lpm_type", "monofifo"),
        TextParam("lpm_hint", "USE_RBK=ON"),
        TextParam("intended_device_family", "Crestal"),
        TextParam("underflow_checking", "ON"),
        TextParam("overflow_checking", "ON"),
        TextParam("allow_rwcycle_when_full", "OFF"),
        TextParam("use_rbk", "ON"),
        TextParam("add_ram_output_register", "OFF"),
        IntParam("almost_full_value", 0),
        IntParam("almost_empty_value", 0),
        IntParam("maximum_depth", 0),
        IntParam("showahead_area", 0),
        IntParam("showahead_speed", 0),
        IntParam("legacy_speed", 0),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("clock"),        In("data", "lpm_width", k0),
        Bit("wrreq", k0),          Bit("rdreq", k1),
        Bit("aclr", k0),           Bit("sclr", k0),
        Out("q", "lpm_width"),     Out("usedw", "lpm_widthu"),
        OutBits("full", 1),        OutBits("empty", 1),
        OutBits("almost_full", 1), OutBits("almost_empty", 1),
    };
    BuildCell("vmdl_monofifo", params, ports, source);
}

std::string Node_DualFifo::TypeTag() const
{
    return Tag::kDualFifo;
}

void Node_DualFifo::CreatePorts(const ParamSource& source)
{
    static const std::vector<ParamSpec> params = {
        IntParam("lpm_width", 1),
        IntParam("lpm_widthu", 1),
        IntParam("lpm_numwords", 2),
        IntParam("delay_rdusedw", 1),
        IntParam("delay_wrusedw", 1),
        IntParam("rdsync_delaypipe", 3),
        IntParam("wrsync_delaypipe", 3),
        TextParam("intended_device_family", "Crestal"),
        TextParam("lpm_showahead", "OFF"),
        TextParam("add_usedw_msb_bit", "OFF"),
        TextParam("write_aclr_synch", "OFF"),
        TextParam("read_aclr_synch", "OFF"),
        TextParam("underflow_checking", "ON"),
        TextParam("overflow_checking", "ON"),
        TextParam("clocks_are_synchronized", "FALSE"),
        TextParam("use_rbk", "ON"),
        TextParam("add_ram_output_register", "OFF"),
        IntParam("add_width", 1),
        TextParam("lpm_hint", "USE_RBK=ON"),
        TextParam("lpm_type", "twinfifo"),
    };
    static const std::vector<PortSpec> ports = {
        ClockPort("rdclk"),    ClockPort("wrclk"),    In("data", "lpm_width", k0),  Bit("aclr", k0),
        Bit("rdreq", k1),      Bit("wrreq", k0),      OutBits("rdfull", 1),         OutBits("wrfull", 1),
        OutBits("rdempty", 1), OutBits("wrempty", 1), Out("rdusedw", "lpm_widthu"), Out("wrusedw", "lpm_widthu"),
        Out("q", "lpm_width"),
    };
    BuildCell("vmdl_twinfifo", params, ports, source);
}

}  // namespace Sim
