// The package of cell functions that generated entities use: the cells whose
// VHDL is more than an operator (slices, products, comparisons, leading
// zeros, shifts) and the floating-point cells, each written from the cell's
// definition in unitcore/cells.h. Operands are bit patterns of any range;
// every function returns a "downto 0" vector.
//
// The floating-point cells compute as the layer's evaluator does: operands
// decoded into exact values sig * 2^exp, combined exactly (a term too small
// to matter becomes a sticky bit, which bounds the working width), and
// rounded once into the result format. Exponents are VHDL integers, which
// holds for exponent fields of up to 28 bits.
#include "hdl/hdl.h"

namespace unitcore {

// The same name stands literally in the text below, at the package declaration, the package body
// and the end of the body, and among the reserved names that ports may not take. Nothing derives
// one from the other, so a change has to be made in all of these places, or entities would refer
// to a package that the text does not declare, or a port could hide it.
const char* cellPackageName() { return "fenba_cells"; }

// The text is the same for every model: widths come from the arguments, from the operands or from
// w. For example, uc_lzc on "001" pads to "0010" and takes two levels. The first leaves the upper
// pair without a one and with count 1, and the lower pair with a one and count 0; the second takes
// 2 plus the lower count, which is 2. In uc_mul each operand gets one more bit, so that an
// unsigned one stays non-negative in the signed product; a negative drop widens the product before
// shifting left, so no high bit is lost.
const char* cellPackageText() {
    // Floating-point operands go through fp_decode, then fp_combine for special values, fp_sum for
    // two finite terms, and fp_round, the only place that rounds; helpers must stand above their
    // callers in the body. Take sig 11, exp 0, we 3, wf 2, ties to even: the top bit is 3, so the
    // last kept is 1 and the shift is 1. That leaves q = 5 with the round bit set and no sticky
    // bit; q is odd, so it becomes 6, which is 12. The field is 3 + 3 = 6, and fp_pack keeps the
    // low two bits of q, dropping the leading one.
    return R"VHDL(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

package fenba_cells is
  function uc_slice(x : std_logic_vector; low : integer; w : positive; sext : boolean) return std_logic_vector;
  function uc_mul(a, b : std_logic_vector; sa, sb : boolean; drop : integer; w : positive) return std_logic_vector;
  -- op: 0 =, 1 /=, 2 <, 3 <=, 4 >, 5 >=
  function uc_compare(a, b : std_logic_vector; op : natural; sgn : boolean) return std_logic_vector;
  function uc_lzc(x : std_logic_vector; w : positive) return std_logic_vector;
  function uc_shl(x, amount : std_logic_vector) return std_logic_vector;
  function uc_shr(x, amount : std_logic_vector; arith : boolean) return std_logic_vector;
  function fp_add(a, b : std_logic_vector; wea, wfa, web, wfb, wer, wfr : positive;
                  subn, grid, away, negate : boolean) return std_logic_vector;
  function fp_mul(a, b : std_logic_vector; wea, wfa, web, wfb, wer, wfr : positive;
                  subn, grid, away : boolean) return std_logic_vector;
  function fp_fma(a, b, c : std_logic_vector; wea, wfa, web, wfb, wec, wfc, wer, wfr : positive;
                  subn, grid, away, negate : boolean) return std_logic_vector;
end package;

package body fenba_cells is
  constant CLS_ZERO : natural := 0;
  constant CLS_FINITE : natural := 1;
  constant CLS_INF : natural := 2;
  constant CLS_NAN : natural := 3;

  -- The low w bits of q, sign-extended when q is shorter.
  function low_bits(q : signed; w : positive) return std_logic_vector is
    variable r : std_logic_vector(w - 1 downto 0);
  begin
    if w <= q'length then
      r := std_logic_vector(q(q'low + w - 1 downto q'low));
    else
      r := std_logic_vector(resize(q, w));
    end if;
    return r;
  end function;

  -- The number of bits up to the leading one; 0 for 0.
  function bit_length(x : unsigned) return natural is
    alias xv : unsigned(x'length - 1 downto 0) is x;
  begin
    for k in x'length - 1 downto 0 loop
      if xv(k) = '1' then
        return k + 1;
      end if;
    end loop;
    return 0;
  end function;

  -- A shift amount below limit, as an integer; limit when it is as large.
  -- The amount's low 31 bits compare as an integer and any bit above them
  -- as a flag: no vector is compared with a limit wider than itself (a
  -- comparison that synthesis reads modulo the vector's width).
  function amount_below(amount : std_logic_vector; limit : natural) return natural is
    alias av : std_logic_vector(amount'length - 1 downto 0) is amount;
    variable beyond : boolean := false;
    variable n : natural;
  begin
    for k in 31 to av'length - 1 loop
      if av(k) = '1' then
        beyond := true;
      end if;
    end loop;
    n := to_integer(resize(unsigned(av), 31));
    if beyond or n >= limit then
      return limit;
    end if;
    return n;
  end function;

  function uc_slice(x : std_logic_vector; low : integer; w : positive; sext : boolean) return std_logic_vector is
    alias xv : std_logic_vector(x'length - 1 downto 0) is x;
    variable r : std_logic_vector(w - 1 downto 0);
    variable i : integer;
  begin
    for k in 0 to w - 1 loop
      i := low + k;
      if i < 0 then
        r(k) := '0';
      elsif i >= x'length then
        if sext then
          r(k) := xv(x'length - 1);
        else
          r(k) := '0';
        end if;
      else
        r(k) := xv(i);
      end if;
    end loop;
    return r;
  end function;

  function uc_mul(a, b : std_logic_vector; sa, sb : boolean; drop : integer; w : positive) return std_logic_vector is
    variable ea : signed(a'length downto 0);
    variable eb : signed(b'length downto 0);
    variable p : signed(a'length + b'length + 1 downto 0);
  begin
    if sa then
      ea := resize(signed(a), a'length + 1);
    else
      ea := signed('0' & a);
    end if;
    if sb then
      eb := resize(signed(b), b'length + 1);
    else
      eb := signed('0' & b);
    end if;
    p := ea * eb;
    if drop >= 0 then
      return low_bits(shift_right(p, drop), w);
    end if;
    return low_bits(shift_left(resize(p, p'length - drop), -drop), w);
  end function;

  function uc_compare(a, b : std_logic_vector; op : natural; sgn : boolean) return std_logic_vector is
    variable lt, eq, holds : boolean;
  begin
    if sgn then
      lt := signed(a) < signed(b);
      eq := signed(a) = signed(b);
    else
      lt := unsigned(a) < unsigned(b);
      eq := unsigned(a) = unsigned(b);
    end if;
    case op is
      when 0 => holds := eq;
      when 1 => holds := not eq;
      when 2 => holds := lt;
      when 3 => holds := lt or eq;
      when 4 => holds := not (lt or eq);
      when others => holds := not lt;
    end case;
    if holds then
      return "1";
    end if;
    return "0";
  end function;

  -- The smallest l with 2^l >= n.
  function ceil_log2(n : positive) return natural is
    variable l : natural := 0;
  begin
    while 2 ** l < n loop
      l := l + 1;
    end loop;
    return l;
  end function;

  -- A tree of pairs: each group of 2^l bits (x padded below with zeros to
  -- a power of two) has a flag of a one in it and the leading zeros above
  -- its first one, and a pair's count is its upper half's, or 2^l plus its
  -- lower half's. The depth grows with the logarithm of the width. Each
  -- count is written whole: GHDL 2.0 synthesizes a bit written into an
  -- element of the array wrong in some designs.
  function uc_lzc(x : std_logic_vector; w : positive) return std_logic_vector is
    alias xv : std_logic_vector(x'length - 1 downto 0) is x;
    constant levels : natural := ceil_log2(x'length);
    constant p : positive := 2 ** levels;
    type counts is array (natural range <>) of unsigned(w - 1 downto 0);
    variable v : std_logic_vector(p - 1 downto 0) := (others => '0');
    variable c : counts(0 to p - 1) := (others => (others => '0'));
  begin
    v(p - 1 downto p - x'length) := xv;
    for level in 0 to levels - 1 loop
      for k in 0 to p / 2 ** (level + 1) - 1 loop
        if v(2 * k + 1) = '1' then
          c(k) := c(2 * k + 1);
        else
          c(k) := c(2 * k) or to_unsigned(2 ** level, w);
        end if;
        v(k) := v(2 * k + 1) or v(2 * k);
      end loop;
    end loop;
    if v(0) = '0' then
      return std_logic_vector(to_unsigned(x'length, w));
    end if;
    return std_logic_vector(c(0));
  end function;

  -- An amount of up to 30 bits shifts as it is (numeric_std gives 0 for an
  -- amount of the length or more); a wider one is clamped first.
  function uc_shl(x, amount : std_logic_vector) return std_logic_vector is
  begin
    if amount'length <= 30 then
      return std_logic_vector(shift_left(unsigned(x), to_integer(unsigned(amount))));
    end if;
    return std_logic_vector(shift_left(unsigned(x), amount_below(amount, x'length)));
  end function;

  function uc_shr(x, amount : std_logic_vector; arith : boolean) return std_logic_vector is
    variable n : natural;
  begin
    if amount'length <= 30 then
      n := to_integer(unsigned(amount));
    else
      n := amount_below(amount, x'length);
    end if;
    if arith then
      return std_logic_vector(shift_right(signed(x), n));
    end if;
    return std_logic_vector(shift_right(unsigned(x), n));
  end function;

  -- Floating point.

  function fp_pack(neg : boolean; field : natural; frac : unsigned; we, wf : positive) return std_logic_vector is
    variable r : std_logic_vector(we + wf downto 0);
  begin
    if neg then
      r(we + wf) := '1';
    else
      r(we + wf) := '0';
    end if;
    r(we + wf - 1 downto wf) := std_logic_vector(to_unsigned(field, we));
    r(wf - 1 downto 0) := std_logic_vector(resize(frac, wf));
    return r;
  end function;

  function fp_nan(we, wf : positive) return std_logic_vector is
  begin
    return fp_pack(false, 2 ** we - 1, to_unsigned(1, wf), we, wf);
  end function;

  function fp_inf(neg : boolean; we, wf : positive) return std_logic_vector is
  begin
    return fp_pack(neg, 2 ** we - 1, to_unsigned(0, wf), we, wf);
  end function;

  function fp_zero(neg : boolean; we, wf : positive) return std_logic_vector is
  begin
    return fp_pack(neg, 0, to_unsigned(0, wf), we, wf);
  end function;

  -- An operand: its class, sign, and finite value sig * 2^exp.
  procedure fp_decode(x : std_logic_vector; we, wf : positive; subn : boolean;
                      cls : out natural; neg : out boolean; exp : out integer; sig : out unsigned) is
    alias xv : std_logic_vector(x'length - 1 downto 0) is x;
    constant bias : integer := 2 ** (we - 1) - 1;
    variable field : natural;
    variable frac : unsigned(wf - 1 downto 0);
  begin
    neg := xv(we + wf) = '1';
    field := to_integer(unsigned(xv(we + wf - 1 downto wf)));
    frac := unsigned(xv(wf - 1 downto 0));
    sig := resize(frac, sig'length);
    exp := 0;
    if field = 2 ** we - 1 then
      if frac = 0 then
        cls := CLS_INF;
      else
        cls := CLS_NAN;
      end if;
    elsif field = 0 then
      if frac = 0 or not subn then
        cls := CLS_ZERO;
      else
        cls := CLS_FINITE;
      end if;
      exp := 1 - bias - wf;
    else
      cls := CLS_FINITE;
      sig := resize('1' & frac, sig'length);
      exp := field - bias - wf;
    end if;
  end procedure;

  -- (-1)^neg * sig * 2^exp rounded once to nearest (ties to even, or away
  -- from zero), then zero below the smallest normal without subnormals, the
  -- exponent unbounded until then (on the subnormal grid with grid), and
  -- infinity beyond the largest finite.
  function fp_round(neg : boolean; sig : unsigned; exp : integer; we, wf : positive;
                    subn, grid, away : boolean) return std_logic_vector is
    alias sv : unsigned(sig'length - 1 downto 0) is sig;
    constant bias : integer := 2 ** (we - 1) - 1;
    constant emin : integer := 1 - bias;
    variable msb, last, top, shift : integer;
    variable q : unsigned(wf + 1 downto 0);
    variable round_bit, sticky : boolean;
  begin
    msb := exp + bit_length(sv) - 1;
    last := msb - wf;
    if (subn or grid) and last < emin - wf then
      last := emin - wf;
    end if;
    if last > exp then
      shift := last - exp;
      round_bit := shift - 1 < sv'length and sv(shift - 1) = '1';
      sticky := false;
      for k in 0 to sv'length - 1 loop
        if k < shift - 1 and sv(k) = '1' then
          sticky := true;
        end if;
      end loop;
      q := resize(shift_right(sv, shift), wf + 2);
      if round_bit and (sticky or away or q(0) = '1') then
        q := q + 1;
      end if;
      if bit_length(q) > wf + 1 then
        q := shift_right(q, 1);
        last := last + 1;
      end if;
    else
      q := shift_left(resize(sv, wf + 2), exp - last);
    end if;
    if q = 0 then
      return fp_zero(neg, we, wf);
    end if;
    top := last + bit_length(q) - 1;
    if top > bias then
      return fp_inf(neg, we, wf);
    end if;
    if top < emin then
      if not subn then
        return fp_zero(neg, we, wf);
      end if;
      return fp_pack(neg, 0, q, we, wf);
    end if;
    return fp_pack(neg, top + bias, q, we, wf);
  end function;

  -- The exact sum of two finite non-zero terms, rounded; w bits hold it
  -- once a term too far below the other is a sticky bit.
  function fp_sum(an : boolean; asig : unsigned; aexp : integer; bn : boolean; bsig : unsigned; bexp : integer;
                  w : positive; wer, wfr : positive; subn, grid, away : boolean) return std_logic_vector is
    variable msba, msbb, t, e0, ea, eb : integer;
    variable sa, sb : unsigned(w - 1 downto 0);
    variable na, nb : boolean;
    variable va, vb, s : signed(w downto 0);
  begin
    -- a: the term that reaches higher.
    if aexp + bit_length(asig) >= bexp + bit_length(bsig) then
      sa := resize(asig, w); ea := aexp; na := an;
      sb := resize(bsig, w); eb := bexp; nb := bn;
    else
      sa := resize(bsig, w); ea := bexp; na := bn;
      sb := resize(asig, w); eb := aexp; nb := an;
    end if;
    msba := ea + bit_length(sa) - 1;
    msbb := eb + bit_length(sb) - 1;
    -- A term below 2^t cannot move the sum across a rounding boundary of
    -- the result: it becomes one bit at 2^(t - 1).
    t := ea;
    if msba - wfr - 1 < t then
      t := msba - wfr - 1;
    end if;
    t := t - 2;
    if msbb < t then
      sb := to_unsigned(1, w);
      eb := t - 1;
    end if;
    e0 := ea;
    if eb < e0 then
      e0 := eb;
    end if;
    va := signed('0' & shift_left(sa, ea - e0));
    vb := signed('0' & shift_left(sb, eb - e0));
    if na then
      va := -va;
    end if;
    if nb then
      vb := -vb;
    end if;
    s := va + vb;
    if s = 0 then
      return fp_zero(false, wer, wfr);
    end if;
    return fp_round(s < 0, unsigned(abs(s)), e0, wer, wfr, subn, grid, away);
  end function;

  -- The sum of two decoded terms: special values, zeros, the sum proper.
  function fp_combine(acls : natural; an : boolean; asig : unsigned; aexp : integer;
                      bcls : natural; bn : boolean; bsig : unsigned; bexp : integer;
                      w : positive; wer, wfr : positive; subn, grid, away : boolean) return std_logic_vector is
  begin
    if acls = CLS_NAN or bcls = CLS_NAN then
      return fp_nan(wer, wfr);
    end if;
    if acls = CLS_INF or bcls = CLS_INF then
      if acls = bcls and an /= bn then
        return fp_nan(wer, wfr);
      end if;
      if acls = CLS_INF then
        return fp_inf(an, wer, wfr);
      end if;
      return fp_inf(bn, wer, wfr);
    end if;
    if acls = CLS_ZERO and bcls = CLS_ZERO then
      return fp_zero(an and bn, wer, wfr);
    end if;
    if acls = CLS_ZERO then
      return fp_round(bn, bsig, bexp, wer, wfr, subn, grid, away);
    end if;
    if bcls = CLS_ZERO then
      return fp_round(an, asig, aexp, wer, wfr, subn, grid, away);
    end if;
    return fp_sum(an, asig, aexp, bn, bsig, bexp, w, wer, wfr, subn, grid, away);
  end function;

  function fp_add(a, b : std_logic_vector; wea, wfa, web, wfb, wer, wfr : positive;
                  subn, grid, away, negate : boolean) return std_logic_vector is
    variable acls, bcls : natural;
    variable an, bn : boolean;
    variable aexp, bexp : integer;
    variable asig : unsigned(wfa downto 0);
    variable bsig : unsigned(wfb downto 0);
  begin
    fp_decode(a, wea, wfa, subn, acls, an, aexp, asig);
    fp_decode(b, web, wfb, subn, bcls, bn, bexp, bsig);
    return fp_combine(acls, an, asig, aexp, bcls, bn /= negate, bsig, bexp,
                      wfa + wfb + wfr + 10, wer, wfr, subn, grid, away);
  end function;

  -- The exact product of two operands.
  procedure fp_product(a, b : std_logic_vector; wea, wfa, web, wfb : positive; subn : boolean;
                       pcls : out natural; pn : out boolean; psig : out unsigned; pexp : out integer) is
    variable acls, bcls : natural;
    variable an, bn : boolean;
    variable aexp, bexp : integer;
    variable asig : unsigned(wfa downto 0);
    variable bsig : unsigned(wfb downto 0);
  begin
    fp_decode(a, wea, wfa, subn, acls, an, aexp, asig);
    fp_decode(b, web, wfb, subn, bcls, bn, bexp, bsig);
    pn := an /= bn;
    psig := resize(asig * bsig, psig'length);
    pexp := aexp + bexp;
    if acls = CLS_NAN or bcls = CLS_NAN or (acls = CLS_INF and bcls = CLS_ZERO) or
       (acls = CLS_ZERO and bcls = CLS_INF) then
      pcls := CLS_NAN;
    elsif acls = CLS_INF or bcls = CLS_INF then
      pcls := CLS_INF;
    elsif acls = CLS_ZERO or bcls = CLS_ZERO then
      pcls := CLS_ZERO;
    else
      pcls := CLS_FINITE;
    end if;
  end procedure;

  function fp_mul(a, b : std_logic_vector; wea, wfa, web, wfb, wer, wfr : positive;
                  subn, grid, away : boolean) return std_logic_vector is
    variable pcls : natural;
    variable pn : boolean;
    variable pexp : integer;
    variable psig : unsigned(wfa + wfb + 1 downto 0);
  begin
    fp_product(a, b, wea, wfa, web, wfb, subn, pcls, pn, psig, pexp);
    case pcls is
      when CLS_NAN => return fp_nan(wer, wfr);
      when CLS_INF => return fp_inf(pn, wer, wfr);
      when CLS_ZERO => return fp_zero(pn, wer, wfr);
      when others => return fp_round(pn, psig, pexp, wer, wfr, subn, grid, away);
    end case;
  end function;

  function fp_fma(a, b, c : std_logic_vector; wea, wfa, web, wfb, wec, wfc, wer, wfr : positive;
                  subn, grid, away, negate : boolean) return std_logic_vector is
    variable pcls, ccls : natural;
    variable pn, cn : boolean;
    variable pexp, cexp : integer;
    variable psig : unsigned(wfa + wfb + 1 downto 0);
    variable csig : unsigned(wfc downto 0);
  begin
    fp_product(a, b, wea, wfa, web, wfb, subn, pcls, pn, psig, pexp);
    fp_decode(c, wec, wfc, subn, ccls, cn, cexp, csig);
    return fp_combine(pcls, pn, psig, pexp, ccls, cn /= negate, csig, cexp,
                      wfa + wfb + wfc + wfr + 12, wer, wfr, subn, grid, away);
  end function;
end package body;
)VHDL";
}

}  // namespace unitcore
