// DualClockFIFO: a FIFO written on one clock and read on another, both
// simulated in one model. The multi-rate driver hands a port's value only in
// the steps in which the port's rate has a hit, so the presence of the write
// request is a tick of the write clock and that of the read request a tick
// of the read clock; under a single-rate driver both sides tick every step.
//
// As in hardware, each side keeps its own pointer register, sees the other
// side's pointer through a three-stage synchroniser clocked by its own side,
// and registers the flags and usage count it derives from the two before they
// reach the outputs. The words themselves are kept in a queue.
#include <parammap/ParamMap.h>

#include "StorageFactories.h"
#include "StorageSupport.h"
#include "TypeSelection.h"

#include <deque>
#include <memory>

namespace storage {
namespace {

// A register chain of one clock side: depth + 1 stages, the young end the
// input stage, the old end the output. A line of depth 0 is a wire: its input
// is its output, and it has no register for a clear to reset.
template <class V>
class DomainDelayLine {
public:
    DomainDelayLine(int depth_, V const& initial_) : stages(depth_ + 1, initial_), depth(depth_), initial(initial_) {}

    V& input() { return stages.front(); }
    V const& output(bool clear) const { return clear && depth >= 1 ? initial : stages.back(); }

    void shift(bool clear)
    {
        if (depth < 1)
            return;
        if (clear) {
            for (V& stage : stages)
                stage = initial;
        } else {
            stages.pop_back();
            stages.push_front(initial);
        }
    }

    int get_depth() const { return depth; }

private:
    std::deque<V> stages;
    int depth;
    V initial;
};

using PointerLine = DomainDelayLine<std::uint32_t>;
using FlagLine = DomainDelayLine<bool>;

template <class T, class Count>
class DualClockFIFO : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        q_initial = &number<T>(extras, 0);
        usedw_initial = &number<Count>(extras, 1);
        *q_initial = 0;
        *usedw_initial = 0;

        numwords = parameters.get_int("numwords");
        require_at_least(parameters, "numwords", numwords, 4);
        use_user_aclr = parameters.get_bool("use_user_aclr");
        use_rdusedw = parameters.get_bool("use_rdusedw");
        use_rdempty = parameters.get_bool("use_rdempty");
        use_rdfull = parameters.get_bool("use_rdfull");
        use_wrusedw = parameters.get_bool("use_wrusedw");
        use_wrempty = parameters.get_bool("use_wrempty");
        use_wrfull = parameters.get_bool("use_wrfull");
        showahead_mode = parameters.get_bool("showahead_mode");
        parameters.get_bool("use_les_only"); // the block's, without effect on the model

        aclr_registered = false;
        read_accepted = write_accepted = false;
        if (use_user_aclr)
            aclr_index = 3;
        int next = 1;
        number_output(use_rdempty, rdempty_index, next);
        number_output(use_rdfull, rdfull_index, next);
        number_output(use_wrempty, wrempty_index, next);
        number_output(use_wrfull, wrfull_index, next);
        number_output(use_wrusedw, wrusedw_index, next);
        number_output(use_rdusedw, rdusedw_index, next);

        storage.clear();
        write_pointer = std::make_unique<PointerLine>(1, 0);
        read_pointer = std::make_unique<PointerLine>(1, 0);
        write_pointer_sync = std::make_unique<PointerLine>(3, 0);
        read_pointer_sync = std::make_unique<PointerLine>(3, 0);
        wrusedw_line = std::make_unique<DomainDelayLine<Count>>(1, *usedw_initial);
        wrfull_line = std::make_unique<FlagLine>(1, false);
        wrempty_line = std::make_unique<FlagLine>(1, true);
        rdusedw_line = std::make_unique<DomainDelayLine<Count>>(2, *usedw_initial);
        rdfull_line = std::make_unique<FlagLine>(1, false);
        rdempty_line = std::make_unique<FlagLine>(1, true);
        q_line = std::make_unique<DomainDelayLine<T>>(showahead_mode ? 0 : 1, *q_initial);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        bool const clear = aclr(inputs) || aclr_registered;
        if (clear) {
            storage.clear();
            read_accepted = write_accepted = false;
        }
        if (FENB_Type* q = checked_at(outputs, 0)) {
            if (showahead_mode && !storage.empty())
                number<T>(q) = storage.front();
            else
                number<T>(q) = q_line->output(clear);
        }
        show_flag(outputs, use_rdempty, rdempty_index, *rdempty_line, clear);
        show_flag(outputs, use_rdfull, rdfull_index, *rdfull_line, clear);
        show_flag(outputs, use_wrempty, wrempty_index, *wrempty_line, clear);
        show_flag(outputs, use_wrfull, wrfull_index, *wrfull_line, clear);
        show_count(outputs, use_wrusedw, wrusedw_index, *wrusedw_line, clear);
        show_count(outputs, use_rdusedw, rdusedw_index, *rdusedw_line, clear);
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const write_tick = checked_at(inputs, 1) != nullptr;
        bool const read_tick = checked_at(inputs, 2) != nullptr;
        bool const clear_input = aclr(inputs);
        bool const clear = clear_input || aclr_registered;
        aclr_registered = clear_input;
        if (clear) {
            storage.clear();
            read_accepted = write_accepted = false;
            // The clear is asynchronous: it resets the registers of both
            // sides at once, whether or not a side has a tick in this step.
            // Otherwise the pointers and flags of a side without a tick would
            // outlive the words and let that side read words that are gone.
            shift_write_side(true);
            shift_read_side(true);
        } else {
            compute_write_side(inputs, write_tick);
            compute_read_side(inputs, read_tick);
            if (write_tick)
                shift_write_side(false);
            if (read_tick)
                shift_read_side(false);
            if (write_tick && write_accepted)
                push(inputs);
            if (read_tick)
                pop();
        }
        if (read_tick && q_line->get_depth() >= 1)
            q_line->shift(clear_input);
    }

private:
    static void number_output(bool used, int& index, int& next)
    {
        if (used)
            index = next++;
    }

