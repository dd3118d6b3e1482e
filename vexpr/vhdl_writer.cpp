/*
 * Turns a balanced graph into one VHDL design, entity vgen with architecture gen, and returns a
 * size figure summed on the way. VhdlWriter walks the same node list once or more for each
 * section: ports, signals, component declarations, the clocked process, component instances and
 * the assignments outside the process. The sections depend on each other through signal names
 * built from the node name: `ff` for a register, `node` for an unregistered value, `del...ff` for
 * a delay line. A node's kind, type and delay decide which of these exist, so a change to one
 * section usually needs the same change where the signal is declared, driven or read.
 */
#include "vexpr/vhdl_writer.h"

#include <cinttypes>
#include <set>
#include <string>

#include "vexpr/error.h"

namespace vexpr {

namespace {

// Bits of an XFloat value without its two flags. The port texts below spell out the same 42, so
// they have to change together with it.
constexpr int32_t kFloatWidth = 42;

constexpr const char* kClockAndReset =
    "\n        sysclk : IN STD_LOGIC;\n        reset : IN STD_LOGIC;";
constexpr const char* kFloatOperands =
    "\n        aa : IN STD_LOGIC_VECTOR (42 DOWNTO 1);\n        aasat, aazip : IN STD_LOGIC;"
    "\n        bb : IN STD_LOGIC_VECTOR (42 DOWNTO 1);\n        bbsat, bbzip : IN STD_LOGIC;";
constexpr const char* kFloatResult =
    "\n\n        cc : OUT STD_LOGIC_VECTOR (42 DOWNTO 1);\n        ccsat, cczip : OUT STD_LOGIC\n";
constexpr const char* kFixedOperands =
    "\n        aa : IN STD_LOGIC_VECTOR (width DOWNTO 1);\n        bb : IN STD_LOGIC_VECTOR (width "
    "DOWNTO 1);";
constexpr const char* kFixedResult = "\n\n        cc : OUT STD_LOGIC_VECTOR (width DOWNTO 1)\n";
constexpr const char* kClosing = "       );\n  end component;\n";
// Opens the port map of a clocked instance and ends in a comma, so at least one more association
// has to follow.
constexpr const char* kClockMap = "PORT MAP (sysclk=>sysclk,reset=>'0',";
constexpr const char* kNextAssociation = "\n            ";

// True for the internal XFloat type only; a plain float port is a 32-bit vector and carries no
// flags.
bool isFloat(const GraphNode& node) { return node.type == "XFloat"; }

// Registers, delay lines and signals carry the float flags in bits 43 and 44.
int32_t signalWidth(const GraphNode& node) {
  // An XFloat gives 42 + 2 = 44 bits, a long stays at 32.
  const int32_t width = typeWidth(node);
  return width == kFloatWidth ? width + 2 : width;
}

// A variable assigned from an expression is a plain signal; all else is read
// from its register.
const char* suffixOf(const GraphNode& source) { return source.kind == 'N' ? "node" : "ff"; }

// Width for one letter of a cast code. The codes read like "stol": source letter at index 0,
// target letter at index 3.
int32_t letterWidth(char letter) {
  switch (letter) {
    case 'c':
      return 8;
    case 's':
      return 16;
    case 'x':
      return kFloatWidth;
    default:
      return 32;  // l and f
  }
}

// Casts that extend a value and so need to know whether it is unsigned.
bool isWidening(const std::string& code) {
  // "stol" and "ltox" extend, "stoc" and "ftox" do not. castComponent and writeInstanceHeader both
  // ask this function, which keeps the declared generic and the generic map in step.
  const char from = code[0];
  const char to = code[3];
  return from == 'c' || (from == 's' && to != 'c') || (from == 'l' && (to == 'f' || to == 'x'));
}

// Meant for a single write() per object: size_ and declared_ are never reset, so a second run
// would omit the component declarations and add to the old size. It keeps a reference to the
// graph's nodes, so the graph must outlive it, and it leaves the file open.
class VhdlWriter {
 public:
  VhdlWriter(const Graph& graph, std::FILE* file) : nodes_(graph.nodes()), f_(file) {}

