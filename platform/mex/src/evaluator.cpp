// A small MATLAB statement evaluator: tokenizer, parser to a syntax tree,
// and evaluation against a workspace and the host's functions.
#include "evaluator.hpp"

#include "array_impl.hpp"
#include "scope_impl.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace mexhost::detail {
namespace {

// ---------------------------------------------------------------- tokens

enum class Tok { Number, String, Ident, Punct, Newline, End };

// Which members count depends on kind: value and imaginary are set for a Number alone, whose text
// is its digits without an i or j suffix.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, string contents or punctuation
  double value = 0.0;
  bool imaginary = false;
  // Blanks separate elements inside [ ] and { }, so the parser needs to know about them although
  // they make no token. Spaces, tabs, carriage returns and line continuations set this.
  bool spaceBefore = false;
  size_t column = 0;  // 1-based
};

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The column counts from the start of the whole text, newlines included; it doesn't restart on
// each line.
[[noreturn]] void syntaxError(size_t column, const std::string& what) {
  raise("Syntax error at column " + std::to_string(column) + ": " + what);
}

// The list ends with an End token even for empty text. Parser relies on that: its peek() stops at
// the last token instead of checking for the end.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  bool space = false;
  size_t i = 0;
  // Gives the pending blank to this token and clears it, so that one blank marks just the token
  // right after it.
  auto push = [&](Token t, size_t start) {
    t.spaceBefore = space;
    t.column = start + 1;
    tokens.push_back(std::move(t));
    space = false;
  };
  while (i < s.size()) {
    const char c = s[i];
    const size_t start = i;
    if (c == ' ' || c == '\t' || c == '\r') {
      space = true;
      ++i;
    } else if (c == '\n') {
      push({Tok::Newline, "\n"}, start);
      ++i;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 3, "...") == 0) {
      // Continuation: the rest of the line and its end are blank.
      while (i < s.size() && s[i] != '\n') ++i;
      // Stepping over the line end keeps it from becoming a Newline token, which would end the
      // statement. The test covers a "..." at the very end of the text.
      if (i < s.size()) ++i;
      space = true;
    } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      while (i < s.size() && isDigit(s[i])) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
      }
      // An exponent is taken only when a digit follows the e and its optional sign, so j looks
      // ahead while i stays put. "1e-3" is one number; in "2e" the e is left over and rejected
      // below.
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
          i = j;
          while (i < s.size() && isDigit(s[i])) ++i;
        }
      }
      Token t{Tok::Number, s.substr(start, i - start)};
      t.value = std::strtod(t.text.c_str(), nullptr);
      // The suffix counts only when the name-like run ends there: "2i" is imaginary, while "2in"
      // leaves the i to be rejected as an unexpected character.
      if (i < s.size() && (s[i] == 'i' || s[i] == 'j') &&
          !(i + 1 < s.size() && isIdentChar(s[i + 1]))) {
        t.imaginary = true;
        ++i;
      }
      if (i < s.size() && isIdentChar(s[i]))
        syntaxError(i + 1, "unexpected '" + std::string(1, s[i]) + "'");
      push(std::move(t), start);
    } else if (isIdentStart(c)) {
      while (i < s.size() && isIdentChar(s[i])) ++i;
      push({Tok::Ident, s.substr(start, i - start)}, start);
    } else if (c == '\'') {
      std::string text;
      ++i;
      for (;;) {
        // A character vector can't run past its line. The column reported is that of the opening
        // quote, not of the place where the text ran out.
        if (i >= s.size() || s[i] == '\n') syntaxError(start + 1, "unterminated character vector");
        if (s[i] == '\'') {
          // A doubled quote stands for one quote and doesn't end the text: 'it''s' gives it's.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s[i++];
      }
      push({Tok::String, std::move(text)}, start);
    } else if (std::strchr("()[]{},;=+-*/^.", c) != nullptr) {
      // Punctuation is one character to a token; isPunct depends on this when it compares text[0]
      // alone.
      push({Tok::Punct, std::string(1, c)}, start);
      ++i;
    } else {
      syntaxError(start + 1, "unexpected '" + std::string(1, c) + "'");
    }
  }
  Token end{Tok::End, ""};
  end.spaceBefore = space;
  end.column = s.size() + 1;
  tokens.push_back(end);
  return tokens;
}

