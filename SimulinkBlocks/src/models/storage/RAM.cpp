// RAM: the ROM, single-port, simple dual-port and true dual-port memories.
// start fixes the memory kind, the input layout, the output latency, the
// initial contents (blank, a MATLAB array or an Intel HEX file) and what the
// outputs show before the first read, per memory block kind. Every step then
// reads and writes by fixed rules per kind and block for read-during-write
// and write collisions, and warns wherever simulation and hardware can
// differ.
#include <blockdossier/ClockPhasePattern.h>
#include <parammap/ParamMap.h>

#include "InitialContents.h"
#include "IntelHex.h"
#include "StageLine.h"
#include "StorageFactories.h"
#include "TypeSelection.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace storage {
namespace {

// Simulates a word memory whose reads leave through short output lines, so outputs shows the
// results of earlier update calls and reads no inputs. start turns the parameter texts into a
// kind, a block and an input layout, fills the memory and preloads the lines. After that, update
// decides whether the step is active and hands it to the access method of the kind, which clocks
// the lines with the value it finds. The access methods share the memory and the zero word. start
// has to run first, since it creates the lines and the clock phase that the other two use.
enum MemoryKind { ROM_KIND = 0, SINGLE_PORT = 1, DUAL_PORT = 2, TRUE_DUAL_PORT = 3, UNKNOWN_KIND = -1 };
// UNKNOWN_SOURCE makes initialise_memory throw, unless start has already replaced it by BLANK for
// an R-RAM block.
enum InitSource { BLANK = 0, HEX_FILE = 1, MATLAB_ARRAY = 2, UNKNOWN_SOURCE = -1 };

// The code of a parameter text, or `unknown`.
template <class Code, std::size_t N>
Code code_of(std::string const& text, std::pair<char const*, Code> const (&table)[N], Code unknown)
{
    // Texts are compared exactly, case and spaces included, and the first match wins.
    for (auto const& entry : table)
        if (text == entry.first)
            return entry.second;
    return unknown;
}

// An unrecognised text is not refused here: it gives UNKNOWN_KIND, and lay_out_inputs throws on
// that later in start.
MemoryKind memory_kind(std::string const& ram_type)
{
    static std::pair<char const*, MemoryKind> const kinds[] = {
        {"ROM", ROM_KIND}, {"SingleRAM", SINGLE_PORT}, {"DualRAM", DUAL_PORT}, {"TrueDualRAM", TRUE_DUAL_PORT}};
    return code_of(ram_type, kinds, UNKNOWN_KIND);
}

InitSource init_source(std::string const& initialization)
{
    static std::pair<char const*, InitSource> const sources[] = {
        {"Blank", BLANK}, {"From HEX file", HEX_FILE}, {"From MATLAB array", MATLAB_ARRAY}};
    return code_of(initialization, sources, UNKNOWN_SOURCE);
}

// The memory block kind ("memory_type", compared exactly).
struct MemoryBlock {
    // At most one flag becomes true, as each compares the same text with a different name. A text
    // that matches none leaves them all false, and power_up_value then falls through to its
    // general rules.
    explicit MemoryBlock(std::string const& type)
        : r_ram(type == "R-RAM"),
          r144k(type == "R144K"),
          rlab(type == "RLAB"),
          r20k(type == "R20K"),
          r10k(type == "R10K"),
          r9k(type == "R9K"),
          automatic(type == "AUTO")
    {}
    MemoryBlock() = default;