  // The order follows VHDL: types, signals and components come before BEGIN, the process and
  // concurrent statements after it. The size is complete once writeComponents has run; the later
  // steps only print.
  int32_t write() {
    std::fputs("\nLIBRARY ieee;\nLIBRARY work;\nUSE ieee.std_logic_1164.all;\n", f_);
    std::fputs("USE ieee.std_logic_signed.all;\nUSE ieee.std_logic_arith.all;\n\n", f_);
    writeEntity();
    writeDeclarations();
    writeComponents();
    std::fputs("\nBEGIN\n\n", f_);
    writeProcess();
    writeInstances();
    writeVariables();
    writeOutputs();
    std::fputs("\nEND gen;\n\n", f_);
    return size_;
  }

 private:
  void writeEntity() {
    std::fputs("ENTITY vgen IS\nPORT (\n      sysclk : IN STD_LOGIC;\n", f_);
    for (const GraphNode& node : nodes_) {
      // A node without a source gets its value from outside, hence an input port.
      if (!node.source1) {
        std::fprintf(f_, "      %s : IN STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1);\n",
                     node.name.c_str(), typeWidth(node));
      }
    }
    std::fputs("\n", f_);
    // A variable that is neither assigned nor read stays an input only: an
    // output port of the same name would clash with it.
    bool first = true;
    for (const GraphNode& node : nodes_) {
      // Ports are chosen by having a source and no sinks, while writeOutputs goes by kind 'O'.
      // Both must pick the same nodes, or a port is left undriven or a name assigned that was
      // never declared.
      if (!node.sinks.empty() || !node.source1) continue;
      // The separator goes before each output except the first, so the last one has no semicolon,
      // as a VHDL port list requires.
      if (!first) std::fputs(";\n", f_);
      first = false;
      std::fprintf(f_, "      %s : OUT STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1)", node.name.c_str(),
                   typeWidth(node));
    }
    std::fputs("\n     );\nEND vgen;\n\nARCHITECTURE gen OF vgen IS\n\n", f_);
  }

  // Array types are printed before the delay signals that use them. A delay of 3 on a 32-bit c
  // gives `type ctype IS ARRAY(3 DOWNTO 1)` and `signal delcff : ctype`. Delay lines are not added
  // to the size.
  void writeDeclarations() {
    for (const GraphNode& node : nodes_) {
      if (node.delay > 0) {
        std::fprintf(f_,
                     "  type %stype IS ARRAY(%" PRId32 " DOWNTO 1) OF STD_LOGIC_VECTOR (%" PRId32
                     " DOWNTO 1);\n",
                     node.name.c_str(), node.delay, signalWidth(node));
      }
    }
    std::fputs("\n", f_);
    for (const GraphNode& node : nodes_) {
      if (node.delay > 0)
        std::fprintf(f_, "  signal del%sff : %stype;\n", node.name.c_str(), node.name.c_str());
    }
    std::fputs("\n", f_);
    for (const GraphNode& node : nodes_) {
      const int32_t w = signalWidth(node);
      // An 'N' node has only the unregistered signal and an 'O' node neither, being a port. Other
      // kinds get a register, whose bits count towards the size: 32 for a long, 44 for an XFloat.
      if (node.kind == 'N') {
        std::fprintf(f_, "  signal %snode : STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1);\n",
                     node.name.c_str(), w);
      } else if (node.kind != 'O') {
        std::fprintf(f_, "  signal %sff : STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1);\n",
                     node.name.c_str(), w);
        size_ += w;
      }
      // The component drives the `node` signal and the process copies it into the register, so
      // such an operation needs both.
      if (isComponentOp(node)) {
        std::fprintf(f_, "  signal %snode : STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1);\n",
                     node.name.c_str(), w);
      }
    }
  }

