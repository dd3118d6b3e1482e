// The sweep's definitions in exact arithmetic.
#include "sweep_math.h"

#include <algorithm>
#include <utility>

namespace sweep {

namespace {

using Inputs = std::vector<std::vector<Operand>>;

mpq_class scaled(const mpq_class& v, int exponent) {
    mpq_class r;
    // The exponent's sign picks the GMP call because the bit count is unsigned: 3 with exponent -1
    // is divided by 2^1, giving 3/2. Both calls are exact on rationals, so nothing is lost before
    // patternIn or roundedInto rounds.
    if (exponent >= 0)
        mpq_mul_2exp(r.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
    else
        mpq_div_2exp(r.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
    return r;
}

// The pattern of a value in a fixed-point type: truncated toward minus
// infinity to the type's fraction bits, wrapped to its width.
mpz_class patternIn(const mpq_class& v, const NumType& t) {
    const mpq_class q = scaled(v, t.fraction);
    mpz_class floor;
    // The floor division goes toward minus infinity for negative values too; patternOf then drops
    // the bits above the width. For -1.25 in an 8-bit type with one fraction bit, q is -5/2, the
    // floor -3 and the pattern 0xfd.
    mpz_fdiv_q(floor.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return patternOf(floor, t.bits);
}

// The operands of step n of a signal, one per element.
std::vector<Operand> operandsOf(const Sample& sample, const Signal& s) {
    std::vector<Operand> elements;
    for (int e = 0; e < s.width; ++e) {
        // A complex sample holds the two parts of an element next to each other, so element 1
        // starts at index 2. The sample must have all the parts the signal's width calls for, as
        // the indexing is unchecked.
        const std::size_t at = static_cast<std::size_t>(s.complex ? 2 * e : e);
        elements.push_back(
            {storedOf(sample[at], s.type), s.complex ? storedOf(sample[at + 1], s.type) : mpz_class(0), s.type});
    }
    return elements;
}

const Operand& element(const std::vector<Operand>& in, int e) {
    // A one-element input answers for any e, which is how a scalar meets a vector. A longer input
    // needs at least as many elements as the calling loop runs over.
    return in.size() == 1 ? in[0] : in[static_cast<std::size_t>(e)];
}

// An element-wise definition: each output element (its real part, and its
// imaginary part for a complex output) from the inputs' elements.
using ElementFunction = std::function<std::pair<mpq_class, mpq_class>(const std::vector<Operand>& at)>;

// Gathers element e of the inputs in port order, so at[k] in the lambdas below is input k. The
// results are appended real part first, as in a sample, because exactly compares them by position.
// A real output drops v.second, so a definition may return 0 there.
std::vector<mpq_class> elementwise(const Inputs& in, const Signal& out, const ElementFunction& f) {
    std::vector<mpq_class> values;
    for (int e = 0; e < out.width; ++e) {
        std::vector<Operand> at;
        for (const std::vector<Operand>& input : in) at.push_back(element(input, e));
        const std::pair<mpq_class, mpq_class> v = f(at);
        values.push_back(v.first);
        if (out.complex) values.push_back(v.second);
    }
    return values;
}

std::vector<mpq_class> integers(const std::vector<mpz_class>& stored, const Signal& out) {
    std::vector<mpq_class> values;
    // Dividing by 2^fraction here cancels patternIn's multiplication, so a bit-level result
    // reaches the comparison unrounded and is just wrapped to the width. With fraction length 3,
    // stored 12 goes out as 3/2 and comes back as 12.
    for (const mpz_class& s : stored) values.push_back(scaled(mpq_class(s), -out.type.fraction));
    return values;
}

// The largest fraction length of the operands: the alignment of the
// bitwise kinds.
int commonFraction(const std::vector<Operand>& at) {
    // Starting at 0 means f is never negative, and taking the maximum keeps alignedStored's shift
    // count at zero or more. With fraction lengths 3 and 1, f is 3 and the second integer moves up
    // by 2 bits.
    int f = 0;
    for (const Operand& o : at) f = std::max(f, o.type.fraction);
    return f;
}

mpz_class alignedStored(const Operand& o, int fraction) { return o.re << (fraction - o.type.fraction); }

}  // namespace

// Stored 12 with fraction length 3 is 12/8, or 3/2; a negative fraction length scales up instead.
// The sign is already in the stored integer, put there by storedOf.
mpq_class Operand::value(bool imag) const { return scaled(mpq_class(imag ? im : re), -type.fraction); }

// The check returns an empty string when nothing differs, else a text on the first part that does.
// It holds its own copy of f, as it is run after this call has returned. The function sees one
// step at a time, so a definition that needs earlier steps, such as delayOf, builds its own check.
MathCheck exactly(const StepFunction& f) {
    return [f](const std::vector<Stream>& inputs, const std::vector<Signal>& inputTypes,
               const std::vector<Stream>& outputs, const std::vector<Signal>& outputTypes) -> std::string {
        for (const Signal& s : inputTypes)
            if (s.type.isFloat()) return "";
        if (outputTypes.empty() || outputTypes[0].type.isFloat()) return "";
        for (std::size_t n = 0; n < outputs[0].size(); ++n) {
            Inputs in;
            for (std::size_t k = 0; k < inputs.size(); ++k) in.push_back(operandsOf(inputs[k][n], inputTypes[k]));
            const std::vector<mpq_class> values = f(in, outputTypes[0]);
            // The count is compared first because the loop below indexes the output by the defined
            // values: a short sample would be read past its end, and extra parts would go
            // unnoticed.
            if (values.size() != outputs[0][n].size())
                return "step " + std::to_string(n) + ": " + std::to_string(outputs[0][n].size()) + " parts where " +
                       std::to_string(values.size()) + " are defined";
            for (std::size_t k = 0; k < values.size(); ++k) {
                // The expected value is a pattern from 0 to 2^bits - 1, so the simulated part has
                // to be in that form too, whatever the type's sign.
                const mpz_class expected = patternIn(values[k], outputTypes[0].type);
                if (expected != outputs[0][n][k])
                    return "step " + std::to_string(n) + ", part " + std::to_string(k) + " (" +
                           outputTypes[0].type.name + "): " + hexOf(outputs[0][n][k]) + ", defined " + hexOf(expected);
            }
        }
        return "";
    };
}

std::vector<mpq_class> sumOf(const Inputs& in, const Signal& out) {
    // One vector input is summed over its elements into a single output element: [1, 2, 3] gives
    // 6. Several inputs are added element by element: [1, 2] and the scalar 10 give 11 and 12.
    if (in.size() == 1 && in[0].size() > 1) {
        mpq_class re = 0, im = 0;
        for (const Operand& o : in[0]) re += o.value(), im += o.value(true);
        return out.complex ? std::vector<mpq_class>{re, im} : std::vector<mpq_class>{re};
    }
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        mpq_class re = 0, im = 0;
        for (const Operand& o : at) re += o.value(), im += o.value(true);
        return std::make_pair(re, im);
    });
}

std::vector<mpq_class> differenceOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        // The mpq_class(...) makes gmpxx compute the difference now; its unevaluated expression
        // would refer to the temporaries that value() returned. A negative result is left to the
        // wrap: 3 - 5 in an unsigned 8-bit integer type becomes 0xfe.
        return std::make_pair(mpq_class(at[0].value() - at[1].value()),
                              mpq_class(at[0].value(true) - at[1].value(true)));
    });
}

