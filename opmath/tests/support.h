// Helpers of the operator library's tests: a model whose undriven nets are
// its inputs, reading and writing patterns, its generator units, fixture
// cache files written by the cache tool's own writer, and the committed
// cache's records read by its own strict reader.
#pragma once

#include <gmp.h>
#include <gmpxx.h>

#include <string>
#include <vector>

#include <polycache/format.h>
#include <testsupport/gmp.h>
#include <testsupport/mpfr.h>
#include <testsupport/tempdir.h>
#include <unitcore/generator.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signal.h>

namespace optest {

using testsupport::Mpfr;
using testsupport::Mpz;

struct ModelFixture {
    CModelOptions options{true};
    CModel model{&options, "test"};

    Signal* input(const Type* type, const std::string& name) { return new Signal(type, new CNet(&model), name, "t"); }
    void set(const Signal* s, mpz_srcptr pattern) { model.setNetValue(s->net(), pattern); }
    void set(const Signal* s, unsigned long pattern) {
        Mpz v;
        mpz_set_ui(v, pattern);
        set(s, v);
    }
    void get(const CNet* net, mpz_ptr pattern) { model.getNetValue(net, pattern); }
    void get(const Signal* s, mpz_ptr pattern) { get(s->net(), pattern); }
    unsigned long get(const Signal* s) {
        Mpz v;
        get(s, v);
        return mpz_get_ui(v);
    }
};

// The generator units of a model, in the order they were made.
inline std::vector<CMathFunc*> generatorUnits(const CModel& model) {
    std::vector<CMathFunc*> units;
    for (const auto& u : model.getUnits())
        if (auto* m = dynamic_cast<CMathFunc*>(u.get())) units.push_back(m);
    return units;
}

// A record of `name` with `rows` of patterns (interval by interval).
inline polycache::CacheRecord fixtureRecord(const std::string& name, polycache::CacheKey key,
                                            std::vector<polycache::CoefFormat> formats,
                                            std::vector<std::vector<mpz_class>> rows) {
    polycache::CacheRecord r;
    r.name = name;
    r.key = key;
    r.formats = std::move(formats);
    r.rows = std::move(rows);
    return r;
}

// The directory of the committed cache as the build copies it.
inline std::string cacheFile(const std::string& name) { return std::string(OPMATH_CACHE_DIR) + "/" + name; }

}  // namespace optest