    bool r_ram = false, r144k = false, rlab = false, r20k = false, r10k = false, r9k = false, automatic = false;
};

// Input positions of each kind; the enable input, when present, follows.
struct Layout {
    // Positions that a kind does not have stay -1, so a position may be used only under a kind for
    // which lay_out_inputs sets it.
    int address_a = -1; // the only address of the ROM and the single-port RAM
    int address_b = -1;
    int read_address = -1;
    int write_address = -1;
    int data_a = -1; // the only data input of the single-port and dual-port RAMs
    int data_b = -1;
    int write_enable_a = -1; // the only write enable of the single-port and dual-port RAMs
    int write_enable_b = -1;
    int output_b = -1;
    int enable = -1;
};

// Message prefix of each kind and the label of each of its addresses.
char const* kind_prefix(MemoryKind kind)
{
    switch (kind) {
    case ROM_KIND: return "ROM ";
    case SINGLE_PORT: return "Single-Port RAM ";
    case DUAL_PORT: return "Dual-Port RAM ";
    default: return "True Dual-Port RAM ";
    }
}

// mexWarnMsgTxt shows a MATLAB warning and returns, so a step that warns still completes with its
// simulated value.
void warn(std::string const& text) { mexWarnMsgTxt(text.c_str()); }

template <class A, class T>
class RAM : public Model {
public:
    // Thrown during start for an unknown initialization or memory kind, and for an array far
    // larger than the memory.
    class RamException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    // The order of the steps matters: initialise_memory needs the block name, word count and zero
    // word, lay_out_inputs must accept the kind before last_input indexes by it, and the power-up
    // value depends on the finished memory, the output register choice and the clock phase.
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        block_name = parameters.block_name();
        std::string const ram_type = parameters.get_string("ram_type");
        kind = memory_kind(ram_type);
        int const numwords = parameters.get_int("numwords");
        // At least one word keeps the cast to unsigned exact and gives power_up_value a word 0 to
        // return.
        require_at_least(parameters, "numwords", numwords, 1);
        word_count = static_cast<std::uint64_t>(numwords);
        zero = &number<T>(extras, 0);
        *zero = 0;
        number<A>(extras, 1) = 0;
        block = MemoryBlock(parameters.get_string("memory_type"));
        InitSource source = init_source(parameters.get_string("initialization"));
        // Any source but BLANK is replaced, an unrecognised text included, so neither the HEX file
        // nor the array is read for R-RAM.
        if (block.r_ram && source != BLANK) {
            warn(ram_type + ": Cannot use Memory Initialization with R-RAM block. The memory contents will be set "
                            "to zero in simulation, Unknown (X) in hardware.");
            source = BLANK;
        }
        initialise_memory(parameters, ram_type, source);
        corrupt.assign(word_count, false);

        lay_out_inputs();
        enable_used = parameters.get_bool("use_ena");
        // The enable sits right after the last input of the kind: position 1 for the ROM, 3 for
        // the single-port, 4 for the dual-port and 6 for the true dual-port RAM.
        if (enable_used)
            layout.enable = last_input() + 1;
        registered_outputs = parameters.get_bool("register_outputs");
        // The ROM and the single-port RAM keep false; the parameter is not read for them.
        dont_care = false;
        if (kind == DUAL_PORT || kind == TRUE_DUAL_PORT)
            dont_care = parameters.get_bool("dont_care");
        // This has to precede the latency and power-up choices below, since both use
        // registered_outputs: the forced register makes the latency 2.
        if (kind == DUAL_PORT && block.rlab && !registered_outputs && !dont_care) {
            warn("Dual-Mem " + block_name +
                 ": RLAB outputs must be registered if not using DONT_CARE mixed read/write mode.");
            registered_outputs = true;
        }
        phase = std::make_unique<ClockPhasePattern>(parameters.get_string("ClockPhase"));
        latency = registered_outputs ? 2 : 1;

