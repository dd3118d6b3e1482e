// ParallelToSerial loads a fixed-point word and shifts it out one bit per
// enabled step; SerialToParallel shifts bits in and shows them as a word. The
// number of bits is the word length of extra port 0. Bit i of a word counts
// from its least significant bit, wherever the binary point is.
#include <parammap/ParamMap.h>

#include "StageLine.h"
#include "StorageFactories.h"
#include "TypeSelection.h"

#include <memory>

namespace storage {
namespace {

// Stage position of word bit i: the most significant bit travels first with
// "msbfirst", else bit 0 does.
int stage_of_bit(int bit, int bits, bool msb_first) { return msb_first ? bit : bits - 1 - bit; }

template <class T>
class ParallelToSerial : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        bits = number<T>(extras, 0).wl();
        msb_first = parameters.get_bool("msbfirst");
        repeat_last_bit = parameters.get_bool("repeatlastbit");
        enable_used = parameters.get_bool("use_ena");
        clear_used = parameters.get_bool("use_sclr");
        if (enable_used)
            enable_index = 1;
        load_index = enable_used ? 2 : 1;
        if (clear_used)
            clear_index = load_index + 1;
        line = std::make_unique<StageLine<bool>>(bits, false);
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        number<sc_ufix>(outputs, 0) = line->oldest() ? 1 : 0;
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = !enable_used || asserted(inputs, enable_index);
        bool const load = asserted(inputs, load_index);
        bool const clear = clear_used && asserted(inputs, clear_index);
        if (load && !clear) {
            // A load takes the whole word at once, enable or not.
            T const& word = number<T>(inputs, 0);
            for (int i = 0; i < bits; ++i)
                line->set(stage_of_bit(i, bits, msb_first), word[i]);
            return;
        }
        bool const fill = repeat_last_bit && line->at(0);
        line->clock(fill, enable, clear);
    }

private:
    int load_index = -1;
    bool enable_used = false;
    int enable_index = -1;
    bool clear_used = false;
    int clear_index = -1;
    bool msb_first = false;
    bool repeat_last_bit = false;
    int bits = 0;
    std::unique_ptr<StageLine<bool>> line;
};

template <class T>
class SerialToParallel : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        bits = number<T>(extras, 0).wl();
        msb_first = parameters.get_bool("msbfirst");
        enable_used = parameters.get_bool("use_ena");
        clear_used = parameters.get_bool("use_sclr");
        if (enable_used)
            enable_index = 1;
        if (clear_used)
            clear_index = enable_used ? 2 : 1;
        line = std::make_unique<StageLine<bool>>(bits, false);
    }

    // Bits of the output above the number of bits keep their values.
    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        T& word = number<T>(outputs, 0);
        for (int i = 0; i < bits; ++i)
            word[i] = line->at(stage_of_bit(i, bits, msb_first));
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = !enable_used || asserted(inputs, enable_index);
        bool const clear = clear_used && asserted(inputs, clear_index);
        line->clock(asserted(inputs, 0), enable, clear);
    }

private:
    bool enable_used = false;
    int enable_index = -1;
    bool clear_used = false;
    int clear_index = -1;
    bool msb_first = false;
    int bits = 0;
    std::unique_ptr<StageLine<bool>> line;
};

} // namespace

Model* ParallelToSerialFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch(construct_one_param_model<ParallelToSerial>(), dossier->get_input_port_type(0));
}

Model* SerialToParallelFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch(construct_one_param_model<SerialToParallel>(), dossier->get_output_port_type(0));
}

} // namespace storage