  // Declares `name` with `text` unless it was declared before; true when
  // this was the first need.
  bool declare(const std::string& name, const std::string& text) {
    // insert() reports whether the name was new, so a second multiplier finds "mulfx" in the set
    // and prints nothing.
    if (!declared_.insert(name).second) return false;
    std::fputs(text.c_str(), f_);
    return true;
  }

  static std::string fixedShifter(const char* name, const char* generics) {
    return std::string("\n  component ") + name + "\n  GENERIC (" + generics + ");\n  PORT (" +
           kClockAndReset + kFixedOperands + kFixedResult + kClosing;
  }

  // `clocked` must agree with writeInstanceHeader: andfp, xorfp and orfp are instantiated without
  // sysclk and reset, so they are declared without them too.
  static std::string floatComponent(const char* name, bool clocked) {
    return std::string("\n  component ") + name + "\n  PORT (" + (clocked ? kClockAndReset : "") +
           kFloatOperands + kFloatResult + kClosing;
  }

  // Builds the declaration from the two letters of the code. For "ltox" that gives the unsigned
  // generic, a 32-bit aa, a 42-bit cc and the flags ccsat and cczip, with no clock.
  static std::string castComponent(const std::string& code) {
    const char from = code[0];
    const char to = code[3];
    std::string text = "\n  component cast" + code;
    if (isWidening(code)) text += "\n  GENERIC (unsigned : STD_LOGIC := '0');";
    text += "\n  PORT (";
    // Only casts to float are clocked; writeInstanceHeader makes the same test on the target
    // letter.
    if (to == 'f') text += kClockAndReset;
    text +=
        formatText("\n        aa : IN STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1);", letterWidth(from));
    if (from == 'x') text += "\n        aasat,aazip : IN STD_LOGIC;";
    text +=
        formatText("\n\n        cc : OUT STD_LOGIC_VECTOR (%" PRId32 " DOWNTO 1)", letterWidth(to));
    // The semicolon is put in front of the flags because cc is otherwise the last port and must
    // not end in one.
    if (to == 'x') text += ";\n        ccsat,cczip : OUT STD_LOGIC";
    return text + "\n       );\n  end component;\n";
  }

  // Declares each needed component once but adds its size for every node that uses it. Fixed-point
  // sums and logic need no component, since writeProcess prints them as VHDL operators, and a
  // fixed-point multiplier adds nothing to the size.
  void writeComponents() {
    for (const GraphNode& node : nodes_) {
      const bool fp = isFloat(node);
      switch (node.kind) {
        case '*':
          if (fp) {
            declare("mulfp", floatComponent("mulfp", true));
            size_ += 42;
          } else {
            declare("mulfx",
                    std::string("\n  component mulfx\n  GENERIC (unsignedleft : integer := 1;\n"
                                "           unsignedright : integer := 1;") +
                        "\n           width : positive := 8\n           );" + "\n  PORT (" +
                        kClockAndReset + kFixedOperands + kFixedResult + kClosing);
          }
          break;
        case '+':
        case '-':
          if (fp) {
            declare("alufp", std::string("\n  component alufp\n  PORT (") + kClockAndReset +
                                 "\n        addsub : IN STD_LOGIC;" + kFloatOperands +
                                 kFloatResult + kClosing);
            size_ += 233;
          }
          break;
        case '<':
        case '>': {
          const bool left = node.kind == '<';
          if (fp) {
            declare(left ? "shlfp" : "shrfp", floatComponent(left ? "shlfp" : "shrfp", true));
            size_ += 233;
          } else {
            declare(
                left ? "shlfx" : "shrfx",
                left ? fixedShifter("shlfx", "width : positive := 8")
                     : fixedShifter("shrfx",
                                    "unsigned : integer := 0;\n           width : positive := 8"));
            size_ += 100;
          }
          break;
        }
        case '&':
        case '^':
        case '|':
          if (fp) {
            const char* name = node.kind == '&' ? "andfp" : node.kind == '^' ? "xorfp" : "orfp";
            declare(name, floatComponent(name, false));
            size_ += 233;
          }
          break;
        case 'X':
          if (node.castCode == "ftoc" || node.castCode == "ftos" || node.castCode == "ftol") {
            // Entity and signal declarations are already in the file at this point, so the caller
            // is left with a partial design when this is thrown.
            throw FatalError("Error: VHDL 1: direct cast from float to fixed not allowed\n");
          }
          // The 165 is added with the first xtof only, the 27 with every cast: two xtof casts add
          // 165 + 2 * 27 = 219.
          if (declare("cast" + node.castCode, castComponent(node.castCode)) &&
              node.castCode == "xtof") {
            size_ += 165;
          }
          size_ += 27;
          break;
        default:
          break;
      }
    }
  }