        // With an enable input the first step may be inactive whatever the clock phase says, so
        // the start counts as gated.
        bool const gated_start = enable_used || !phase->active();
        // The reference may point at memory[0] itself, so the lines are filled from it at once,
        // before an update can overwrite that word.
        T const& power_up = power_up_value(gated_start);
        line_a = make_output_line(power_up);
        if (kind == TRUE_DUAL_PORT)
            line_b = make_output_line(power_up);
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        // With latency 1, a word read in an active update appears at the next outputs call; with
        // latency 2 it needs one more active step.
        number<T>(outputs, 0) = line_a->oldest();
        if (kind == TRUE_DUAL_PORT)
            number<T>(outputs, layout.output_b) = line_b->oldest();
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = !enable_used || asserted(inputs, layout.enable);
        // In an inactive step nothing is written and the output lines are not advanced, yet the
        // access method still runs and looks up its addresses.
        bool const active = enable && phase->active();
        // The write enables are read only in active steps.
        bool const write_a = kind != ROM_KIND && active && asserted(inputs, layout.write_enable_a);
        bool const write_b = kind == TRUE_DUAL_PORT && active && asserted(inputs, layout.write_enable_b);
        switch (kind) {
        case ROM_KIND: rom_access(inputs, active); break;
        case SINGLE_PORT: single_port_access(inputs, write_a, active); break;
        case DUAL_PORT: dual_port_access(inputs, write_a, active); break;
        default: true_dual_port_access(inputs, write_a, write_b, active); break;
        }
        // Stepping comes last so that phase->active() above still describes the current step.
        phase->step(enable, false);
    }

private:
    void initialise_memory(ParamMap const& parameters, std::string const& ram_type, InitSource source)
    {
        switch (source) {
        case BLANK: memory.assign(word_count, *zero); break;
        case HEX_FILE:
            memory = CIntelHex<T>(parameters.get_string("init_file"), block_name, word_count, *zero).getData();
            break;
        case MATLAB_ARRAY: {
            std::vector<double> const values = parameters.get_double_vector("init_array");
            std::uint64_t const n = values.size();
            InitialArray const array{ram_type + " " + block_name, ram_type, "less than", "greater than",
                                     "extra values"};
            // All three conditions must hold. With 16 words, 256 values are refused here (256 >=
            // 16 * 16 and 240 > 100), while 200 values go on to fill_from_array. With 4 words, 16
            // values reach the square but exceed the size by only 12, so they go on too. The
            // square fits in 64 bits because the word count comes from an int.
            if (n > word_count && n >= word_count * word_count && n - word_count > 100)
                throw RamException(values_clause(array, n, "much greater than", word_count) +
                                   " Please check that the number of values specified by the MATLAB expression is "
                                   "correct.");
            memory = fill_from_array(array, values, word_count, *zero);
            break;
        }
        default: throw RamException("Unknown initialization option");
        }
    }

    void lay_out_inputs()
    {
        switch (kind) {
        case ROM_KIND: layout.address_a = 0; break;
        case SINGLE_PORT:
            layout.data_a = 0;
            layout.address_a = 1;
            layout.write_enable_a = 2;
            break;
        case DUAL_PORT:
            layout.data_a = 0;
            layout.read_address = 1;
            layout.write_address = 2;
            layout.write_enable_a = 3;
            break;
        case TRUE_DUAL_PORT:
            layout.data_a = 0;
            layout.address_a = 1;
            layout.write_enable_a = 2;
            layout.data_b = 3;
            layout.address_b = 4;
            layout.write_enable_b = 5;
            layout.output_b = 1;
            break;
        default: throw RamException("Unsupported RAM type selected");
        }
    }

    int last_input() const
    {
        // Indexed by the numeric value of MemoryKind, so the entries must keep the order of the
        // enumerators. UNKNOWN_KIND is -1 and has no entry; start gets here only after
        // lay_out_inputs has refused it.
        static int const last[] = {0, 2, 3, 5};
        return last[kind];
    }

    // What an output shows before the first read has passed through its
    // line, by memory kind and memory block. A gated start is one whose first
    // step may be inactive.
    T const& power_up_value(bool gated) const
    {
        T const& w0 = memory[0];
        T const& z = *zero;
        bool const r = registered_outputs;
        bool const d = dont_care;
        switch (kind) {
        case ROM_KIND: return block.rlab || !gated ? w0 : z;
        // Only AUTO and R144K blocks start from zero here, and only when gated; the others show
        // word 0.
        case SINGLE_PORT: return (block.automatic || block.r144k) && gated ? z : w0;
        case DUAL_PORT:
            if (block.r10k || block.r144k)
                return gated || d ? z : w0;
            if (block.automatic || block.r20k)
                return gated ? z : w0;
            // With registered outputs, dont_care alone is enough for zero; without them the result
            // is word 0 even after a gated start.
            if (block.r9k)
                return r && (gated || d) ? z : w0;
            // Zero needs all three: registered outputs, no dont_care and a gated start.
            if (block.rlab)
                return r && !d && gated ? z : w0;
            // Reached by R-RAM and by unrecognised memory types. R-RAM starts blank, so its word 0
            // is zero as well.
            return r ? z : w0;
        default: return gated ? z : w0;
        }
    }

    // Registered outputs show zero first, then the power-up value.
    std::unique_ptr<StageLine<T>> make_output_line(T const& power_up) const
    {
        auto line = std::make_unique<StageLine<T>>(latency, *zero);
        // Example with latency 2 and power-up value 7: after both clocks the newest entry is 7 and
        // the oldest 0, so outputs shows 0 until the first active step and 7 after it.
        if (latency == 2)
            line->clock(*zero, true, false);
        line->clock(power_up, true, false);
        return line;
    }