std::vector<mpq_class> addSubOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        const int sign = at[0].re != 0 ? 1 : -1;
        return std::make_pair(mpq_class(at[1].value() + sign * at[2].value()),
                              mpq_class(at[1].value(true) + sign * at[2].value(true)));
    });
}

std::vector<mpq_class> productOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        const mpq_class a = at[0].value(), b = at[0].value(true), c = at[1].value(), d = at[1].value(true);
        // Operands of a real signal carry an imaginary part of 0, so the same formula then gives a
        // * c and 0. For complex ones, (1 + 2i)(3 + 4i) gives -5 and 10.
        return std::make_pair(mpq_class(a * c - b * d), mpq_class(a * d + b * c));
    });
}

// A value rounded to nearest, ties to even, onto the fraction bits of a
// fixed-point type and clamped into its range.
mpq_class roundedInto(const mpq_class& v, const NumType& t) {
    const mpq_class q = scaled(v, t.fraction);
    mpz_class n;
    mpz_fdiv_q(n.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    const mpq_class rest = q - n;
    // After the floor the rest lies from 0 up to but not including 1, for negative values too. 2.5
    // floors to the even 2 and stays, 3.5 floors to the odd 3 and goes to 4, and -2.5 floors to -3
    // and goes to -2.
    if (rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && mpz_odd_p(n.get_mpz_t()))) ++n;
    mpz_class low = 0, high;
    mpz_ui_pow_ui(high.get_mpz_t(), 2, static_cast<unsigned long>(t.isSigned ? t.bits - 1 : t.bits));
    if (t.isSigned) low = -high;
    // Clamping has to follow the rounding, which can step over the top: in a signed 8-bit integer
    // type 127.5 floors to 127, rounds to 128 and is brought back to 127.
    n = std::max(low, std::min(mpz_class(high - 1), n));
    return scaled(mpq_class(n), -t.fraction);
}

