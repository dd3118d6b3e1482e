-- The components that the design files of vexpr ("vgen.vhd") instantiate:
-- the fixed-point multiplier and shifters, the floating-point operators and
-- the type conversions, each with the generics and ports the design file
-- declares and the latency its graph gives the operation (the latency of
-- the operation less the result register of its node). Analyse this file
-- into the work library before the design file:
--
--   ghdl -a -fsynopsys vexpr_components.vhd vgen.vhd
--
-- (-fsynopsys for the design file, which uses the std_logic_signed and
-- std_logic_arith packages; this file needs only numeric_std.)
--
-- Numbers. char, short and long are 8, 16 and 32-bit two's-complement words;
-- an unsigned one is the same word read without a sign. A float port
-- carries an IEEE single-precision word. Inside the datapath a float is
-- held in a 42-bit word with two flags:
--   bit 42       the sign
--   bits 41..33  the exponent, biased by 255 (1 to 510 in use)
--   bits 32..1   the fraction: the significand is 1.fraction, 33 bits
--   sat          the value overflowed the format: an infinity of that sign
--   zip          the value is zero, of that sign; the word's other bits are 0
-- An operation rounds its exact result to the nearest value of the format,
-- ties to even; a result beyond the largest magnitude is sat, one below the
-- smallest normal magnitude is zero. Every single-precision value and every
-- 32-bit integer is a value of the format, so a float expression is
-- evaluated in a format wider than its ports and rounded to single
-- precision where it leaves the datapath.

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

package vexpr_float is
  constant kBias : integer := 255;
  constant kMinExp : integer := -254;
  constant kMaxExp : integer := 255;

  -- A float of the datapath: (-1)**sign * mant * 2**(exp - 32), mant with
  -- its leading one in bit 32 unless the value is sat or zip.
  type xfloat is record
    sign : std_logic;
    exp : integer;
    mant : unsigned(32 downto 0);
    sat, zip : boolean;
  end record;

  function unpack(word : std_logic_vector(42 downto 1); sat, zip : std_logic) return xfloat;
  -- The word in bits 42..1, sat in bit 43 and zip in bit 44, as the design
  -- file's signals of a float hold them.
  function pack(x : xfloat) return std_logic_vector;
  -- (-1)**sign * m * 2**e, rounded to the format.
  function round(sign : std_logic; m : unsigned; e : integer) return xfloat;
  function mul(a, b : xfloat) return xfloat;
  -- a + b, or a - b when subtract is '1'.
  function add(a, b : xfloat; subtract : std_logic) return xfloat;
  -- a * 2**n, n the integer part of b (negated when down is true).
  function scale(a, b : xfloat; down : boolean) return xfloat;
  function from_single(word : std_logic_vector(32 downto 1)) return xfloat;
  -- Rounded to single precision, ties to even, subnormals included; sat is
  -- an infinity.
  function to_single(x : xfloat) return std_logic_vector;
  function from_integer(word : std_logic_vector; unsigned_word : std_logic) return xfloat;
  -- The low `width` bits of x truncated toward zero: the value itself for
  -- every x the target type holds; sat gives 0.
  function to_integer_bits(x : xfloat; width : positive) return std_logic_vector;
  -- A word widened to `width` bits, by its sign or by zeros.
  function extend(word : std_logic_vector; width : positive; unsigned_word : std_logic) return std_logic_vector;
end package;