    // A word index and whether it is in range, warning when it is not.
    struct Index {
        std::uint64_t word;
        bool in_range;
    };

    // An address out of range is reported, not thrown, so callers must test in_range before they
    // index with word. With 10 words, 0 to 9 pass, while 12 warns. Inactive steps come through
    // here too and can warn as well.
    Index index_of(PortValues const& inputs, int port, char const* label) const
    {
        Index const index{word_index(number<A>(inputs, port)), false};
        if (index.word < word_count)
            return Index{index.word, true};
        warn(kind_prefix(kind) + block_name + label + std::to_string(index.word) + " is out of range (0 to " +
             std::to_string(word_count - 1) + ")");
        return index;
    }

    std::string address_text(PortValues const& inputs, int port) const { return number<A>(inputs, port).to_string(); }

    // A read value in the word format.
    T value_of(T const& word) const
    {
        // The copy of the zero word brings its format along; the assignment then fits the value to
        // that format.
        T value(*zero);
        value = word;
        return value;
    }

    T data(PortValues const& inputs, int port) const { return value_of(number<T>(inputs, port)); }

    void warn_dont_care(std::string const& address) const
    {
        warn(kind_prefix(kind) + block_name + ": writing while reading to address " + address +
             " with DONT_CARE option. Output may not match hardware.");
    }

    void warn_corrupt(char const* side, std::string const& address) const
    {
        warn("True Dual-Port RAM " + block_name + ": " + side + "-side reading corrupt RAM data at address " + address +
             ". Memory contents at this address will be Unknown (X) in hardware.");
    }

    void rom_access(PortValues const& inputs, bool active)
    {
        Index const a = index_of(inputs, layout.address_a, ": address ");
        line_a->clock(a.in_range ? memory[a.word] : *zero, active, false);
    }

    // Write-first: a write is seen by the same step's read.
    void single_port_access(PortValues const& inputs, bool write, bool active)
    {
        Index const a = index_of(inputs, layout.address_a, ": address ");
        T value(*zero);
        if (write) {
            // A write out of range stores nothing, but the output still shows the data that was to
            // be written.
            if (a.in_range) {
                memory[a.word] = number<T>(inputs, layout.data_a);
                value = memory[a.word];
            } else {
                value = data(inputs, layout.data_a);
            }
        } else if (a.in_range) {
            value = memory[a.word];
        }
        line_a->clock(value, active, false);
    }

    // The read takes the old word, except in RLAB blocks with "dont_care".
    void dual_port_access(PortValues const& inputs, bool write, bool active)
    {
        Index const r = index_of(inputs, layout.read_address, ": read address ");
        Index const w = index_of(inputs, layout.write_address, ": write address ");
        // Decides on which side of the write the memory is read. If word 5 holds 3 and the step
        // writes 7 there while reading it, the result is 7 for RLAB with dont_care, 0 for R-RAM
        // and 3 otherwise.
        bool const new_word_read = block.rlab && dont_care;
        T value(*zero);
        if (!new_word_read && r.in_range)
            value = memory[r.word];
        if (write && w.in_range)
            memory[w.word] = number<T>(inputs, layout.data_a);
        if (write && r.in_range && w.in_range && r.word == w.word) {
            if (!block.r_ram) {
                if (dont_care)
                    warn_dont_care(address_text(inputs, layout.read_address));
            } else {
                // Replaces the old word read above. The late read below cannot undo this, as it
                // needs an RLAB block.
                value = *zero;
                warn("Dual-Port R-RAM " + block_name +
                     ": Simultaneously writing and reading the same memory addresss will give Unknown (X) read "
                     "result output in hardware, zero in simulation.");
            }
        }
        if (new_word_read)
            value = r.in_range ? memory[r.word] : *zero;
        line_a->clock(value, active, false);
    }

