// Symbol table of the declarations found in the tag list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vexpr/parser.h"

namespace vexpr {

struct SymbolEntry {
  std::string name;
  // Type tags of the declaration; the names of one declaration share them.
  std::shared_ptr<std::vector<std::string>> types = std::make_shared<std::vector<std::string>>();
  std::string qualifier;  // "T:Const" or "T:Volatile"
  int32_t scope = 0;
  int32_t level = 0;
  bool inUse = false;
  bool complete = false;
  int32_t initialValue = 0;
};

class SymbolTable {
 public:
  // Fills the table from the whole tag list, printing what it declares on
  // `trace` and a repeated type qualifier on `warnings`. A declaration of a
  // type the datapath has no width for ends the run, at the place that
  // `positions` gives for the item of `tags`.
  void buildSymbolTable(const TagList& tags, const TagPositions& positions, std::FILE* trace,
                        std::FILE* warnings);
  void dumpSymbols(std::FILE* out) const;

  // Entries in use, in the order of their declarations.
  std::vector<const SymbolEntry*> declared() const;

 private:
  void readDeclaration(const TagList& tags, const TagPositions& positions, size_t& at,
                       std::FILE* out, std::FILE* warnings);
  void evaluateInitializer(const TagList& tags, size_t& at, SymbolEntry& entry, std::FILE* out);

  // Entries of all chains in creation order; a chain starts at every "{".
  std::vector<SymbolEntry> entries_;
};

}  // namespace vexpr