package body vexpr_float is
  function special(sign : std_logic; sat : boolean) return xfloat is
  begin
    return (sign => sign, exp => 0, mant => (others => '0'), sat => sat, zip => not sat);
  end function;

  function unpack(word : std_logic_vector(42 downto 1); sat, zip : std_logic) return xfloat is
  begin
    return (sign => word(42), exp => to_integer(unsigned(word(41 downto 33))) - kBias,
            mant => unsigned('1' & word(32 downto 1)), sat => sat = '1', zip => zip = '1' and sat /= '1');
  end function;

  function pack(x : xfloat) return std_logic_vector is
    variable word : std_logic_vector(44 downto 1) := (others => '0');
  begin
    word(42) := x.sign;
    if x.sat then
      word(43) := '1';
    elsif x.zip then
      word(44) := '1';
    else
      word(41 downto 33) := std_logic_vector(to_unsigned(x.exp + kBias, 9));
      word(32 downto 1) := std_logic_vector(x.mant(31 downto 0));
    end if;
    return word;
  end function;

  function round(sign : std_logic; m : unsigned; e : integer) return xfloat is
    constant v : unsigned(m'length - 1 downto 0) := m;
    variable top : integer := -1;
    variable mant : unsigned(32 downto 0);
    variable exp : integer;
    variable guard, sticky : std_logic := '0';
  begin
    for i in v'range loop
      if v(i) = '1' then
        top := i;
        exit;
      end if;
    end loop;
    if top < 0 then
      return special(sign, false);
    end if;
    exp := top + e;
    if top <= 32 then
      mant := shift_left(resize(v, 33), 32 - top);
    else
      mant := v(top downto top - 32);
      guard := v(top - 33);
      for i in 0 to top - 34 loop
        sticky := sticky or v(i);
      end loop;
      if guard = '1' and (sticky = '1' or mant(0) = '1') then
        mant := mant + 1;
        if mant = 0 then
          mant(32) := '1';
          exp := exp + 1;
        end if;
      end if;
    end if;
    if exp > kMaxExp then
      return special(sign, true);
    elsif exp < kMinExp then
      return special(sign, false);
    end if;
    return (sign => sign, exp => exp, mant => mant, sat => false, zip => false);
  end function;

  function mul(a, b : xfloat) return xfloat is
    constant sign : std_logic := a.sign xor b.sign;
  begin
    if a.sat or b.sat then
      return special(sign, true);
    elsif a.zip or b.zip then
      return special(sign, false);
    end if;
    return round(sign, a.mant * b.mant, a.exp + b.exp - 64);
  end function;

  function add(a, b : xfloat; subtract : std_logic) return xfloat is
    variable y : xfloat := b;
    variable big, small : xfloat;
    variable wideBig, wideSmall, sum : unsigned(73 downto 0);
    variable sign : std_logic;
  begin
    y.sign := b.sign xor subtract;
    if a.sat then
      return a;
    elsif y.sat then
      return y;
    elsif a.zip and y.zip then
      return special(a.sign and y.sign, false);
    elsif a.zip then
      return y;
    elsif y.zip then
      return a;
    end if;
    if a.exp >= y.exp then
      big := a;
      small := y;
    else
      big := y;
      small := a;
    end if;
    -- So far below the larger one's last bit that the sum rounds to it.
    if big.exp - small.exp > 40 then
      return big;
    end if;
    wideBig := shift_left(resize(big.mant, 74), big.exp - small.exp);
    wideSmall := resize(small.mant, 74);
    if big.sign = small.sign then
      sum := wideBig + wideSmall;
      sign := big.sign;
    elsif wideBig >= wideSmall then
      sum := wideBig - wideSmall;
      sign := big.sign;
    else
      sum := wideSmall - wideBig;
      sign := small.sign;
    end if;
    if sum = 0 then
      return special('0', false);
    end if;
    return round(sign, sum, small.exp - 32);
  end function;

  function scale(a, b : xfloat; down : boolean) return xfloat is
    -- Beyond the span of every exponent.
    constant kFar : integer := 2000;
    variable n : integer;
  begin
    if a.sat or a.zip then
      return a;
    end if;
    if b.sat or b.exp > 11 then
      n := kFar;
    elsif b.zip or b.exp < 0 then
      n := 0;
    else
      n := to_integer(shift_right(b.mant, 32 - b.exp));
    end if;
    if (b.sign = '1') = not down then
      n := -n;
    end if;
    return round(a.sign, a.mant, a.exp - 32 + n);
  end function;

  function from_single(word : std_logic_vector(32 downto 1)) return xfloat is
    constant e8 : integer := to_integer(unsigned(word(31 downto 24)));
  begin
    if e8 = 255 then
      return special(word(32), true);
    elsif e8 = 0 then
      return round(word(32), unsigned(word(23 downto 1)), -149);
    end if;
    return round(word(32), unsigned('1' & word(23 downto 1)), e8 - 150);
  end function;

  function to_single(x : xfloat) return std_logic_vector is
    variable word : std_logic_vector(32 downto 1) := (others => '0');
    variable f : unsigned(23 downto 0);
    variable exp, shift : integer;
    variable guard, sticky : std_logic := '0';
  begin
    word(32) := x.sign;
    if x.zip then
      return word;
    end if;
    exp := x.exp;
    if x.sat or exp > 127 then
      word(31 downto 24) := (others => '1');
      return word;
    end if;
    if exp >= -126 then
      f := x.mant(32 downto 9);
      guard := x.mant(8);
      for i in 0 to 7 loop
        sticky := sticky or x.mant(i);
      end loop;
    else
      -- A subnormal: the value in units of 2**-149 is mant * 2**(exp + 117).
      shift := -117 - exp;
      if shift > 33 then
        return word;
      end if;
      f := resize(shift_right(x.mant, shift), 24);
      guard := x.mant(shift - 1);
      for i in 0 to shift - 2 loop
        sticky := sticky or x.mant(i);
      end loop;
      exp := -127;
    end if;
    if guard = '1' and (sticky = '1' or f(0) = '1') then
      f := f + 1;
      if f = 0 then
        f(23) := '1';
        exp := exp + 1;
      end if;
    end if;
    if exp > 127 then
      word(31 downto 24) := (others => '1');
    elsif exp = -127 then
      -- A subnormal that rounds up to 2**-126 carries into the exponent.
      word(31 downto 1) := std_logic_vector(resize(f, 31));
    else
      word(31 downto 24) := std_logic_vector(to_unsigned(exp + 127, 8));
      word(23 downto 1) := std_logic_vector(f(22 downto 0));
    end if;
    return word;
  end function;

  function from_integer(word : std_logic_vector; unsigned_word : std_logic) return xfloat is
    constant wide : signed(word'length downto 0) := signed(extend(word, word'length + 1, unsigned_word));
  begin
    if wide < 0 then
      return round('1', unsigned(-wide), 0);
    end if;
    return round('0', unsigned(wide), 0);
  end function;

  function to_integer_bits(x : xfloat; width : positive) return std_logic_vector is
    constant k : integer := x.exp - 32;
    variable t : unsigned(width + 32 downto 0) := (others => '0');
    variable m : unsigned(width - 1 downto 0);
  begin
    if x.sat or x.zip or k >= width or k < -32 then
      return std_logic_vector(to_unsigned(0, width));
    elsif k >= 0 then
      t := shift_left(resize(x.mant, width + 33), k);
    else
      t := resize(shift_right(x.mant, -k), width + 33);
    end if;
    m := t(width - 1 downto 0);
    if x.sign = '1' then
      m := (not m) + 1;
    end if;
    return std_logic_vector(m);
  end function;

  function extend(word : std_logic_vector; width : positive; unsigned_word : std_logic) return std_logic_vector is
  begin
    if unsigned_word = '1' then
      return std_logic_vector(resize(unsigned(word), width));
    end if;
    return std_logic_vector(resize(signed(word), width));
  end function;
