// ShiftTaps: a shift register of "number_of_taps" x "tap_distance" stages
// with a tap output after every "tap_distance"-th stage and an optional
// shift-out of the last stage.
#include <parammap/ParamMap.h>

#include "StageLine.h"
#include "StorageFactories.h"
#include "TypeSelection.h"

#include <climits>
#include <memory>

namespace storage {
namespace {

// Keeps all delayed samples in one line of stages, from which outputs picks the taps by position.
// start checks the sizes, settles which control inputs count and creates the line, so it must run
// before the other two methods. update then shifts in one sample per enabled step, and outputs
// shows only what earlier updates have stored.
template <class T>
class ShiftTaps : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        taps = parameters.get_int("number_of_taps");
        distance = parameters.get_int("tap_distance");
        require_at_least(parameters, "number_of_taps", taps, 1);
        require_at_least(parameters, "tap_distance", distance, 1);
        // Multiplied in 64 bits so that the limit can be tested: 70000 taps at distance 70000 make
        // 4900000000 stages, which an int cannot hold.
        long long const stage_count = static_cast<long long>(taps) * distance;
        if (stage_count > INT_MAX)
            throw bad_param_value(parameters, "tap_distance",
                                  "is " + std::to_string(distance) + " with 'number_of_taps' " + std::to_string(taps),
                                  "the two must make at most " + std::to_string(INT_MAX) + " stages (found " +
                                      std::to_string(stage_count) + ")");

        enable_used = parameters.get_bool("use_ena");
        bool const clear_wanted = parameters.get_bool("use_sclr");
        // Dedicated shift-register circuitry has no clear beyond two stages per tap.
        bool const dedicated = parameters.get_bool("use_dedicated_circuitry") && distance > 2;
        // When the clear is not honoured, clear_index stays -1 and update does not read that
        // input.
        clear_honoured = clear_wanted && !dedicated;
        if (enable_used)
            enable_index = 1;
        if (clear_honoured)
            clear_index = enable_used ? 2 : 1;

        T& zero = number<T>(extras, 0);
        zero = 0;
        stages = std::make_unique<StageLine<T>>(static_cast<int>(stage_count), zero);

        shiftout_used = parameters.get_bool("use_shiftout");
        // The taps fill outputs 0 to taps - 1, so the shift-out takes the next one.
        if (shiftout_used)
            shiftout_index = taps;
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        // With 3 taps at distance 4 these are stages 3, 7 and 11, counted from the newest at 0.
        // Stage 11 is also the oldest, so the shift-out equals the last tap.
        for (int i = 0; i < taps; ++i)
            number<T>(outputs, i) = stages->at((i + 1) * distance - 1);
        if (shiftout_used)
            number<T>(outputs, shiftout_index) = stages->oldest();
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const take = !enable_used || asserted(inputs, enable_index);
        bool const clear = clear_honoured && asserted(inputs, clear_index);
        stages->clock(number<T>(inputs, 0), take, clear);
    }

private:
    bool enable_used = false;
    bool clear_honoured = false;
    int enable_index = -1;
    int clear_index = -1;
    bool shiftout_used = false;
    int shiftout_index = -1;
    int taps = 0;
    int distance = 0;
    std::unique_ptr<StageLine<T>> stages;
};

} // namespace

Model* ShiftTapsFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch_floating(construct_one_param_model<ShiftTaps>(), dossier->get_input_port_type(0));
}

} // namespace storage