// ---------------------------------------------------------------- syntax tree

struct Node {
  // The kind decides which members are used: Number has value and imaginary, String has text, Name
  // has text, call and operands, Matrix and Cell have rows, and the operators have operands.
  enum Kind {
    Number,
    String,
    Name,
    Matrix,
    Cell,
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power
  } kind;
  double value = 0.0;
  bool imaginary = false;
  std::string text;                                      // string contents or dotted function name
  // Keeps f() apart from f, which otherwise look the same because both have no operands.
  // Machine::value refuses a variable followed by parentheses, even empty ones.
  bool call = false;                                     // a name followed by an argument list
  std::vector<std::unique_ptr<Node>> operands;           // arguments or operands
  std::vector<std::vector<std::unique_ptr<Node>>> rows;  // matrix and cell literals
  size_t depth = 1;                                      // of the tree this node heads
};

using NodePtr = std::unique_ptr<Node>;

struct Statement {
  std::string target;  // empty: no assignment
  NodePtr expression;
};

// Parsing, evaluating and freeing a tree are recursive: nesting and chains
// of operators are bounded so that no text can exhaust the stack.
constexpr size_t kMaxNesting = 256;

// Recursive descent with one method per level of precedence, from expression() down to primary().
// Each method consumes the tokens it recognises and leaves pos_ on the first one it doesn't. A
// parser is good for one text, as pos_ never moves back.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Empty statements are skipped, so "a = 1;; b = 2" has two statements. Between two statements a
  // separator is required: "a b" is an error at b.
  std::vector<Statement> program() {
    std::vector<Statement> statements;
    for (;;) {
      while (isSeparator(peek())) ++pos_;
      if (peek().kind == Tok::End) break;
      statements.push_back(statement());
      if (!isSeparator(peek()) && peek().kind != Tok::End) unexpected(peek());
    }
    return statements;
  }

  // The text must be one expression and nothing else; even a closing ';' is rejected.
  NodePtr singleExpression() {
    NodePtr e = expression(false);
    if (peek().kind != Tok::End) unexpected(peek());
    return e;
  }

 private:
  // Looking past the end yields the End token again, so callers can look ahead without checking
  // how many tokens remain.
  const Token& peek(size_t ahead = 0) const {
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  // Returns the current token and steps on, but stays on End. The reference remains valid because
  // tokens_ doesn't change during parsing.
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  static bool isPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
  static bool isSeparator(const Token& t) {
    return t.kind == Tok::Newline || isPunct(t, ';') || isPunct(t, ',');
  }

  [[noreturn]] static void unexpected(const Token& t) {
    if (t.kind == Tok::End) syntaxError(t.column, "unexpected end of input");
    if (t.kind == Tok::Newline) syntaxError(t.column, "unexpected end of line");
    syntaxError(t.column,
                "unexpected '" + (t.kind == Tok::String ? "'" + t.text + "'" : t.text) + "'");
  }

  void expect(char c) {
    if (!isPunct(peek(), c)) unexpected(peek());
    ++pos_;
  }

  Statement statement() {
    Statement s;
    // Only a plain name directly followed by '=' is an assignment. For "a.b = 1" the expression
    // a.b is parsed first and the '=' is then unexpected.
    if (peek().kind == Tok::Ident && isPunct(peek(1), '=')) {
      s.target = next().text;
      ++pos_;
    }
    s.expression = expression(false);
    return s;
  }

  // Chains are built by loops, which Nesting doesn't count, yet each operator puts another level
  // on the left. The depth check in finish() bounds them: 1+1+1 has depth 3, and a sum of 257
  // plain numbers is refused.
  NodePtr binary(Node::Kind kind, NodePtr lhs, NodePtr rhs) {
    auto op = std::make_unique<Node>();
    op->kind = kind;
    op->operands.push_back(std::move(lhs));
    op->operands.push_back(std::move(rhs));
    return finish(std::move(op));
  }

  // Precedence as MATLAB's: ^ binds tighter than a sign (-2^2 is -4), the
  // sign tighter than * and /, those tighter than + and -. Inside brackets a
  // blank separates elements: "[1 -2]" has two, "[1 - 2]" one.
  NodePtr expression(bool inBrackets) {
    // expression() and unary() each hold a level, so a pair of parentheses costs two: "((1))"
    // reaches level 6, and 127 pairs around a number are the most that fit in 256.
    const Nesting nesting(*this);
    NodePtr lhs = term(inBrackets);
    while (isPunct(peek(), '+') || isPunct(peek(), '-')) {
      // Leaving the sign unread ends this element; rows() then starts the next one, where unary()
      // takes it as a sign. "[1-2]" has no blank before the sign and remains a subtraction.
      if (inBrackets && peek().spaceBefore && !peek(1).spaceBefore) break;
      const Node::Kind kind = next().text[0] == '+' ? Node::Add : Node::Subtract;
      lhs = binary(kind, std::move(lhs), term(inBrackets));
    }
    return lhs;
  }

  NodePtr term(bool inBrackets) {
    NodePtr lhs = unary(inBrackets);
    // The loop groups from the left, so 8/4/2 is 1. Blanks play no part here, even in brackets:
    // "[2 *3]" is one element, since no element can begin with '*'.
    while (isPunct(peek(), '*') || isPunct(peek(), '/')) {
      const Node::Kind kind = next().text[0] == '*' ? Node::Multiply : Node::Divide;
      lhs = binary(kind, std::move(lhs), unary(inBrackets));
    }
    return lhs;
  }

  NodePtr unary(bool inBrackets) {
    const Nesting nesting(*this);
    if (isPunct(peek(), '-')) {
      ++pos_;
      auto n = std::make_unique<Node>();
      n->kind = Node::Negate;
      n->operands.push_back(unary(inBrackets));
      return finish(std::move(n));
    }
    if (isPunct(peek(), '+')) {
      ++pos_;
      // A plus sign adds no node, so +'a' stays text, whereas -'a' becomes a number through
      // Negate.
      return unary(inBrackets);
    }
    return power(inBrackets);
  }

  // a^b^c is (a^b)^c; an exponent may carry its own sign (2^-1).
  NodePtr power(bool inBrackets) {
    NodePtr lhs = primary(inBrackets);
    while (isPunct(peek(), '^')) {
      ++pos_;
      // 2^3^2 is 8^2, or 64. As exponent() doesn't take a following '^' itself, 2^-1^2 is
      // (2^-1)^2, or 0.25.
      lhs = binary(Node::Power, std::move(lhs), exponent(inBrackets));
    }
    return lhs;
  }

  NodePtr exponent(bool inBrackets) {
    const Nesting nesting(*this);
    if (isPunct(peek(), '-') || isPunct(peek(), '+')) {
      const bool negate = next().text[0] == '-';
      NodePtr operand = exponent(inBrackets);
      if (!negate) return operand;
      auto n = std::make_unique<Node>();
      n->kind = Node::Negate;
      n->operands.push_back(std::move(operand));
      return finish(std::move(n));
    }
    return primary(inBrackets);
  }

  NodePtr primary(bool inBrackets) {
    const Token& t = peek();
    auto n = std::make_unique<Node>();
    if (t.kind == Tok::Number) {
      n->kind = Node::Number;
      n->value = t.value;
      n->imaginary = t.imaginary;
      ++pos_;
    } else if (t.kind == Tok::String) {
      n->kind = Node::String;
      n->text = t.text;
      ++pos_;
    } else if (t.kind == Tok::Ident) {
      n->kind = Node::Name;
      n->text = next().text;
      // A dotted name becomes one text, such as "a.b.c", and is later looked up whole, as a
      // variable first and then as a function.
      while (isPunct(peek(), '.') && peek(1).kind == Tok::Ident && !peek(1).spaceBefore) {
        n->text += "." + peek(1).text;
        pos_ += 2;
      }
      // In brackets a blank before '(' starts a new element: "[f (1)]" has two, "[f(1)]" one.
      // Elsewhere "f (1)" is a call.
      if (isPunct(peek(), '(') && !(inBrackets && peek().spaceBefore)) {
        ++pos_;
        n->call = true;
        if (!isPunct(peek(), ')')) {
          // Arguments are parsed as outside brackets, even when the call stands inside them: "[f(1
          // -2)]" passes the single value -1.
          n->operands.push_back(expression(false));
          while (isPunct(peek(), ',')) {
            ++pos_;
            n->operands.push_back(expression(false));
          }
        }
        expect(')');
      }
    } else if (isPunct(t, '(')) {
      ++pos_;
      // The inner expression replaces the node made above, so parentheses leave no trace in the
      // tree and add nothing to its depth. Nesting is what limits them.
      n = expression(false);
      expect(')');
    } else if (isPunct(t, '[') || isPunct(t, '{')) {
      const bool cell = isPunct(t, '{');
      ++pos_;
      n->kind = cell ? Node::Cell : Node::Matrix;
      n->rows = rows(cell ? '}' : ']');
    } else {
      unexpected(t);
    }
    return finish(std::move(n));
  }

  // Reads up to and including the closing bracket. Both ';' and a line end start a new row, and
  // rows without elements are dropped at the end, so "[1 2;]" has one row and "[]" none.
  std::vector<std::vector<NodePtr>> rows(char close) {
    std::vector<std::vector<NodePtr>> result(1);
    for (;;) {
      const Token& t = peek();
      if (isPunct(t, close)) {
        ++pos_;
        break;
      }
      if (t.kind == Tok::End) unexpected(t);
      if (isPunct(t, ';') || t.kind == Tok::Newline) {
        ++pos_;
        result.emplace_back();
        continue;
      }
      if (isPunct(t, ',')) {
        // A comma needs an element before it in the same row, so "[,1]" is an error.
        if (result.back().empty()) unexpected(t);
        ++pos_;
      }
      result.back().push_back(expression(true));
      const Token& after = peek();
      // Two elements need a blank or a separator between them: "[(1) (2)]" is accepted, "[(1)(2)]"
      // is not.
      if (!isPunct(after, close) && !isSeparator(after) && !after.spaceBefore) unexpected(after);
    }
    std::vector<std::vector<NodePtr>> nonEmpty;
    for (auto& row : result)
      if (!row.empty()) nonEmpty.push_back(std::move(row));
    return nonEmpty;
  }

  [[noreturn]] void tooDeep() const { syntaxError(peek().column, "expression nested too deeply"); }

  // Sets the depth of a node whose children are complete.
  NodePtr finish(NodePtr n) const {
    // A leaf gets depth 1, any other node one more than its deepest child. The children's depths
    // are already final, so no walk down the tree is needed.
    size_t below = 0;
    for (const NodePtr& o : n->operands) below = std::max(below, o->depth);
    for (const auto& row : n->rows)
      for (const NodePtr& e : row) below = std::max(below, e->depth);
    n->depth = below + 1;
    if (n->depth > kMaxNesting) tooDeep();
    return n;
  }

  // One level of the recursive descent, for as long as it lives.
  class Nesting {
   public:
    explicit Nesting(Parser& parser) : parser_(parser) {
      // Counts before testing, so level 256 is still allowed and level 257 raises.
      if (++parser_.nesting_ > kMaxNesting) parser_.tooDeep();
    }
    ~Nesting() { --parser_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  size_t nesting_ = 0;
};

// ---------------------------------------------------------------- values

bool is2D(const mxArray* a) { return a->dims.size() == 2; }

// The array must already hold double data, as the result of operand() does: the cast checks
// neither the class nor k.
double realAt(const mxArray* a, size_t k) { return static_cast<const double*>(a->real)[k]; }
// A real array reads as having zero imaginary parts, so real and complex operands can share one
// loop.
double imagAt(const mxArray* a, size_t k) {
  return a->imag ? static_cast<const double*>(a->imag)[k] : 0.0;
}

// An operand of arithmetic: the classes the evaluator's literals have.
ArrayPtr operand(const mxArray* a) {
  // Text and logicals count as numbers: 'a' + 1 is 98. The result belongs to the caller, who may
  // overwrite it, as Negate does.
  if (a->classId != mxDOUBLE_CLASS && a->classId != mxLOGICAL_CLASS && a->classId != mxCHAR_CLASS)
    raise(std::string("Arithmetic is not supported for values of class '") + className(a) + "'.");
  return toDouble(a);
}

// A number as a character code: saturated to the code range, NaN as 0.
mxChar charCode(double v) {
  // Written as a negated test because every comparison with NaN is false, which sends NaN here
  // too. Both range tests must precede the cast, since converting an out-of-range double to an
  // integer type is undefined. Fractions are cut off: 65.9 gives 65.
  if (!(v > 0)) return 0;
  if (v >= 0xFFFF) return 0xFFFF;
  return static_cast<mxChar>(v);
}

ArrayPtr toClass(const mxArray* a, mxClassID target) {
  if (a->classId == target) return duplicate(a);
  if (target == mxDOUBLE_CLASS) return operand(a);
  // Only char is left as a target: numbers become character codes.
  ArrayPtr d = operand(a);
  // A character has no imaginary part, so that of a complex number is dropped here.
  ArrayPtr c = newNumeric(mxCHAR_CLASS, d->dims, false);
  auto* chars = static_cast<mxChar*>(c->real);
  for (size_t k = 0; k < d->numel(); ++k) chars[k] = charCode(realAt(d.get(), k));
  return c;
}

// The class of [a b ...] by MATLAB's rules for the classes the evaluator meets.
mxClassID concatClass(const std::vector<ArrayPtr>& parts) {
  // The list must not be empty. Parts of one class keep it, whatever it is; only char, double and
  // logical may be mixed.
  mxClassID cls = parts.front()->classId;
  for (const ArrayPtr& p : parts) {
    const mxClassID c = p->classId;
    if (c == cls) continue;
    auto textOrNumber = [](mxClassID x) {
      return x == mxCHAR_CLASS || x == mxDOUBLE_CLASS || x == mxLOGICAL_CLASS;
    };
    if (!textOrNumber(c) || !textOrNumber(cls))
      raise(std::string("Cannot concatenate values of class '") + className(p.get()) + "' and '" +
            className(parts.front().get()) + "'.");
    // The two classes differ here, so without a char one must be double and the other logical.
    // [true 2] is double, [true 'a'] is char.
    cls = (c == mxCHAR_CLASS || cls == mxCHAR_CLASS) ? mxCHAR_CLASS : mxDOUBLE_CLASS;
  }
  return cls;
}

// Concatenates two-dimensional arrays side by side or one above the other.
ArrayPtr concatenate(std::vector<ArrayPtr> parts, bool horizontal) {
  // Noted before the empty parts are removed, so that joining nothing but empty character arrays
  // still gives a character array.
  const bool allChar =
      !parts.empty() && std::all_of(parts.begin(), parts.end(),
                                    [](const ArrayPtr& p) { return p->classId == mxCHAR_CLASS; });
  // [] takes no part in a concatenation.
  parts.erase(std::remove_if(parts.begin(), parts.end(),
                             [](const ArrayPtr& p) {
                               // Only 0-by-0 arrays are dropped. A 1-by-0 array stays and must
                               // agree in size with the others.
                               return p->dims == std::vector<mwSize>{0, 0};
                             }),
              parts.end());
  if (parts.empty()) return newNumeric(allChar ? mxCHAR_CLASS : mxDOUBLE_CLASS, {0, 0}, false);
  // A lone part is returned as it is, before the dimension check, so "[x]" works for an x of more
  // than two dimensions. A one-row matrix also takes this way when its rows are stacked.
  if (parts.size() == 1) return std::move(parts.front());
  for (const ArrayPtr& p : parts)
    if (!is2D(p.get()))
      raise("Concatenation of arrays with more than two dimensions is not supported.");
  const mxClassID cls = concatClass(parts);
  // 0 stands for the rows, 1 for the columns, and 1 - keep is the dimension that grows. Stacking
  // [1 2] on [3 4] needs equal column counts and adds the rows, 1 + 1, giving 2-by-2.
  const size_t keep = horizontal ? 0 : 1;  // the dimension that must agree
  mwSize total = 0;
  bool complex = false;
  for (ArrayPtr& p : parts) {
    if (p->dims[keep] != parts.front()->dims[keep])
      raise("Dimensions of arrays being concatenated are not consistent.");
    total += p->dims[1 - keep];
    // With every part in the common class, the copy below can move raw bytes of a single element
    // size. Cells need no conversion, as their elements are handed over instead.
    if (cls != mxCELL_CLASS) p = toClass(p.get(), cls);
    complex = complex || p->complex;
  }
  std::vector<mwSize> dims = parts.front()->dims;
  dims[1 - keep] = total;
  ArrayPtr out = cls == mxCELL_CLASS ? newCell(dims) : newNumeric(cls, dims, complex);
  const size_t size = elementSize(cls);
  const size_t rows = dims[0];
  size_t offset = 0;  // first row or column of the current part
  for (ArrayPtr& p : parts) {
    const size_t pr = p->dims[0], pc = p->dims[1];
    for (size_t c = 0; c < pc; ++c)
      for (size_t r = 0; r < pr; ++r) {
        const size_t from = r + c * pr;
        // Data is column-major. When [3 4] goes below [1 2], offset is 1 and rows is 2, so the 4
        // (r = 0, c = 1) moves from index 1 to (0 + 1) + 1 * 2 = 3.
        const size_t to = horizontal ? r + (c + offset) * rows : (r + offset) + c * rows;
        if (cls == mxCELL_CLASS) {
          // The element changes owner without being copied. Its old slot must be cleared, or the
          // part would free the element when it is destroyed and leave the result with a dangling
          // pointer.
          mxArray* e = p->elements[from];
          p->elements[from] = nullptr;
          if (e) e->parent = out.get();
          out->elements[to] = e;
          continue;
        }
        std::memcpy(static_cast<char*>(out->real) + to * size,
                    static_cast<const char*>(p->real) + from * size, size);
        if (p->imag)
          std::memcpy(static_cast<char*>(out->imag) + to * size,
                      static_cast<const char*>(p->imag) + from * size, size);
      }
    offset += horizontal ? pc : pr;
  }
  return out;
}

using Complex = std::complex<double>;

// A real power stays real where it has a real value; a negative base with a
// fractional exponent, or any complex operand, gives the principal value.
Complex powerOf(Complex base, Complex exponent) {
  // (-8)^2 takes the real branch and gives 64 with no imaginary part. (-8)^0.5 can't, as the real
  // std::pow returns NaN for it, so it goes through the complex one.
  if (base.imag() == 0 && exponent.imag() == 0 &&
      (base.real() >= 0 || std::trunc(exponent.real()) == exponent.real()))
    return std::pow(base.real(), exponent.real());
  return std::pow(base, exponent);
}

// Element by element, a scalar operand standing for every element. The
// matrix forms of * / ^ are not offered: only a scalar operand is accepted.
ArrayPtr arithmetic(Node::Kind kind, const mxArray* a, const mxArray* b) {
  ArrayPtr x = operand(a), y = operand(b);
  const size_t nx = x->numel(), ny = y->numel();
  switch (kind) {
    case Node::Multiply:
      if (nx != 1 && ny != 1) raise("Only multiplication by a scalar is supported.");
      break;
    case Node::Divide:
      if (ny != 1) raise("Only division by a scalar is supported.");
      break;
    case Node::Power:
      if (nx != 1 || ny != 1) raise("Only powers of scalars are supported.");
      break;
    default:
      if (nx != 1 && ny != 1 && x->dims != y->dims) raise("Matrix dimensions must agree.");
  }
  // A scalar takes the shape of the other operand, an empty one included: 2 * [] is empty, and the
  // loops below then do nothing.
  const std::vector<mwSize> dims = nx == 1 ? y->dims : x->dims;
  size_t n = 1;
  for (mwSize d : dims) n *= d;
  std::vector<Complex> values(n);
  bool complex = x->complex || y->complex;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = nx == 1 ? 0 : k, j = ny == 1 ? 0 : k;
    const Complex p(realAt(x.get(), i), imagAt(x.get(), i)),
        q(realAt(y.get(), j), imagAt(y.get(), j));
    switch (kind) {
      case Node::Add:
        values[k] = p + q;
        break;
      case Node::Subtract:
        values[k] = p - q;
        break;
      case Node::Multiply:
        // Real operands are multiplied as reals on purpose. In complex arithmetic Inf * 2 also
        // computes the imaginary part Inf * 0, which is NaN, and the test after the switch would
        // then make the result complex.
        values[k] = complex ? p * q : Complex(p.real() * q.real());
        break;
      case Node::Divide:
        values[k] = complex ? p / q : Complex(p.real() / q.real());
        break;
      default:
        values[k] = powerOf(p, q);
    }
    // Real operands can give a complex result, as (-1)^0.5 does. The flag is never cleared, so 1i
    // * 1i is stored as complex although its imaginary part is 0.
    complex = complex || values[k].imag() != 0;
  }
  ArrayPtr out = newNumeric(mxDOUBLE_CLASS, dims, complex);
  for (size_t k = 0; k < n; ++k) {
    static_cast<double*>(out->real)[k] = values[k].real();
    if (complex) static_cast<double*>(out->imag)[k] = values[k].imag();
  }
  return out;
}

// Walks a tree and returns each value as a new array owned by the caller. A name means a variable
// if the workspace has one, otherwise a function of the host. Host and workspace are held by
// reference and must outlive the machine.
class Machine {
 public:
  Machine(Host& host, Workspace& workspace) : host_(host), workspace_(workspace) {}

  void run(const Statement& s) {
    if (!s.target.empty()) {
      // The value is complete before the variable is touched, so "x = x + 1" reads the old x, and
      // an error on the right leaves x as it was.
      workspace_.put(s.target, value(*s.expression));
    } else if (s.expression->kind == Node::Name && !workspace_.get(s.expression->text)) {
      // A bare call asks for no result.
      call(*s.expression, 0);
    } else {
      // The result is dropped, but functions inside the expression still run and errors still
      // surface. In "f + 1", unlike a bare "f", f is asked for one result.
      value(*s.expression);
    }
  }

  ArrayPtr value(const Node& n) {
    switch (n.kind) {
      case Node::Number: {
        ArrayPtr a = newNumeric(mxDOUBLE_CLASS, {1, 1}, n.imaginary);
        *static_cast<double*>(n.imaginary ? a->imag : a->real) = n.value;
        return a;
      }
      case Node::String:
        return newString(n.text);
      case Node::Name: {
        if (const mxArray* v = workspace_.get(n.text)) {
          if (n.call) raise("Indexing into variable '" + n.text + "' is not supported.");
          // The workspace keeps its own array; a copy lets callers change or take over the result
          // without altering the variable.
          return duplicate(v);
        }
        Results r = call(n, 1);
        return std::move(r.front());
      }
      case Node::Negate: {
        // operand() builds a separate array, so the signs can be flipped in place. Its argument is
        // a temporary that lives until the end of this statement, long enough to be read.
        ArrayPtr a = operand(value(*n.operands[0]).get());
        for (size_t k = 0; k < a->numel(); ++k) {
          static_cast<double*>(a->real)[k] = -realAt(a.get(), k);
          if (a->imag) static_cast<double*>(a->imag)[k] = -imagAt(a.get(), k);
        }
        return a;
      }
      case Node::Add:
      case Node::Subtract:
      case Node::Multiply:
      case Node::Divide:
      case Node::Power:
        return arithmetic(n.kind, value(*n.operands[0]).get(), value(*n.operands[1]).get());
      case Node::Matrix: {
        // Each row is joined sideways first, then the rows are stacked, so sizes need to agree
        // only between finished rows. "[]" has no rows and ends up as the empty double array.
        std::vector<ArrayPtr> rows;
        for (const auto& row : n.rows) {
          std::vector<ArrayPtr> parts;
          for (const NodePtr& e : row) parts.push_back(value(*e));
          rows.push_back(concatenate(std::move(parts), true));
        }
        return concatenate(std::move(rows), false);
      }
      case Node::Cell: {
        // Values are stored whole and not joined, so {[1 2], 'ab'} is 1-by-2. What must match is
        // the number of elements per row: {1 2; 3} is an error, and {} is 0-by-0.
        const size_t rows = n.rows.size(), cols = rows ? n.rows.front().size() : 0;
        for (const auto& row : n.rows)
          if (row.size() != cols)
            raise("Dimensions of arrays being concatenated are not consistent.");
        ArrayPtr cell = newCell({rows, cols});
        for (size_t r = 0; r < rows; ++r)
          for (size_t c = 0; c < cols; ++c) {
            // Released because the cell owns its elements from here on; the parent link records
            // that. In {1 2; 3 4} the 3 (r = 1, c = 0) goes to slot 1 and the 2 to slot 2.
            mxArray* e = value(*n.rows[r][c]).release();
            e->parent = cell.get();
            cell->elements[r + c * rows] = e;
          }
        return cell;
      }
    }
    // The switch handles each Kind and returns, so a new Kind needs a case of its own or it ends
    // here.
    raise("Unknown expression.");
  }

 private:
  // args holds bare pointers, and values keeps the arrays alive until invoke returns. Growing
  // values moves the owners but not the arrays, so pointers taken earlier stay valid. Arguments
  // are evaluated from left to right.
  Results call(const Node& n, int nargout) {
    std::vector<ArrayPtr> values;
    Args args;
    for (const NodePtr& a : n.operands) {
      values.push_back(value(*a));
      args.push_back(values.back().get());
    }
    return host_.invoke(n.text, nargout, args);
  }

  Host& host_;
  Workspace& workspace_;
};

}  // namespace

// The whole program is parsed before anything runs, so a syntax error in the last statement means
// that none was executed. An error while running leaves the assignments of earlier statements in
// place.
void evaluate(Host& host, Workspace& workspace, const std::string& program) {
  const std::vector<Statement> statements = Parser(tokenize(program)).program();
  Machine machine(host, workspace);
  for (const Statement& s : statements) machine.run(s);
}

ArrayPtr evaluateExpression(Host& host, Workspace& workspace, const std::string& expression) {
  // The tree is kept in a variable because value() only borrows it.
  const NodePtr tree = Parser(tokenize(expression)).singleExpression();
  return Machine(host, workspace).value(*tree);
}

}  // namespace mexhost::detail