StepFunction constantProductOf(double re, double im) {
    return [re, im](const Inputs& in, const Signal& out) {
        // A double is a binary fraction: its value converts exactly.
        const mpq_class a(re), b(im);
        return elementwise(in, out, [&](const std::vector<Operand>& at) {
            const mpq_class x = at[0].value(), y = at[0].value(true);
            // The rounded value fits the output's type exactly, so the truncation and wrap in
            // exactly leave it alone. Without this step a product of 2.75 would be expected as 2
            // in an integer type, not 3.
            return std::make_pair(roundedInto(x * a - y * b, out.type), roundedInto(x * b + y * a, out.type));
        });
    };
}

std::vector<mpq_class> scalarProductOf(const Inputs& in, const Signal&) {
    mpq_class sum = 0;
    // Input 1 must be at least as long as input 0. The sum stays exact and is truncated once at
    // the end: two products of 0.5 give 1 in an integer type, where truncating each would give 0.
    for (std::size_t e = 0; e < in[0].size(); ++e) sum += in[0][e].value() * in[1][e].value();
    return {sum};
}

std::vector<mpq_class> negationOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        return std::make_pair(mpq_class(-at[0].value()), mpq_class(-at[0].value(true)));
    });
}

std::vector<mpq_class> absoluteOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        // The most negative value has no positive counterpart in its own type: -128 becomes 128
        // here, which wraps to 0x80 in a signed 8-bit output.
        return std::make_pair(mpq_class(abs(at[0].value())), mpq_class(0));
    });
}

std::vector<mpq_class> minimumOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        // std::min returns a reference to one of the temporaries from value(); make_pair copies it
        // before they end, so the result must not be bound to a reference first.
        return std::make_pair(std::min(at[0].value(), at[1].value()), mpq_class(0));
    });
}

std::vector<mpq_class> maximumOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        return std::make_pair(std::max(at[0].value(), at[1].value()), mpq_class(0));
    });
}

std::vector<mpq_class> conjugateOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        return std::make_pair(at[0].value(), mpq_class(-at[0].value(true)));
    });
}

StepFunction compareOf(const std::string& relation) {
    return [relation](const Inputs& in, const Signal& out) {
        const auto holds = [&](const mpq_class& a, const mpq_class& b) {
            // The values are compared, not the stored integers, so 4 with fraction length 2 equals
            // 1 with fraction length 0. Any text other than the first three is taken as "!=".
            return relation == ">=" ? a >= b : relation == "<" ? a < b : relation == "==" ? a == b : a != b;
        };
        // The output's width decides between the two meanings of equality: vectors with a scalar
        // output get one verdict, while a vector output gets a verdict per element.
        const bool overAll =
            (relation == "==" || relation == "!=") && out.width == 1 && std::max(in[0].size(), in[1].size()) > 1;
        if (overAll) {
            bool equal = true;
            for (int e = 0; e < static_cast<int>(std::max(in[0].size(), in[1].size())); ++e)
                equal = equal && element(in[0], e).value() == element(in[1], e).value();
            // For "!=" the inner comparison is false, so the result is 1 just when equal is false
            // too.
            return std::vector<mpq_class>{mpq_class((relation == "==") == equal ? 1 : 0)};
        }
        return elementwise(in, out, [&](const std::vector<Operand>& at) {
            return std::make_pair(mpq_class(holds(at[0].value(), at[1].value()) ? 1 : 0), mpq_class(0));
        });
    };
}

