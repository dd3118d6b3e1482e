/*
 * Takes one block model from its port formats and dialog parameters to running steps, and converts
 * between exact rationals and the bits of its port values. flag(), number() and text() must come
 * before create() or start(), because create() hands the dossier the names gathered so far.
 * start() then makes the port values that step() fills and reads, and restart() reuses them. The
 * peer's callbacks and the parameter map refer back to the block's own members, so all of these
 * live and die with it.
 */
#include "ArithmeticBlock.h"

#include <algorithm>

namespace arithtest {

namespace {

mpz_class power_of_two(int n)
{
    return mpz_class(1) << n;
}

} // namespace

// The word length is ignored for the two double kinds, and a code outside 0 to 4 yields a complex
// double.
Port of_kind(int code, int wl)
{
    switch (code) {
    case 0: return ufix(wl);
    case 1: return sfix(wl);
    case 2: return Port{false, false, true, wl, 0, TRN, WRAP, false};
    case 3: return complex_sfix(wl);
    case 4: return dbl();
    default: return complex_dbl();
    }
}

mpq_class cast(mpq_class const& x, Port const& p)
{
    if (p.is_double)
        return mpq_class(x.get_d()); // exact for the values tests give doubles
    return fixedref::reference_cast(x, p.wl, p.iwl(), p.is_signed, p.overflow, p.quantisation);
}

bool overflows(mpq_class const& x, Port const& p)
{
    mpz_class const k = fixedref::quantise(x, p.fraction, p.quantisation);
    return fixedref::overflow(k, p.wl, p.is_signed, p.overflow) != k;
}

mpq_class value(FENB_Type const& v)
{
    if (auto const* d = dynamic_cast<FENB_Double const*>(&v))
        return mpq_class(d->value);
    int const wl = v.getWidth();
    mpz_class k = 0;
    // Bits are gathered in slices of at most 16, the last one cut at the top bit: 40 bits are read
    // as 0-15, 16-31 and 32-39.
    for (int low = 0; low < wl; low += 16) {
        int const high = std::min(low + 15, wl - 1);
        k += mpz_class(v.getRange(low, high)) << low;
    }
    // Two's complement: in 8 signed bits the pattern 200 has its top bit set and stands for 200 -
    // 256 = -56.
    if (v.isSigned() && mpz_tstbit(k.get_mpz_t(), wl - 1))
        k -= power_of_two(wl);
    return fixedref::scaled(k, v.getBWR());
}

void assign(FENB_Type& v, mpq_class const& x)
{
    if (auto* d = dynamic_cast<FENB_Double*>(&v)) {
        d->value = x.get_d();
        return;
    }
    // The integer multiple of the format's unit, read by SystemC from decimal
    // text and scaled by a shift, both exact.
    int const f = v.getBWR();
    // With 2 fraction bits 2.75 becomes k = 11, and 11 >> 2 gives 2.75 back; 0.3 leaves a
    // denominator and is refused.
    mpq_class k = f >= 0 ? mpq_class(x * power_of_two(f)) : mpq_class(x / power_of_two(-f));
    k.canonicalize();
    if (k.get_den() != 1)
        throw std::invalid_argument("not a value of the port's format: " + x.get_str());
    sc_fxval const n(k.get_num().get_str().c_str());
    v = f >= 0 ? sc_fxval(n >> f) : sc_fxval(n << -f);
    // Reading back catches a value that the port wrapped or saturated. The port has already been
    // overwritten when this throws.
    if (value(v) != x)
        throw std::invalid_argument("out of the port's range: " + x.get_str());
}

mpq_class Stimuli::operator()(Port const& p)
{
    if (p.is_double) {
        mpz_class k;
        operands.signedOperand(k.get_mpz_t(), 40);
        return fixedref::scaled(k, 12);
    }
    mpz_class k;
    if (p.is_signed) {
        operands.signedOperand(k.get_mpz_t(), static_cast<unsigned>(p.wl));
    } else {
        // One bit more is drawn and the low wl bits are kept as a non-negative remainder, so for 8
        // bits a draw of -1 becomes the maximum, 255.
        operands.signedOperand(k.get_mpz_t(), static_cast<unsigned>(p.wl + 1));
        mpz_fdiv_r_2exp(k.get_mpz_t(), k.get_mpz_t(), static_cast<unsigned long>(p.wl));
    }
    return fixedref::scaled(k, p.fraction);
}

Block::Block(std::string model, std::vector<Port> in, std::vector<Port> out, std::vector<Port> ex, std::string path)
    : dossier(path.c_str(), &peer), ports{std::move(in), std::move(out), std::move(ex)}, params(dossier, arrays)
{
    peer.dossier = &dossier;
    peer.library = "NorvaneArithmetic";
    peer.model = std::move(model);
    peer.directory = ARITHMETIC_MODEL_DIR;
}

Block::~Block()
{
    // The model goes before the port values, since start() handed it the outputs and extras; the
    // dossier that deletes them is still alive here.
    model_.reset();
    dossier.delete_input_port_types(inputs);
    dossier.delete_output_port_types(outputs);
    dossier.delete_extra_port_types(extras);
}

Block& Block::flag(std::string const& name, bool on)
{
    return param(name, mxCreateString(on ? "on" : "off"));
}

Block& Block::number(std::string const& name, double value)
{
    return param(name, mxCreateDoubleScalar(value));
}

Block& Block::text(std::string const& name, std::string const& value)
{
    return param(name, mxCreateString(value.c_str()));
}

Block& Block::param(std::string const& name, mxArray* value)
{
    // Name and array are appended together, so both lists share one index. The ArrayPtr takes
    // ownership of the new array. A name given twice is stored twice, not replaced.
    names.push_back(name);
    arrays.emplace_back(value);
    return *this;
}

Model& Block::create()
{
    std::vector<char const*> c_names;
    for (std::string const& n : names)
        c_names.push_back(n.c_str());
    dossier.setup(static_cast<int>(names.size()), static_cast<int>(ports[0].size()),
                  static_cast<int>(ports[1].size()), static_cast<int>(ports[2].size()), false);
    dossier.set_param_names(c_names.data());
    // Both callbacks must be set before the dossier loads its port information, for they are its
    // source of the port formats.
    peer.static_ports = [this](BlockDossier& d) { describe(d, true); };
    peer.complete = [this](BlockDossier& d) { describe(d, false); };
    dossier.load_static_port_information();
    dossier.prepare_for_simulation(false);
    model_.reset(dossier.create_model(params));
    return *model_;
}

Model& Block::start()
{
    create();
    dossier.add_input_port_types(inputs);
    dossier.add_output_port_types(outputs);
    dossier.add_extra_port_types(extras);
    model_->start(params, outputs, dossier, extras);
    return *model_;
}

void Block::restart()
{
    // Needs an earlier start(), without which there is no model.
    model_->start(params, outputs, dossier, extras);
}

std::vector<mpq_class> Block::step(std::vector<mpq_class> const& in)
{
    for (std::size_t i = 0; i < in.size(); ++i)
        assign(*inputs.at(i), in[i]);
    // Results are read from the list that outputs() returns, and before update() moves the model's
    // state on.
    PortValues const& shown = model_->outputs(inputs, outputs);
    std::vector<mpq_class> result;
    for (std::size_t i = 0; i < ports[1].size(); ++i)
        result.push_back(value(*shown.at(i)));
    model_->update(inputs);
    return result;
}

std::vector<double> Block::step(std::vector<double> const& in)
{
    std::vector<mpq_class> exact_in(in.begin(), in.end());
    std::vector<double> result;
    for (mpq_class const& v : step(exact_in))
        result.push_back(v.get_d());
    return result;
}

void Block::describe(BlockDossier& d, bool static_part) const
{
    // The order has to match `ports`: 0 inputs, 1 outputs, 2 extras.
    InOut const lists[] = {INPORT, OUTPORT, EXTRAPORT};
    for (int l = 0; l < 3; ++l)
        for (std::size_t i = 0; i < ports[l].size(); ++i) {
            Port const& p = ports[l][i];
            int const port = static_cast<int>(i);
            if (static_part)
                d.set_static_port(lists[l], port, p.is_complex, false, p.simulink_typed, "", 1.0, p.is_double, false);
            else
                d.set_port(lists[l], port, p.iwl(), p.fraction, p.is_signed, "", 1.0, p.overflow, p.quantisation,
                           p.is_double, false);
        }
}

mxArray const* Block::Params::param_by_index(int i) const
{
    return i < static_cast<int>(arrays.size()) ? arrays[i].get() : nullptr;
}

mxArray const* Block::Params::param_array(std::string const& name) const
{
    // An absent name throws here, whereas find_param_array() passes on the null from lookup().
    if (mxArray const* a = lookup(name))
        return a;
    throw undefined_param_exception(name);
}

} // namespace arithtest