    void true_dual_port_access(PortValues const& inputs, bool write_a, bool write_b, bool active)
    {
        Index const a = index_of(inputs, layout.address_a, ": a-side address ");
        Index const b = index_of(inputs, layout.address_b, ": b-side address ");
        T value_a(*zero);
        T value_b(*zero);
        // Equal addresses count only when in range, so memory[a.word] is a valid index in both
        // collision branches and stands for the word of b too.
        bool const same =
            a.in_range && b.in_range && number<A>(inputs, layout.address_a) == number<A>(inputs, layout.address_b);
        bool const collision_a = write_a && same;
        bool const collision_b = write_b && same;
        if (collision_a && collision_b) {
            // Each port shows its own data, while the shared word is zeroed and marked. The mark
            // makes later reads warn until a write replaces the word.
            value_a = data(inputs, layout.data_a);
            value_b = data(inputs, layout.data_b);
            memory[a.word] = *zero;
            corrupt[a.word] = true;
            warn("True Dual-Port RAM " + block_name + ": simultaneous a and b side writing to address " +
                 address_text(inputs, layout.address_a) +
                 ". Memory contents at this address will be Unknown (X) in hardware.");
        } else if (collision_a || collision_b) {
            // One port writes the word the other reads: the reader gets the old word.
            if (dont_care)
                warn_dont_care(address_text(inputs, layout.address_a));
            // If word 4 holds 9 and a writes 2 there while b reads it, value_a becomes 2 and
            // value_b 9. The store has to wait until both are taken, or b would get 2.
            int const writer_data = collision_a ? layout.data_a : layout.data_b;
            (collision_a ? value_a : value_b) = data(inputs, writer_data);
            (collision_a ? value_b : value_a) = memory[a.word];
            // Checked before the mark is cleared below, because the reader has just taken the old
            // contents.
            if (corrupt[a.word])
                warn_corrupt(collision_a ? "b" : "a",
                             address_text(inputs, collision_a ? layout.address_b : layout.address_a));
            memory[a.word] = number<T>(inputs, writer_data);
            corrupt[a.word] = false;
        } else {
            // Writes go before reads so that port_read finds the port's own new word, and before
            // the corrupt checks so that a port which has just rewritten a marked word does not
            // warn.
            port_write(inputs, a, write_a, layout.data_a);
            port_write(inputs, b, write_b, layout.data_b);
            value_a = port_read(inputs, a, write_a, layout.data_a);
            value_b = port_read(inputs, b, write_b, layout.data_b);
            // The check does not depend on active, so a marked word can warn in an inactive step
            // too.
            if (a.in_range && corrupt[a.word])
                warn_corrupt("a", address_text(inputs, layout.address_a));
            if (b.in_range && corrupt[b.word])
                warn_corrupt("b", address_text(inputs, layout.address_b));
        }
        line_a->clock(value_a, active, false);
        line_b->clock(value_b, active, false);
    }

    void port_write(PortValues const& inputs, Index const& index, bool write, int data_port)
    {
        if (write && index.in_range) {
            memory[index.word] = number<T>(inputs, data_port);
            corrupt[index.word] = false;
        }
    }

    // A port reads its own new word; a writing port out of range shows its data.
    T port_read(PortValues const& inputs, Index const& index, bool write, int data_port) const
    {
        if (index.in_range)
            return value_of(memory[index.word]);
        return write ? data(inputs, data_port) : value_of(*zero);
    }

    MemoryKind kind = UNKNOWN_KIND;
    std::uint64_t word_count = 0;
    Layout layout;
    bool enable_used = false;
    bool registered_outputs = false;
    int latency = 1;
    bool dont_care = false;
    MemoryBlock block;
    std::string block_name;
    std::vector<T> memory;
    std::vector<bool> corrupt; // words both ports of a true dual-port RAM wrote at once
    // line_b is created only for the true dual-port kind, so it must not be used under another.
    std::unique_ptr<StageLine<T>> line_a, line_b;
    T* zero = nullptr; // in extra port 0, owned by the framework; its format is the word format
    std::unique_ptr<ClockPhasePattern> phase;
};

} // namespace

Model* RAMFactory::create(ParamMap&, BlockDossier* dossier)
{
    // The types come from the extra ports, so one lookup serves every kind, although the ROM has
    // no data input and the address positions differ. start accesses the same ports as T and A.
    EPortType const data = dossier->get_extra_port_type(0);
    EPortType const address = dossier->get_extra_port_type(1);
    return recursive_descent(first_param_condition<is_unsigned, construct_two_param_model<RAM>>(), address, data);
}

} // namespace storage