end package body;

-- `depth` registers on the clock: the latency of a component.
library ieee;
use ieee.std_logic_1164.all;

entity vexpr_pipe is
  generic (depth : positive; width : positive);
  port (sysclk : in std_logic;
        d : in std_logic_vector(width downto 1);
        q : out std_logic_vector(width downto 1));
end vexpr_pipe;

architecture rtl of vexpr_pipe is
  type stages is array (1 to depth) of std_logic_vector(width downto 1);
  signal stage : stages;
begin
  process (sysclk)
  begin
    if rising_edge(sysclk) then
      stage(1) <= d;
      for k in 2 to depth loop
        stage(k) <= stage(k - 1);
      end loop;
    end if;
  end process;
  q <= stage(depth);
end rtl;

-- ------------------------------------------------------------ fixed point

-- The low `width` bits of the product, two clocks later: the same for signed
-- and unsigned operands, so the signedness generics change nothing.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity mulfx is
  generic (unsignedleft : integer := 1; unsignedright : integer := 1; width : positive := 8);
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(width downto 1);
        bb : in std_logic_vector(width downto 1);
        cc : out std_logic_vector(width downto 1));
end mulfx;

architecture rtl of mulfx is
  signal product : std_logic_vector(width downto 1);
begin
  product <= std_logic_vector(resize(unsigned(aa) * unsigned(bb), width));
  pipe : entity work.vexpr_pipe generic map (depth => 2, width => width) port map (sysclk, product, cc);
end rtl;

-- aa shifted left by bb (read unsigned) places; 0 from `width` places on.
-- Combinational: the node's register is the operation's one cycle.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity shlfx is
  generic (width : positive := 8);
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(width downto 1);
        bb : in std_logic_vector(width downto 1);
        cc : out std_logic_vector(width downto 1));
end shlfx;

architecture rtl of shlfx is
begin
  process (aa, bb)
  begin
    if unsigned(bb) < width then
      cc <= std_logic_vector(shift_left(unsigned(aa), to_integer(unsigned(bb))));
    else
      cc <= (others => '0');
    end if;
  end process;
end rtl;