  // An operand read `slack` stages late comes from the source's delay line.
  static int32_t slackOf(const GraphNode& node, const GraphNode& source) {
    // Clocks between the source being ready and this node reading it. In `a * b + c` the sum has
    // slack 0 for the product and 3 for c. A source's delay must be at least the largest slack of
    // its readers, or the index falls outside its array.
    return node.depth - node.latency - source.depth;
  }

  std::string expressionOperand(const GraphNode& node, const GraphNode& source) const {
    const int32_t slack = slackOf(node, source);
    if (slack > 0) {
      // The slice has the width of the reading node, so the operand must be equally wide.
      return formatText("del%sff(%" PRId32 ")(%" PRId32 " DOWNTO 1)", source.name.c_str(), slack,
                        signalWidth(node));
    }
    return source.name + suffixOf(source);
  }

  // Signal assignments in a clocked process take effect together after it suspends, so each line
  // reads the values from before the clock edge. That lets a delay line be written as a plain
  // chain of copies, and the order of the lines does not affect the result.
  void writeProcess() {
    std::fputs("  paa: PROCESS (sysclk)\n  BEGIN\n\n", f_);
    std::fputs("    if (rising_edge(sysclk)) then\n\n", f_);
    for (const GraphNode& node : nodes_) {
      if (node.kind == 'I')
        std::fprintf(f_, "      %sff <= %s;\n", node.name.c_str(), node.name.c_str());
    }
    std::fputs("\n", f_);

    bool delays = false;
    for (const GraphNode& node : nodes_) {
      if (node.delay <= 0) continue;
      delays = true;
      const int32_t w = signalWidth(node);
      // An output has no register of its own, so its delay line starts at the signal of its
      // source: `y = a` gives `delyff(1)(32 DOWNTO 1) <= aff`. Other nodes delay their own signal.
      const GraphNode& source = node.kind == 'O' ? *node.source1 : node;
      std::fprintf(f_, "      del%sff(1)(%" PRId32 " DOWNTO 1) <= %s%s;\n", node.name.c_str(), w,
                   source.name.c_str(), suffixOf(source));
      // Stage n lags the source signal by n clocks. With a delay of 1 the loop does not run and
      // the first stage is the whole line.
      for (int32_t stage = 2; stage <= node.delay; ++stage) {
        std::fprintf(f_,
                     "      del%sff(%" PRId32 ")(%" PRId32 " DOWNTO 1) <= del%sff(%" PRId32
                     ")(%" PRId32 " DOWNTO 1);\n",
                     node.name.c_str(), stage, w, node.name.c_str(), stage - 1, w);
      }
    }
    if (delays) std::fputs("\n", f_);

    for (const GraphNode& node : nodes_) {
      // Inputs were registered above, while variables and outputs are assigned outside the process
      // and must not be driven here as well.
      if (!node.source1 || node.kind == 'N' || node.kind == 'O') continue;
      std::fprintf(f_, "      %sff <= ", node.name.c_str());
      if (isComponentOp(node)) {
        std::fprintf(f_, "%snode;\n", node.name.c_str());
        continue;
      }
      // Other kinds that get here have no operator, so the register just copies its operand.
      const char* op = node.kind == '+'   ? " + "
                       : node.kind == '-' ? " - "
                       : node.kind == '&' ? " AND "
                       : node.kind == '^' ? " XOR "
                       : node.kind == '|' ? " OR "
                                          : "";
      std::string text = expressionOperand(node, *node.source1) + op;
      if (node.source2) text += expressionOperand(node, *node.source2);
      std::fprintf(f_, "%s;\n", text.c_str());
    }
    std::fputs("\n    end if;\n\n  END PROCESS; \n\n", f_);
  }