    bool aclr(PortValues const& inputs) const
    {
        if (!use_user_aclr)
            return false;
        FENB_Type* clear = checked_at(inputs, aclr_index);
        return clear && number<sc_ufix>(clear) != 0;
    }

    std::uint32_t advance(std::uint32_t pointer) const { return (pointer + 1) % (numwords + 1); }

    // Words between two pointers that count modulo numwords + 1.
    std::uint32_t difference(std::uint32_t a, std::uint32_t b) const { return a >= b ? a - b : numwords - b + a + 1; }

    // wrusedw comes from the write pointer before this step's write, the
    // flags from the pointer after it.
    void compute_write_side(PortValues const& inputs, bool write_tick)
    {
        std::uint32_t w = write_pointer->output(false);
        std::uint32_t const rs = read_pointer_sync->output(false);
        wrusedw_line->input() = static_cast<double>(difference(w, rs));
        write_accepted = write_tick && !wrfull_line->output(false) && asserted(inputs, 1);
        if (write_accepted)
            w = advance(w);
        wrempty_line->input() = w == rs;
        wrfull_line->input() = advance(w) == rs;
        write_pointer->input() = w;
        read_pointer_sync->input() = read_pointer->output(false);
    }

    void compute_read_side(PortValues const& inputs, bool read_tick)
    {
        std::uint32_t const ws = write_pointer_sync->output(false);
        std::uint32_t r = read_pointer->output(false);
        read_accepted = read_tick && !rdempty_line->output(false) && asserted(inputs, 2);
        if (read_accepted)
            r = advance(r);
        rdusedw_line->input() = static_cast<double>(difference(ws, r));
        rdempty_line->input() = ws == r;
        rdfull_line->input() = advance(ws) == r;
        read_pointer->input() = r;
        write_pointer_sync->input() = write_pointer->output(false);
    }

    void shift_write_side(bool clear)
    {
        write_pointer->shift(clear);
        read_pointer_sync->shift(clear);
        wrusedw_line->shift(clear);
        wrempty_line->shift(clear);
        wrfull_line->shift(clear);
    }

    void shift_read_side(bool clear)
    {
        read_pointer->shift(clear);
        write_pointer_sync->shift(clear);
        rdusedw_line->shift(clear);
        rdempty_line->shift(clear);
        rdfull_line->shift(clear);
    }

    void push(PortValues const& inputs)
    {
        storage.push_back(number<T>(inputs, 0));
        if (showahead_mode)
            q_line->input() = storage.front();
    }

    void pop()
    {
        if (showahead_mode && !storage.empty())
            q_line->input() = storage.front();
        if (read_accepted) {
            if (storage.empty())
                throw std::runtime_error("Internal error: popping item off zero-length FIFO");
            if (!showahead_mode)
                q_line->input() = storage.front();
            storage.pop_front();
        } else {
            q_line->input() = q_line->output(false);
        }
    }

    static void show_flag(PortValues const& outputs, bool used, int index, FlagLine const& line, bool clear)
    {
        if (used)
            if (FENB_Type* value = checked_at(outputs, index))
                number<sc_ufix>(value) = line.output(clear) ? 1 : 0;
    }

    static void show_count(PortValues const& outputs, bool used, int index, DomainDelayLine<Count> const& line,
                           bool clear)
    {
        if (used)
            if (FENB_Type* value = checked_at(outputs, index))
                number<Count>(value) = line.output(clear);
    }

    int aclr_index = -1;
    int rdfull_index = -1, rdempty_index = -1, rdusedw_index = -1;
    int wrfull_index = -1, wrempty_index = -1, wrusedw_index = -1;
    bool use_user_aclr = false, use_rdusedw = false, use_rdempty = false, use_rdfull = false;
    bool use_wrusedw = false, use_wrempty = false, use_wrfull = false;
    int numwords = 0;
    bool showahead_mode = false;
    T* q_initial = nullptr; // in extra port 0, owned by the framework
    Count* usedw_initial = nullptr; // in extra port 1, owned by the framework
    std::deque<T> storage; // the stored words, oldest first
    std::unique_ptr<PointerLine> write_pointer, read_pointer;
    bool read_accepted = false, write_accepted = false;
    std::unique_ptr<PointerLine> write_pointer_sync; // read side
    std::unique_ptr<PointerLine> read_pointer_sync; // write side
    std::unique_ptr<DomainDelayLine<Count>> wrusedw_line;
    std::unique_ptr<FlagLine> wrfull_line, wrempty_line;
    std::unique_ptr<DomainDelayLine<Count>> rdusedw_line;
    std::unique_ptr<FlagLine> rdfull_line, rdempty_line;
    std::unique_ptr<DomainDelayLine<T>> q_line;
    bool aclr_registered = false;
};

} // namespace

Model* DualClockFIFOFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const count = dossier->get_extra_port_type(1);
    EPortType const data = dossier->get_input_port_type(0);
    return recursive_descent_floating(second_param_condition<is_unsigned, construct_two_param_model<DualClockFIFO>>(),
                                      data, count);
}

} // namespace storage