-- aa shifted right by bb (read unsigned) places, filled with zeros for an
-- unsigned aa and with its sign otherwise. Combinational.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity shrfx is
  generic (unsigned : integer := 0; width : positive := 8);
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(width downto 1);
        bb : in std_logic_vector(width downto 1);
        cc : out std_logic_vector(width downto 1));
end shrfx;

architecture rtl of shrfx is
  -- The generic hides the type's name.
  subtype word is ieee.numeric_std.unsigned(width downto 1);
begin
  process (aa, bb)
    variable places : natural;
  begin
    places := width;
    if word(bb) < width then
      places := to_integer(word(bb));
    end if;
    if unsigned = 1 then
      cc <= std_logic_vector(shift_right(word(aa), places));
    else
      cc <= std_logic_vector(shift_right(signed(aa), places));
    end if;
  end process;
end rtl;

-- ---------------------------------------------------------- floating point

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

-- The product, two clocks later.
entity mulfp is
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end mulfp;

architecture rtl of mulfp is
  signal result, delayed : std_logic_vector(44 downto 1);
begin
  result <= pack(mul(unpack(aa, aasat, aazip), unpack(bb, bbsat, bbzip)));
  pipe : entity work.vexpr_pipe generic map (depth => 2, width => 44) port map (sysclk, result, delayed);
  cc <= delayed(42 downto 1);
  ccsat <= delayed(43);
  cczip <= delayed(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

-- aa + bb (addsub '0') or aa - bb (addsub '1'), three clocks later.
entity alufp is
  port (sysclk : in std_logic; reset : in std_logic; addsub : in std_logic;
        aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end alufp;

architecture rtl of alufp is
  signal result, delayed : std_logic_vector(44 downto 1);
begin
  result <= pack(add(unpack(aa, aasat, aazip), unpack(bb, bbsat, bbzip), addsub));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 44) port map (sysclk, result, delayed);
  cc <= delayed(42 downto 1);
  ccsat <= delayed(43);
  cczip <= delayed(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

-- aa * 2**n, n the integer part of bb, three clocks later.
entity shlfp is
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end shlfp;

architecture rtl of shlfp is
  signal result, delayed : std_logic_vector(44 downto 1);
begin
  result <= pack(scale(unpack(aa, aasat, aazip), unpack(bb, bbsat, bbzip), false));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 44) port map (sysclk, result, delayed);
  cc <= delayed(42 downto 1);
  ccsat <= delayed(43);
  cczip <= delayed(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

-- aa * 2**-n, n the integer part of bb, three clocks later.
entity shrfp is
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end shrfp;

architecture rtl of shrfp is
  signal result, delayed : std_logic_vector(44 downto 1);
begin
  result <= pack(scale(unpack(aa, aasat, aazip), unpack(bb, bbsat, bbzip), true));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 44) port map (sysclk, result, delayed);
  cc <= delayed(42 downto 1);
  ccsat <= delayed(43);
  cczip <= delayed(44);
end rtl;

-- The bitwise operations on floats combine the words and the flags bit by
-- bit, as they stand. Combinational.
library ieee;
use ieee.std_logic_1164.all;

entity andfp is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end andfp;

architecture rtl of andfp is
begin
  cc <= aa and bb;
  ccsat <= aasat and bbsat;
  cczip <= aazip and bbzip;
end rtl;

library ieee;
use ieee.std_logic_1164.all;

entity xorfp is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end xorfp;

architecture rtl of xorfp is
begin
  cc <= aa xor bb;
  ccsat <= aasat xor bbsat;
  cczip <= aazip xor bbzip;
end rtl;

library ieee;
use ieee.std_logic_1164.all;

entity orfp is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        bb : in std_logic_vector(42 downto 1); bbsat, bbzip : in std_logic;
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end orfp;

architecture rtl of orfp is
begin
  cc <= aa or bb;
  ccsat <= aasat or bbsat;
  cczip <= aazip or bbzip;
end rtl;

-- ------------------------------------------------------------ conversions
-- castXtoY converts from X to Y: c char, s short, l long, f a float port
-- (single precision), x a float of the datapath. Widening conversions
-- extend by the unsigned generic; narrowing ones keep the low bits; a
-- conversion to a float port rounds, three clocks later; the others are
-- combinational.

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castctos is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(8 downto 1); cc : out std_logic_vector(16 downto 1));
end castctos;

architecture rtl of castctos is
begin
  cc <= extend(aa, 16, unsigned);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castctol is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(8 downto 1); cc : out std_logic_vector(32 downto 1));
end castctol;