  // Ends in a comma and a new line, so it can be called repeatedly but something has to follow;
  // writeInstances closes the list with cc. The value is sliced to the type width, without the
  // flags: an XFloat passes bits 42 to 1 to the port and bits 43 and 44 to its sat and zip ports.
  void writeInstanceOperand(const char* port, const GraphNode& node, const GraphNode& source) {
    const int32_t slack = slackOf(node, source);
    const char* n = source.name.c_str();
    if (slack > 0) {
      std::fprintf(f_, "%s=>del%sff(%" PRId32 ")(%" PRId32 " DOWNTO 1),", port, n, slack,
                   typeWidth(source));
      if (isFloat(source)) {
        std::fprintf(f_, "%ssat=>del%sff(%" PRId32 ")(43),%szip=>del%sff(%" PRId32 ")(44),", port,
                     n, slack, port, n, slack);
      }
    } else {
      const char* s = suffixOf(source);
      std::fprintf(f_, "%s=>%s%s(%" PRId32 " DOWNTO 1),", port, n, s, typeWidth(source));
      if (isFloat(source))
        std::fprintf(f_, "%ssat=>%s%s(43),%szip=>%s%s(44),", port, n, s, port, n, s);
    }
    std::fputs(kNextAssociation, f_);
  }

  // Prints the instance up to the point where the operands follow, so it must run before
  // writeInstanceOperand. Generic and port names have to match the texts in writeComponents.
  void writeInstanceHeader(const GraphNode& node, int32_t label) {
    const bool fp = isFloat(node);
    const GraphNode& in1 = *node.source1;
    switch (node.kind) {
      case '*':
        if (fp) {
          std::fprintf(f_, "  fpmul%" PRId32 ": mulfp\n  %s%s", label, kClockMap, kNextAssociation);
        } else {
          std::fprintf(f_, "  mul%" PRId32 ": mulfx\n", label);
          // Both generics default to 1 in the declaration, so signed operands need the explicit 0.
          // The width is taken from the first operand and applies to both.
          std::fprintf(f_,
                       "  GENERIC MAP (unsignedleft=>%d,unsignedright=>%d,width=>%" PRId32 ")\n",
                       in1.isUnsigned ? 1 : 0, node.source2->isUnsigned ? 1 : 0, typeWidth(in1));
          std::fprintf(f_, "  %s%s", kClockMap, kNextAssociation);
        }
        break;
      case '+':
      case '-':
        // This case and the three logic cases below name the float component without checking the
        // type: isComponentOp has to keep fixed-point nodes out.
        std::fprintf(f_, "  fpsum%" PRId32 ": alufp\n  %saddsub=>'%c',%s", label, kClockMap,
                     node.kind == '+' ? '0' : '1', kNextAssociation);
        break;
      case '<':
        if (fp)
          std::fprintf(f_, "  sftl%" PRId32 ": shlfp\n  %s", label, kClockMap);
        else
          std::fprintf(f_, "  sftl%" PRId32 ": shlfx\n  GENERIC MAP (width=>%" PRId32 ")\n  %s",
                       label, typeWidth(in1), kClockMap);
        break;
      case '>':
        if (fp) {
          std::fprintf(f_, "  sftr%" PRId32 ": shrfp\n  %s", label, kClockMap);
        } else {
          // Only the right shift is told the signedness, because that decides whether zeros or
          // copies of the sign bit fill the top.
          std::fprintf(f_,
                       "  sftr%" PRId32 ": shrfx\n  GENERIC MAP (unsigned=>%d,width=>%" PRId32
                       ")\n  %s%s",
                       label, in1.isUnsigned ? 1 : 0, typeWidth(in1), kClockMap, kNextAssociation);
        }
        break;
      case '&':
        std::fprintf(f_, "  andit%" PRId32 ": andfp\n  PORT MAP (", label);
        break;
      case '^':
        std::fprintf(f_, "  xorit%" PRId32 ": xorfp\n  PORT MAP (", label);
        break;
      case '|':
        std::fprintf(f_, "  orit%" PRId32 ": orfp\n  PORT MAP (", label);
        break;
      case 'X':
        std::fprintf(f_, "  cast%" PRId32 ": cast%s\n", label, node.castCode.c_str());
        if (isWidening(node.castCode)) {
          // The quotes make this a STD_LOGIC literal, as the cast's generic is declared, where
          // mulfx and shrfx take integers.
          std::fprintf(f_, "  GENERIC MAP (unsigned=>'%d')\n", in1.isUnsigned ? 1 : 0);
        }
        std::fputs("  PORT MAP (", f_);
        if (node.castCode[3] == 'f')
          std::fprintf(f_, "sysclk=>sysclk,reset=>'0',%s", kNextAssociation);
        break;
      default:
        break;
    }
  }