StepFunction bitwiseOf(char operation, bool inverted) {
    return [operation, inverted](const Inputs& in, const Signal& out) {
        return elementwise(in, out, [&](const std::vector<Operand>& at) {
            const int f = commonFraction(at);
            mpz_class r = alignedStored(at[0], f);
            // GMP's complement acts on an endless two's complement number: 5 becomes -6, which an
            // 8-bit output wraps to 0xfa. With a single input the loop below does not run.
            if (operation == '~') r = ~r;
            for (std::size_t k = 1; k < at.size(); ++k) {
                const mpz_class x = alignedStored(at[k], f);
                // The casts give the branches one common type, since gmpxx's expressions for the
                // three operators have different ones. A negative operand counts as sign-extended
                // without end, so operands of different widths need no widening.
                r = operation == '&' ? mpz_class(r & x) : operation == '|' ? mpz_class(r | x) : mpz_class(r ^ x);
            }
            if (inverted) r = ~r;
            return std::make_pair(scaled(mpq_class(r), -f), mpq_class(0));
        });
    };
}

StepFunction shiftOf(bool left) {
    return [left](const Inputs& in, const Signal& out) {
        return elementwise(in, out, [&](const std::vector<Operand>& at) {
            // The count is input 1's stored integer, whatever its fraction length. A right shift
            // stays exact here and is floored later by patternIn: -3 shifted by 1 is -3/2, which
            // an integer type holds as -2.
            const int n = static_cast<int>(at[1].re.get_si());
            return std::make_pair(scaled(at[0].value(), left ? n : -n), mpq_class(0));
        });
    };
}

StepFunction bitExtractOf(int position) {
    return [position](const Inputs& in, const Signal& out) {
        std::vector<mpz_class> stored;
        for (int e = 0; e < out.width; ++e) {
            mpz_class t;
            // The floor division shifts the sign in from above, and the surplus upper bits are
            // left for the wrap to cut. Stored -3 from position 2 up gives -1, or 0xf in four
            // output bits.
            mpz_fdiv_q_2exp(t.get_mpz_t(), element(in[0], e).re.get_mpz_t(), static_cast<mp_bitcnt_t>(position));
            stored.push_back(t);
        }
        return integers(stored, out);
    };
}

StepFunction chooseBitsOf(const std::vector<int>& positions) {
    return [positions](const Inputs& in, const Signal& out) {
        std::vector<mpz_class> stored;
        for (int e = 0; e < out.width; ++e) {
            mpz_class r = 0;
            // With positions {3, 0} and stored 8, bit 3 is set and lands in bit 0, bit 0 is clear,
            // and the result is 1.
            for (std::size_t j = 0; j < positions.size(); ++j)
                if (mpz_tstbit(element(in[0], e).re.get_mpz_t(), static_cast<mp_bitcnt_t>(positions[j])))
                    mpz_setbit(r.get_mpz_t(), j);
            stored.push_back(r);
        }
        return integers(stored, out);
    };
}

std::vector<mpq_class> bitCombineOf(const Inputs& in, const Signal& out) {
    std::vector<mpz_class> stored;
    for (int e = 0; e < out.width; ++e) {
        mpz_class r = 0;
        int offset = 0;
        for (std::size_t k = 0; k < in.size(); ++k) {
            const Operand& o = element(in[k], e);
            // All inputs but the last go in as patterns, because a negative integer would borrow
            // from the bits above it. The last keeps its sign: 0xa in 4 bits below a signed 4-bit
            // -1 gives 10 - 16 = -6, or 0xfa in 8 bits.
            r += (k + 1 < in.size() ? patternOf(o.re, o.type.bits) : o.re) << offset;
            offset += o.type.bits;
        }
        stored.push_back(r);
    }
    return integers(stored, out);
}