architecture rtl of castctol is
begin
  cc <= extend(aa, 32, unsigned);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity caststol is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(16 downto 1); cc : out std_logic_vector(32 downto 1));
end caststol;

architecture rtl of caststol is
begin
  cc <= extend(aa, 32, unsigned);
end rtl;

library ieee;
use ieee.std_logic_1164.all;

entity caststoc is
  port (aa : in std_logic_vector(16 downto 1); cc : out std_logic_vector(8 downto 1));
end caststoc;

architecture rtl of caststoc is
begin
  cc <= aa(8 downto 1);
end rtl;

library ieee;
use ieee.std_logic_1164.all;

entity castltoc is
  port (aa : in std_logic_vector(32 downto 1); cc : out std_logic_vector(8 downto 1));
end castltoc;

architecture rtl of castltoc is
begin
  cc <= aa(8 downto 1);
end rtl;

library ieee;
use ieee.std_logic_1164.all;

entity castltos is
  port (aa : in std_logic_vector(32 downto 1); cc : out std_logic_vector(16 downto 1));
end castltos;

architecture rtl of castltos is
begin
  cc <= aa(16 downto 1);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castctox is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(8 downto 1);
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end castctox;

architecture rtl of castctox is
  signal result : std_logic_vector(44 downto 1);
begin
  result <= pack(from_integer(aa, unsigned));
  cc <= result(42 downto 1);
  ccsat <= result(43);
  cczip <= result(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity caststox is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(16 downto 1);
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end caststox;

architecture rtl of caststox is
  signal result : std_logic_vector(44 downto 1);
begin
  result <= pack(from_integer(aa, unsigned));
  cc <= result(42 downto 1);
  ccsat <= result(43);
  cczip <= result(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castltox is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(32 downto 1);
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end castltox;

architecture rtl of castltox is
  signal result : std_logic_vector(44 downto 1);
begin
  result <= pack(from_integer(aa, unsigned));
  cc <= result(42 downto 1);
  ccsat <= result(43);
  cczip <= result(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castftox is
  port (aa : in std_logic_vector(32 downto 1);
        cc : out std_logic_vector(42 downto 1); ccsat, cczip : out std_logic);
end castftox;

architecture rtl of castftox is
  signal result : std_logic_vector(44 downto 1);
begin
  result <= pack(from_single(aa));
  cc <= result(42 downto 1);
  ccsat <= result(43);
  cczip <= result(44);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castxtoc is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        cc : out std_logic_vector(8 downto 1));
end castxtoc;

architecture rtl of castxtoc is
begin
  cc <= to_integer_bits(unpack(aa, aasat, aazip), 8);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castxtos is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        cc : out std_logic_vector(16 downto 1));
end castxtos;

architecture rtl of castxtos is
begin
  cc <= to_integer_bits(unpack(aa, aasat, aazip), 16);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castxtol is
  port (aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        cc : out std_logic_vector(32 downto 1));
end castxtol;

architecture rtl of castxtol is
begin
  cc <= to_integer_bits(unpack(aa, aasat, aazip), 32);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castxtof is
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(42 downto 1); aasat, aazip : in std_logic;
        cc : out std_logic_vector(32 downto 1));
end castxtof;

architecture rtl of castxtof is
  signal result : std_logic_vector(32 downto 1);
begin
  result <= to_single(unpack(aa, aasat, aazip));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 32) port map (sysclk, result, cc);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castctof is
  generic (unsigned : std_logic := '0');
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(8 downto 1); cc : out std_logic_vector(32 downto 1));
end castctof;

architecture rtl of castctof is
  signal result : std_logic_vector(32 downto 1);
begin
  result <= to_single(from_integer(aa, unsigned));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 32) port map (sysclk, result, cc);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity caststof is
  generic (unsigned : std_logic := '0');
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(16 downto 1); cc : out std_logic_vector(32 downto 1));
end caststof;

architecture rtl of caststof is
  signal result : std_logic_vector(32 downto 1);
begin
  result <= to_single(from_integer(aa, unsigned));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 32) port map (sysclk, result, cc);
end rtl;

library ieee;
use ieee.std_logic_1164.all;
use work.vexpr_float.all;

entity castltof is
  generic (unsigned : std_logic := '0');
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(32 downto 1); cc : out std_logic_vector(32 downto 1));
end castltof;

architecture rtl of castltof is
  signal result : std_logic_vector(32 downto 1);
begin
  result <= to_single(from_integer(aa, unsigned));
  pipe : entity work.vexpr_pipe generic map (depth => 3, width => 32) port map (sysclk, result, cc);
end rtl;