  void writeInstances() {
    int32_t label = 0;
    for (const GraphNode& node : nodes_) {
      if (!isComponentOp(node)) continue;
      // One counter serves all kinds and advances only for component instances, so labels stay
      // unique: a product followed by a cast gives mul0 and cast1.
      writeInstanceHeader(node, label++);
      writeInstanceOperand("aa", node, *node.source1);
      // A cast has a single operand; source2 is dereferenced for all other component operations
      // and must be set.
      if (node.kind != 'X') writeInstanceOperand("bb", node, *node.source2);
      std::fprintf(f_, "cc=>%snode(%" PRId32 " DOWNTO 1)", node.name.c_str(), typeWidth(node));
      if (isFloat(node)) {
        std::fprintf(f_, ",ccsat=>%snode(43),cczip=>%snode(44)", node.name.c_str(),
                     node.name.c_str());
      }
      std::fputs(");\n", f_);
    }
    if (label > 0) std::fputs("\n", f_);
  }

  // Assigned outside the process, a variable follows its source without costing a clock. If the
  // source is itself a variable, suffixOf picks its `node` signal, so chains of assignments work.
  void writeVariables() {
    bool any = false;
    for (const GraphNode& node : nodes_) {
      if (node.kind != 'N') continue;
      any = true;
      std::fprintf(f_, " %snode <= %s%s;\n", node.name.c_str(), node.source1->name.c_str(),
                   suffixOf(*node.source1));
    }
    if (any) std::fputs("\n", f_);
  }

  void writeOutputs() {
    for (const GraphNode& node : nodes_) {
      if (node.kind != 'O') continue;
      // A delayed output reads the last stage of its line, cut to the type width; without delay
      // the port is wired straight to its source, as in ` y <= synth002ff;`.
      if (node.delay > 0) {
        std::fprintf(f_, " %s <= del%sff(%" PRId32 ")(%" PRId32 " DOWNTO 1);\n", node.name.c_str(),
                     node.name.c_str(), node.delay, typeWidth(node));
      } else {
        std::fprintf(f_, " %s <= %s%s;\n", node.name.c_str(), node.source1->name.c_str(),
                     suffixOf(*node.source1));
      }
    }
  }

  const std::deque<GraphNode>& nodes_;
  std::FILE* f_;
  std::set<std::string> declared_;
  int32_t size_ = 0;
};

}  // namespace

// A fresh writer for each call starts with an empty set of declared names and a size of 0. A
// FatalError from the writer passes through to the caller.
int32_t writeVhdl(const Graph& graph, std::FILE* file) { return VhdlWriter(graph, file).write(); }

}  // namespace vexpr
