#include "vexpr/symbols.h"

#include <cinttypes>
#include <climits>
#include <cstdlib>

#include "vexpr/error.h"
#include "vexpr/prefix_reduce.h"

namespace vexpr {

namespace {

// A type specifier of a declaration as the tree tags it, and as the source
// spells it.
struct TypeWord {
  const char* tag;
  const char* spelling;
  bool taken;  // one the datapath has a width for
  bool base;   // char, short, long or float, of which a declaration gives one
};

const TypeWord* typeWordOf(const std::string& tag) {
  static const TypeWord kWords[] = {
      {"T:Type_Char", "char", true, true},
      {"T:Type_Short", "short", true, true},
      {"T:Type_Long", "long", true, true},
      {"T:Type_Float", "float", true, true},
      {"T:Type_Unsigned", "unsigned", true, false},
      {"T:Type_Int", "int", false, false},
      {"T:Type_Double", "double", false, false},
      {"Type_Signed", "signed", false, false},
      {"T;Type_Void", "void", false, false},
      {"TYPE_ENUM_SPECIFIER", "enum", false, false},
      {"TYPE_STRUCTORUNION", "struct or union", false, false},
  };
  for (const TypeWord& word : kWords) {
    if (tag == word.tag) return &word;
  }
  return nullptr;
}

constexpr const char* kVariableTakes =
    "a variable is char, short, long or float, optionally unsigned";

// Decimal value of a constant's text as a 32-bit long: the digits up to the
// first other character, saturated the way strtol saturates.
int32_t decimalLong(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// 32-bit arithmetic with the wrap-around of the target's long.
int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

struct InitEntry {
  char op;  // '*', '+', '-', or 0 for a value
  int32_t value;
};

}  // namespace

void SymbolTable::buildSymbolTable(const TagList& tags, const TagPositions& positions,
                                   std::FILE* out, std::FILE* warnings) {
  entries_.assign(1, SymbolEntry());
  int32_t scope = 0;
  int32_t level = 0;
  for (size_t at = 0; at < tags.size(); ++at) {
    const std::string& tag = tags[at];
    if (tag == "{") {
      ++scope;
      ++level;
      SymbolEntry chainStart;
      chainStart.scope = scope;
      chainStart.level = level;
      entries_.push_back(chainStart);
    } else if (tag == "}") {
      --level;
    } else if (tag == "S:Declaration") {
      readDeclaration(tags, positions, at, out, warnings);
    }
  }
}

void SymbolTable::readDeclaration(const TagList& tags, const TagPositions& positions, size_t& at,
                                  std::FILE* out, std::FILE* warnings) {
  auto append = [&]() {
    SymbolEntry next;
    next.scope = entries_.back().scope;
    next.level = entries_.back().level;
    entries_.push_back(next);
  };
  if (entries_.back().inUse) append();
  entries_.back().inUse = true;
  bool named = false;
  // The type the declaration gives before its first name, as written.
  std::string written;
  bool hasBase = false;
  bool hasUnsigned = false;
  for (++at; at < tags.size() && tags[at] != "S:END"; ++at) {
    const std::string& tag = tags[at];
    SymbolEntry& entry = entries_.back();
    if (const TypeWord* word = typeWordOf(tag)) {
      // After the name the words are a parameter's, of a function declared.
      const std::string spelled =
          named || written.empty() ? word->spelling : written + " " + word->spelling;
      const bool repeated = !named && (word->base ? hasBase : hasUnsigned);
      if (!word->taken || repeated) {
        throw FatalError(formatText("Error: %s: the declaration holds the type %s; %s\n",
                                    placeText(positions[at]).c_str(), spelled.c_str(),
                                    kVariableTakes));
      }
      if (!named) {
        written = spelled;
        (word->base ? hasBase : hasUnsigned) = true;
      }
      entry.types->push_back(tag);
    } else if (tag == "T:Const" || tag == "T:Volatile") {
      if (!entry.qualifier.empty()) std::fputs("type qualifier already exists\n", warnings);
      entry.qualifier = tag;
    } else if (tag == "T:IDENTIFIER" && at + 1 < tags.size()) {
      if (!named && !hasBase) {
        // No width for its node: plain unsigned is C's unsigned int.
        const std::string gives = written.empty() ? "no type" : "only " + written;
        throw FatalError(formatText(
            "Error: Graph2 : No Type for Node %s: %s: the declaration gives %s; %s\n",
            tags[at + 1].c_str(), placeText(positions[at]).c_str(), gives.c_str(), kVariableTakes));
      }
      if (named) {
        std::shared_ptr<std::vector<std::string>> types = entry.types;
        append();
        entries_.back().inUse = true;
        entries_.back().types = types;
      }
      named = true;
      entries_.back().name = tags[++at];
      std::fprintf(out, "Scope %" PRId32 " ID %s\n", entries_.back().scope,
                   entries_.back().name.c_str());
    } else if (tag == "B:decl=init") {
      while (at < tags.size() && tags[at] != "T:start_expr") ++at;
      ++at;
      evaluateInitializer(tags, at, entries_.back(), out);
    }
  }
  if (at < tags.size()) entries_.back().complete = true;
}

// Folds the integer constants and the operators *, + and - of an initializer
// up to "T:end_expr"; other items are passed over. The value is informative
// only: an initializer that does not fold to one value keeps 0.
void SymbolTable::evaluateInitializer(const TagList& tags, size_t& at, SymbolEntry& entry,
                                      std::FILE* out) {
  std::vector<InitEntry> sequence;
  for (; at < tags.size() && tags[at] != "T:end_expr"; ++at) {
    const std::string& tag = tags[at];
    if (tag == "OP:*" || tag == "OP:+" || tag == "OP:-") {
      sequence.push_back({tag[3], 0});
    } else if (tag == "T:INTEGER_CONSTANT" && at + 1 < tags.size()) {
      sequence.push_back({0, decimalLong(tags[++at])});
    }
  }
  const bool folded = reducePrefix(
      sequence, -1, [](const InitEntry& e) { return e.op != 0; },
      [](const InitEntry& op, const InitEntry& right, const InitEntry& left) {
        const int64_t l = left.value;
        const int64_t r = right.value;
        return InitEntry{0, wrap(op.op == '*' ? l * r : op.op == '+' ? l + r : l - r)};
      },
      [](const std::vector<InitEntry>&) {});
  if (!folded) return;
  entry.initialValue = sequence[0].value;
  std::fprintf(out, "Value : %" PRId32, entry.initialValue);
}

std::vector<const SymbolEntry*> SymbolTable::declared() const {
  std::vector<const SymbolEntry*> result;
  for (const SymbolEntry& entry : entries_) {
    if (entry.inUse) result.push_back(&entry);
  }
  return result;
}

void SymbolTable::dumpSymbols(std::FILE* out) const {
  std::fputs("Start of Table\n", out);
  for (const SymbolEntry* entry : declared()) {
    std::fprintf(out, "%" PRId32 " %s ", entry->scope, entry->name.c_str());
    for (const std::string& type : *entry->types) std::fprintf(out, "%s ", type.c_str());
    std::fputs("\n", out);
  }
  std::fputs("End of Table\n", out);
}

}  // namespace vexpr
