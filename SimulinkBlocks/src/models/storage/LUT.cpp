// LUT: a read-only table of 2^"addr_width" words filled from a MATLAB array,
// read at an unsigned address, with an optional address register, data
// register and clock enable.
#include <parammap/ParamMap.h>

#include "InitialContents.h"
#include "StageLine.h"
#include "StorageFactories.h"
#include "TypeSelection.h"

#include <memory>
#include <string>
#include <vector>

namespace storage {
namespace {

// A registered address and whether it is valid: a table built as a memory
// block with a clock enable has no valid address before its first enabled
// clock (except in RLAB blocks).
template <class A>
struct AddressEntry {
    A address;
    bool valid;
};

template <class A, class T>
class LUT : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        std::string const block = parameters.block_name();
        int const addr_width = parameters.get_int("addr_width");
        // The table size is a signed 32-bit shift.
        require_in_range(parameters, "addr_width", addr_width, 0, 30);
        std::uint64_t const number_of_words = std::uint64_t(1) << addr_width;
        data_zero = &number<T>(extras, 0);
        *data_zero = 0;
        A& address_zero = number<A>(extras, 1);
        address_zero = 0;

        InitialArray const array{"LUT " + block, "LUT", "less that", "greater that", "extra value(s)"};
        table = fill_from_array(array, parameters.get_double_vector("init_array"), number_of_words, *data_zero);

        use_enable = false;
        registered_data = parameters.get_bool("reg_data");
        bool const use_lpm = parameters.get_bool("use_lpm");
        bool const registered_address = parameters.get_bool("reg_addr") || use_lpm;
        if (registered_data || registered_address)
            use_enable = parameters.get_bool("use_ena");
        if (use_enable)
            enable_index = 1;
        data_register = std::make_unique<StageLine<T>>(registered_data ? 1 : 0, *data_zero);
        bool const reset_valid = !(use_enable && use_lpm) || parameters.get_string("ram_type") == "RLAB";
        address_register = std::make_unique<StageLine<AddressEntry<A>>>(registered_address ? 1 : 0,
                                                                        AddressEntry<A>{address_zero, reset_valid});
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        T& out = number<T>(outputs, 0);
        if (registered_data)
            out = data_register->oldest();
        else
            out = read(current_entry(inputs));
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = !use_enable || asserted(inputs, enable_index);
        AddressEntry<A> const entry = current_entry(inputs);
        address_register->clock(AddressEntry<A>{number<A>(inputs, 0), true}, enable, false);
        if (registered_data)
            data_register->clock(read(entry), enable, false);
    }

private:
    AddressEntry<A> current_entry(PortValues const& inputs) const
    {
        if (address_register->depth() > 0)
            return address_register->oldest();
        return AddressEntry<A>{number<A>(inputs, 0), true};
    }

    // The word of a valid entry, else the data zero. Fraction bits of the
    // address are ignored.
    T const& read(AddressEntry<A> const& entry) const
    {
        if (!entry.valid)
            return *data_zero;
        return checked_at(table, word_index(entry.address));
    }

    bool use_enable = false;
    int enable_index = -1;
    bool registered_data = false;
    std::vector<T> table;
    std::unique_ptr<StageLine<AddressEntry<A>>> address_register;
    std::unique_ptr<StageLine<T>> data_register;
    T* data_zero = nullptr; // in extra port 0, owned by the framework
};

} // namespace

Model* LUTFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const address = dossier->get_input_port_type(0);
    EPortType const data = dossier->get_output_port_type(0);
    return recursive_descent_floating(first_param_condition<is_unsigned, construct_two_param_model<LUT>>(), address,
                                      data);
}

} // namespace storage