std::vector<mpq_class> bitReverseOf(const Inputs& in, const Signal& out) {
    std::vector<mpz_class> stored;
    const int w = out.type.bits;
    for (int e = 0; e < out.width; ++e) {
        mpz_class r = 0;
        // The output's width sets both how many input bits are read and where they land: with w =
        // 4, stored 1 becomes 8.
        for (int i = 0; i < w; ++i)
            if (mpz_tstbit(element(in[0], e).re.get_mpz_t(), static_cast<mp_bitcnt_t>(i)))
                mpz_setbit(r.get_mpz_t(), static_cast<mp_bitcnt_t>(w - 1 - i));
        stored.push_back(r);
    }
    return integers(stored, out);
}

std::vector<mpq_class> countLeadingZeroesOf(const Inputs& in, const Signal& out) {
    std::vector<mpz_class> stored;
    for (int e = 0; e < out.width; ++e) {
        const Operand& o = element(in[0], e);
        const mpz_class p = patternOf(o.re, o.type.bits);
        int zeros = 0;
        // The width test comes first and ends the loop for a zero input, whose count is the full
        // width. In 8 bits 0x10 gives 3, and a negative input gives 0 because its pattern has the
        // top bit set.
        while (zeros < o.type.bits && !mpz_tstbit(p.get_mpz_t(), static_cast<mp_bitcnt_t>(o.type.bits - 1 - zeros)))
            ++zeros;
        stored.push_back(zeros);
    }
    return integers(stored, out);
}

std::vector<mpq_class> muxOf(const Inputs& in, const Signal& out) {
    return elementwise(in, out, [](const std::vector<Operand>& at) {
        // The select counts from 0 and the data inputs start at at[1], hence the + 1: select 0
        // takes at[1]. It must stay below the number of data inputs.
        const Operand& chosen = at[static_cast<std::size_t>(at[0].re.get_si()) + 1];
        return std::make_pair(chosen.value(), chosen.value(true));
    });
}

std::vector<mpq_class> convertOf(const Inputs& in, const Signal& out) {
    // The value passes through unchanged; the conversion itself happens in patternIn. Stored 13
    // with fraction length 3 is 1.625, which becomes stored 3, or 1.5, with one fraction bit.
    return elementwise(in, out,
                       [](const std::vector<Operand>& at) { return std::make_pair(at[0].value(), mpq_class(0)); });
}

MathCheck delayOf(int length) {
    return [length](const std::vector<Stream>& inputs, const std::vector<Signal>& inputTypes,
                    const std::vector<Stream>& outputs, const std::vector<Signal>&) -> std::string {
        const NumType& t = inputTypes[0].type;
        for (std::size_t n = 0; n < outputs[0].size(); ++n)
            for (std::size_t k = 0; k < outputs[0][n].size(); ++k) {
                // The test on n must precede the subtraction, which would wrap around in
                // std::size_t. With length 2, steps 0 and 1 expect 0 and step 2 expects the input
                // of step 0.
                const mpz_class expected = n < static_cast<std::size_t>(length)
                                               ? mpz_class(0)
                                               : inputs[0][n - static_cast<std::size_t>(length)][k];
                // Patterns are compared without turning them into values, so this check covers
                // float signals, which exactly leaves out. Floats go through floatsAgree because
                // equal patterns would be too strict for NaNs.
                const bool agree =
                    t.isFloat() ? floatsAgree(outputs[0][n][k], expected, t, 0) : outputs[0][n][k] == expected;
                if (!agree)
                    return "step " + std::to_string(n) + ", part " + std::to_string(k) + ": " +
                           hexOf(outputs[0][n][k]) + ", defined " + hexOf(expected);
            }
        return "";
    };
}

}  // namespace sweep
