/*
 * Turns a readable list of C grammar rows into numbered rules, each with a recipe for the tree
 * value it yields and the trace text that goes with it. Small helper functions write the recipes
 * inside ruleRows(); the Grammar constructor then walks the rows in order, splits each right-hand
 * side at blanks and maps every word to a token code or a nonterminal number. Numbers are handed
 * out at first mention, so rule and nonterminal numbers both depend on row order. Nothing is
 * parsed or built into a tree here: values, traces and flags are data for whoever reads the rules.
 */
#include "vexpr/grammar.h"

#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vexpr {

namespace {

// Refers to the value of one right-hand symbol, counted from 1 over the whole right-hand side,
// punctuation and keywords included. In the primary_expression row for a parenthesised expression
// the expression is therefore arg(2), because the opening parenthesis is position 1. The position
// is not compared with the length of the row, so when a right-hand side changes, every arg() in
// its value has to be recounted by hand.
ValueSpec arg(int position) {
  ValueSpec v;
  // Without this the description would keep its default kind and read the same as nil(), whatever
  // position is stored.
  v.kind = ValueSpec::Kind::Arg;
  v.arg = position;
  return v;
}

// Stands for an absent child. It relies on a default-constructed ValueSpec meaning no value, the
// same state that the start rule and the marker rules keep because the constructor never assigns
// theirs. Forms with one operand pass it as the right child, as the prefix ++ row does, so that
// they still have the two-child shape of node().
ValueSpec nil() { return ValueSpec(); }

// Describes a new tree node without children. The kind is the same Node that node() uses, so the
// empty child list is what tells a leaf from a branch. Text defaults to None, which suits tags
// that say everything themselves, such as the one for const; rows for tokens whose spelling varies
// ask for more through leafText() and nameLeaf().
ValueSpec leaf(const char* tag, ValueSpec::Text text = ValueSpec::Text::None) {
  ValueSpec v;
  v.kind = ValueSpec::Kind::Node;
  v.tag = tag;
  v.text = text;
  return v;
}

// For tokens whose spelling has to survive in the tree. The four constant rows use it, since the
// tag alone says that there is an integer constant but would not tell a 3 from a 4.
ValueSpec leafText(const char* tag) { return leaf(tag, ValueSpec::Text::Copy); }
// Used by the identifier row alone, and asks for Text::Name where constants ask for Text::Copy, so
// the two can be handled differently. Every identifier in the tree comes through that one row,
// because the other rows name the nonterminal identifier and not the IDENTIFIER token. Changing
// this helper therefore changes all names at once.
ValueSpec nameLeaf(const char* tag) { return leaf(tag, ValueSpec::Text::Name); }

// Describes a new tree node with exactly two children. Longer sequences are nested to the right
// through nodes with an empty tag. A block with declarations and statements becomes the opening
// brace beside a node that holds the declarations beside a node that holds the statements beside
// the closing brace. A walk that goes left before right then meets brace, declarations, statements
// and brace in source order.
ValueSpec node(const char* tag, ValueSpec left, ValueSpec right,
               ValueSpec::Text text = ValueSpec::Text::None) {
  // Kind, tag and text are set by leaf(), so a branch differs from a leaf by its children and
  // nothing else.
  ValueSpec v = leaf(tag, text);
  // The order of the two pushes is the order of the children: index 0 is left, index 1 is right.
  // Both parameters are taken by value and moved on, so a deeply nested description is not copied
  // again at each level on its way up.
  v.children.push_back(std::move(left));
  v.children.push_back(std::move(right));
  return v;
}

// Only the comma form of argument_expression_list uses this. A first argument passes through
// unchanged as arg(1), so the three arguments a, b, c give two of these nodes, the outer one
// holding the node for a and b on its left and c on its right.
ValueSpec nodeText(const char* tag, ValueSpec left, ValueSpec right) {
  return node(tag, std::move(left), std::move(right), ValueSpec::Text::Copy);
}

// For text that does not depend on the input. Each fixed text in the rows ends with its own
// newline, and a new row has to bring one too if the trace is to keep one reduction to a line.
// Nothing derives the text from the row's symbols, so editing a right-hand side leaves the trace
// as it was.
TraceSpec trace(const char* text) { return {TraceSpec::Kind::Fixed, text}; }
// For the rows that reduce a constant or an identifier, where the interesting part is the token
// and not the rule. The prefixes end in a blank and carry no newline, unlike the fixed texts,
// because the token is meant to follow on the same line.
TraceSpec echo(const char* prefix) { return {TraceSpec::Kind::EchoToken, prefix}; }
// Relies on the default TraceSpec meaning no output. Four rows use it: the three that finish error
// recovery at a semicolon, and the one for string literals.
TraceSpec silent() { return {}; }

// Bit values, so that a row could carry both marks, though none does now. kLeavesRecovery stands
// on the three rows where a semicolon follows the error token directly: in a declaration, a struct
// declaration and a statement. The other rows with an error token go without it. kSetsRoot stands
// on the two translation_unit rows that take an external_declaration, so it applies again each
// time the program grows by one declaration; the row for a bare error has no such mark.
enum RuleFlags { kPlain = 0, kLeavesRecovery = 1, kSetsRoot = 2 };

// One grammar rule in the form a person edits. The constructor converts each row into a Rule and
// then drops it. ruleRows() fills the fields by position, so a field put in anywhere but at the
// end shifts the meaning of every row. The flags come last and have a default, which lets the many
// rows without flags leave them out.
struct RuleRow {
  // Entered directly as a nonterminal, without the token checks that symbolOf() makes for
  // right-hand words. A left-hand name must therefore not be spelled like a keyword or a named
  // token: the row would define a nonterminal, while the same word on a right-hand side would mean
  // the token.
  const char* lhs;
  // Quotes mark punctuation and operators; bare words are named tokens, keywords or nonterminals,
  // told apart by symbolOf(). As blanks separate the symbols, a quoted spelling cannot contain
  // one. The cast row, for example, splits into four symbols: parenthesis, type_name, parenthesis,
  // cast_expression.
  const char* rhs;  // symbols separated by blanks; {action} marks an inner action
  // Child order depends on the operator. Shifts and arithmetic put the right operand in the left
  // child: a - b - c first gives a minus node with children b and a, then a minus node with
  // children c and that first node. Comparisons, bitwise and logical operators keep source order,
  // so a < b has children a and b. Code that reads the children has to know which group a tag
  // belongs to, or it would swap the operands of a subtraction, division or shift.
  ValueSpec value;
  // Rows that merely pass a value up have a trace as well. A lone variable used as an expression
  // climbs from identifier through every precedence level to expression, which makes 18 reductions
  // with a trace and a single tree node.
  TraceSpec trace;
  int flags = kPlain;
};

// Token names as the right-hand sides spell them.
struct NamedToken {
  // Compared whole and with case: IDENTIFIER is the token, while identifier in lower case is the
  // nonterminal reduced from it.
  const char* name;
  int code;
};
// Has to list each token that a row writes as a bare word and that lookupKeyword() does not know,
// because a word found in neither place is taken for a nonterminal. The word error is here so that
// rows can say where parsing may pick up again after a syntax error. IDENTIFIER and TYPENAME are
// separate tokens and no row turns one into the other, so that choice has to be made before a
// token reaches these rules.
const NamedToken kNamedTokens[] = {
    {"DDD", DDD},
    {"CHARACTER_CONSTANT", CHARACTER_CONSTANT},
    {"FLOAT_CONSTANT", FLOAT_CONSTANT},
    {"INTEGER_CONSTANT", INTEGER_CONSTANT},
    {"STRING_LITERAL", STRING_LITERAL},
    {"IDENTIFIER", IDENTIFIER},
    {"TYPENAME", TYPENAME},
    {"ENUM_CONSTANT", ENUM_CONSTANT},
    {"OROR", OROR},
    {"ANDAND", ANDAND},
    {"EQU", EQU},
    {"NEQ", NEQ},
    {"LEQ", LEQ},
    {"GEQ", GEQ},
    {"SHL", SHL},
    {"SHR", SHR},
    {"ADDADD", ADDADD},
    {"SUBSUB", SUBSUB},
    {"PTR", PTR},
    {"error", ERROR_TOKEN},
};

// One row per rule, grouped by left-hand symbol, in the order that decides
// between two reductions.
// clang-format off
std::vector<RuleRow> ruleRows() {
  // Precedence lies in the chain of nonterminals from logical_or_expression down to
  // multiplicative_expression: in a + b * c the product is reduced first, because
  // additive_expression takes a whole multiplicative_expression on its right. Left recursion
  // groups these operators to the left; assignment and the conditional operator recurse on the
  // right. The two if rows leave an else after nested ifs open to two readings, and rows carry no
  // precedence to settle it, so the choice falls to whatever builds tables from the rules. Adding
  // or moving a row renumbers the rules behind it.
  return {
      {"translation_unit", "external_declaration", arg(1), trace("Top:translation_unit:external_declaration\n"), kSetsRoot},
      {"translation_unit", "translation_unit external_declaration", node("B:tran_unit ext_decl", arg(1), arg(2)), trace("Top:translation_unit:translation_unit external_declaration\n"), kSetsRoot},
      {"translation_unit", "error", arg(1), trace("translation_unit:error\n")},
      {"external_declaration", "function_definition", arg(1), trace("Node:external_declaration:function_definition\n")},
      {"external_declaration", "declaration", arg(1), trace("Node:external_declaration:declaration\n")},
      {"function_definition", "declaration_specifiers declarator declaration_list compound_statement", node("B:decl_spec decl decl_list comp_stat", arg(1), node("B:decl decl_list comp_stat", arg(2), node("B:decl_list comp_stat", arg(3), arg(4)))), trace("Branch:function_definition:declaration_specifiers declarator declaration_list compound_statement\n")},
      {"function_definition", "declaration_specifiers declarator compound_statement", node("B:decl_spec decl comp_stat", arg(1), node("B:decl comp_stat", arg(2), arg(3))), trace("Branch:function_definition:declaration_specifiers declarator compound_statement\n")},
      {"function_definition", "declarator declaration_list compound_statement", node("B:decl decl_list comp_stat", arg(1), node("B:decl_list comp_stat", arg(2), arg(3))), trace("Branch:function_definition:declarator declarator_list compound_statement\n")},
      {"function_definition", "declarator compound_statement", node("B:decl comp_stat", arg(1), arg(2)), trace("Branch:function_definition:declarator compound_statement\n")},
      {"function_definition", "declaration_specifiers error compound_statement", arg(1), trace("function_definition:declaration_specifiers error compound_statement\n")},
      {"function_definition", "declarator error compound_statement", arg(1), trace("function_definition:declarator error compound_statement\n")},
      {"declaration", "declaration_specifiers init_declarator_list ';'", node("S:Declaration", node("B:decl_spec init_decl_list", arg(1), arg(2)), leaf("S:END")), trace("Branch:declaration:declaration_specifiers init_declarator_list\n")},
      {"declaration", "declaration_specifiers {action} ';'", arg(1), trace("Node:declaration:declaration_specifiers\n")},
      {"declaration", "identifier identifier_list ';' {action} ';'", arg(1), trace("Branch:declaration:identifier identifier_list\n")},
      {"declaration", "identifier identifier '[' identifier ']' ';' {action} ';'", arg(1), trace("Branch:declaration:identifier identifier [identifier]\n")},
      {"declaration", "identifier '*' identifier ';' {action} ';'", arg(1), trace("Branch:declaration:identifier * identifier\n")},
      {"declaration", "declaration_specifiers error ';'", arg(1), silent(), kLeavesRecovery},
      {"declaration_list", "declaration", arg(1), trace("Node:declaration_list:declaration\n")},
      {"declaration_list", "declaration_list declaration", node("B:decl_list decl", arg(1), arg(2)), trace("Branch:declaration_list:declaration_list declaration\n")},
      {"declaration_specifiers", "storage_class_specifier", arg(1), trace("Node:declaration_specifiers: storage_class_specifier\n")},
      {"declaration_specifiers", "storage_class_specifier declaration_specifiers", node("B:storage_class_decl_spec", arg(1), arg(2)), trace("Branch:declaration_specifiers: storage_class_specifier declaration_specifiers\n")},
      {"declaration_specifiers", "type_qualifier", arg(1), trace("Node:declaration_specifiers: type_qualifier\n")},
      {"declaration_specifiers", "type_qualifier declaration_specifiers", node("B:type_qualifier_decl_spec", arg(1), arg(2)), trace("Branch:declaration_specifiers: type_qualifier declaration_specifiers\n")},
      {"declaration_specifiers", "type_specifier", arg(1), trace("Node:declaration_specifiers: type_specifier\n")},
      {"declaration_specifiers", "type_specifier declaration_specifiers", node("type_spec_decl_spec", arg(1), arg(2)), trace("Branch:declaration_specifiers: type_specifier declaration_specifiers\n")},
      {"storage_class_specifier", "auto", leaf("T:Auto"), trace("T:storage_class_specifier:Auto\n")},
      {"storage_class_specifier", "extern", leaf("T:Extern"), trace("T:storage_class_specifier:Extern\n")},
      {"storage_class_specifier", "register", leaf("T:Register"), trace("T:storage_class_specifier:Register\n")},
      {"storage_class_specifier", "static", leaf("T:Static"), trace("T:storage_class_specifier:Static\n")},
      {"storage_class_specifier", "typedef", leaf("T:Typedef"), trace("T:storage_class_specifier:Typedef\n")},
      {"type_specifier", "char", leaf("T:Type_Char"), trace("T:type_specifier:Char\n")},
      {"type_specifier", "double", leaf("T:Type_Double"), trace("T:type_specifier:Double\n")},
      {"type_specifier", "float", leaf("T:Type_Float"), trace("T:type_specifier:Float\n")},
      {"type_specifier", "int", leaf("T:Type_Int"), trace("T:type_specifier:Int\n")},
      {"type_specifier", "long", leaf("T:Type_Long"), trace("T:type_specifier:Long\n")},
      {"type_specifier", "short", leaf("T:Type_Short"), trace("T:type_specifier:Short\n")},
      {"type_specifier", "signed", leaf("Type_Signed"), trace("T:type_specifier:Signed\n")},
      {"type_specifier", "unsigned", leaf("T:Type_Unsigned"), trace("T:type_specifier:Unsigned\n")},
      {"type_specifier", "void", leaf("T;Type_Void"), trace("T:type_specifier:Void\n")},
      {"type_specifier", "typedef_name", leaf("T:Typedef_Name"), trace("T:type_specifier:typedef_name\n")},
      {"type_specifier", "enum_specifier", leaf("TYPE_ENUM_SPECIFIER"), trace("T:type_specifier:enum_specifier\n")},
      {"type_specifier", "struct_or_union_specifier", leaf("TYPE_STRUCTORUNION"), trace("T:type_specifier:struct_or_union_specifier\n")},
      {"type_qualifier", "const", leaf("T:Const"), trace("T:type_qualifier:Const\n")},
      {"type_qualifier", "volatile", leaf("T:Volatile"), trace("T:type_qualifier:Volatile\n")},
      {"struct_or_union_specifier", "struct_or_union identifier '{' struct_declaration_list '}'", arg(1), trace("struct_or_union_specifier:struct_or_union identifier {struct_declaration_list}\n")},
      {"struct_or_union_specifier", "struct_or_union '{' struct_declaration_list '}'", arg(1), trace("struct_or_union_specifier:struct_or_union {struct_declaration_list}\n")},
      {"struct_or_union_specifier", "struct_or_union identifier", arg(1), trace("struct_or_union_specifier:struct_or_union identifier\n")},
      {"struct_or_union", "struct", arg(1), trace("struct_or_union:Struct\n")},
      {"struct_or_union", "union", arg(1), trace("struct_or_union:Union\n")},
      {"struct_declaration_list", "struct_declaration", arg(1), trace("struct_declarator_list:struct_declarator\n")},
      {"struct_declaration_list", "struct_declaration_list struct_declaration", arg(1), trace("struct_declarator_list:struct_declarator_list, struct_declarator\n")},
      {"init_declarator_list", "init_declarator", arg(1), trace("Node:init_declarator_list:init_declarator\n")},
      {"init_declarator_list", "init_declarator_list ',' init_declarator", node("B:init_decl_list,init_decl", arg(1), arg(3)), trace("Branch:init_declarator_list:init_declarator_list,init_declarator\n")},
      {"init_declarator", "declarator", arg(1), trace("Node:init_declarator_list:declarator\n")},
      {"init_declarator", "declarator '=' initializer", node("", arg(1), node("B:decl=init", arg(3), nil())), trace("Branch:init_declarator_list:declarator = initializer\n")},
      {"struct_declaration", "specifier_qualifier_list struct_declarator_list ';'", arg(1), trace("struct_declaration: specifier_qualifier_list struct_declarator_list\n")},
      {"struct_declaration", "error ';'", arg(1), silent(), kLeavesRecovery},
      {"specifier_qualifier_list", "type_specifier specifier_qualifier_list", arg(1), trace("specifier_qualifier_list:type_specifier specifier_qualifier_list\n")},
      {"specifier_qualifier_list", "type_qualifier specifier_qualifier_list", arg(1), trace("specifier_qualifier_list:type_qualifier specifier_qualifier_list\n")},
      {"specifier_qualifier_list", "type_specifier", arg(1), trace("specifier_qualifier_list:type_specifier\n")},
      {"specifier_qualifier_list", "type_qualifier", arg(1), trace("specifier_qualifier_list:type_qualifier\n")},
      {"struct_declarator_list", "struct_declarator", arg(1), trace("struct_declarator_list:struct_declarator\n")},
      {"struct_declarator_list", "struct_declarator_list ',' struct_declarator", arg(1), trace("struct_declarator_list:struct_declarator_list,struct_declarator\n")},
      {"struct_declarator", "declarator", arg(1), trace("struct_declarator:declarator\n")},
      {"struct_declarator", "declarator ':' constant_expression", arg(1), trace("struct_declarator:declarator:constant_expression\n")},
      {"struct_declarator", "':' constant_expression", arg(1), trace("struct_declarator:constant_expression\n")},
      {"enum_specifier", "enum identifier '{' enumerator_list '}'", arg(1), trace("enum_specifier:Enum identifier {enumerator_list}\n")},
      {"enum_specifier", "enum '{' enumerator_list '}'", arg(1), trace("enum_specifier:Enum {enumerator_list}\n")},
      {"enum_specifier", "enum identifier", arg(1), trace("enum_specifier:Enum identifier\n")},
      {"enumerator_list", "enumerator", arg(1), trace("enumerator_list:enumerator\n")},
      {"enumerator_list", "enumerator_list ',' enumerator", arg(1), trace("enumerator_list:enumerator_list,enumerator\n")},
      {"enumerator", "identifier", arg(1), trace("enumerator:identifier\n")},
      {"enumerator", "identifier '=' constant_expression", arg(1), trace("enumerator:identifier = constant_expression\n")},
      {"enumerator", "error", arg(1), trace("enumerator:error\n")},
      {"declarator", "pointer direct_declarator", node("B:pointer direct_decl", arg(1), arg(2)), trace("Branch:declarator:pointer direct_declarator\n")},
      {"declarator", "direct_declarator", arg(1), trace("Node:declarator:direct_declarator\n")},
      {"direct_declarator", "identifier", arg(1), trace("Node:direct_declarator:identifier\n")},
      {"direct_declarator", "'(' declarator ')'", node("B:(direct_decl)", arg(2), nil()), trace("Branch:direct_declarator:(declarator)\n")},
      {"direct_declarator", "direct_declarator '[' constant_expression ']'", node("B:direct_decl[const_exp]", arg(1), arg(3)), trace("Branch:direct_declarator:direct_declarator [constant_expression]\n")},
      {"direct_declarator", "direct_declarator '[' ']'", node("B:direct_decl[]", arg(1), nil()), trace("Branch:direct_declarator:direct_declarator []\n")},
      {"direct_declarator", "direct_declarator '(' parameter_type_list ')'", node("B:direct_decl(parm_type_list)", arg(1), arg(3)), trace("Branch:direct_declarator:direct_declarator (parameter_type_list)\n")},
      {"direct_declarator", "direct_declarator '(' identifier_list ')'", node("B:direct_decl(id_list)", arg(1), arg(3)), trace("Branch:direct_declarator:direct_declarator (identifier_list)\n")},
      {"direct_declarator", "direct_declarator '(' ')'", node("B:direct_decl()", arg(1), nil()), trace("Branch:direct_declarator:direct_declarator ()\n")},
      {"pointer", "'*' type_qualifier_list", node("B:*type_q_list", arg(2), nil()), trace("Branch:pointer: * type_qualifier_list\n")},
      {"pointer", "'*'", leaf("B:*"), trace("T:pointer: *\n")},
      {"pointer", "'*' type_qualifier_list pointer", node("B:* type_q_list pointer", arg(2), arg(3)), trace("Branch:pointer: * type_qualifier_list pointer\n")},
      {"pointer", "'*' pointer", node("B:* pointer", arg(2), nil()), trace("Branch:pointer: * pointer\n")},
      {"type_qualifier_list", "type_qualifier", arg(1), trace("Node:type_qualifier_list:type_qualifier\n")},
      {"type_qualifier_list", "type_qualifier_list type_qualifier", node("B:type_q_list type_q", arg(1), arg(2)), trace("Branch:type_qualifier_list:type_qualifier_list type_qualifier\n")},
      {"parameter_type_list", "parameter_list", arg(1), trace("Node:parameter_type_list:parameter_list\n")},
      {"parameter_type_list", "parameter_list ',' DDD", node("B:parm_list,DDD", arg(1), nil()), trace("Branch:parameter_type_list:parameter_list, DDD\n")},
      {"parameter_list", "parameter_declaration", arg(1), trace("Node:parameter_list:parameter_declaration\n")},
      {"parameter_list", "parameter_list ',' parameter_declaration", node("B:parm_list,parm_decl", arg(1), arg(3)), trace("Branch:parameter_list:parameter_list, parameter_declaration\n")},
      {"parameter_declaration", "declaration_specifiers declarator", node("B:decl_spec_decl", arg(1), arg(2)), trace("Branch:parameter_declaration:declaration_specifiers declarator\n")},
      {"parameter_declaration", "declaration_specifiers abstract_declarator", node("B:decl_spec_abs_decl", arg(1), arg(2)), trace("Branch:parameter_declaration:declaration_specifiers abstract_declarator\n")},
      {"parameter_declaration", "declaration_specifiers", arg(1), trace("Node:parameter_declaration:declaration_specifiers\n")},
      {"parameter_declaration", "declaration_specifiers error", arg(1), trace("parameter_declaration:declaration_specifiers error\n")},
      {"identifier_list", "identifier", arg(1), trace("Node:identifier_list:identifier\n")},
      {"identifier_list", "identifier_list ',' identifier", node("id_list,id", arg(1), arg(3)), trace("Branch:identifier_list:identifier_list,identifier\n")},
      {"identifier_list", "error", arg(1), trace("identifier_list:error\n")},
      {"initializer", "assignment_expression", node("T:start_expr", arg(1), leaf("T:end_expr")), trace("Node:initializer:assignment_expression\n")},
      {"initializer", "'{' initializer_list '}'", node("B:{init_list}", arg(2), nil()), trace("Branch:Linitializer:{initializer_list}\n")},
      {"initializer", "'{' initializer_list ',' '}'", node("B:{init_list,}", arg(2), nil()), trace("Branch:initializer:{initializer_list,}\n")},
      {"initializer_list", "initializer", arg(1), trace("Node:initializer_list:initializer\n")},
      {"initializer_list", "initializer_list ',' initializer", node("B:init_list,init_list", arg(1), arg(3)), trace("Branch:initializer_list:initializer_list,initializer\n")},
      {"initializer_list", "error", arg(1), trace("initializer_list:error\n")},
      {"type_name", "specifier_qualifier_list abstract_declarator", arg(1), trace("type_name:specifier_qualifier_list abstract_declarator\n")},
      {"type_name", "specifier_qualifier_list", arg(1), trace("type_name:specifier_qualifier_list\n")},
      {"abstract_declarator", "pointer", arg(1), trace("abstract_declarator:pointer\n")},
      {"abstract_declarator", "pointer direct_abstract_declarator", arg(1), trace("abstract_declarator:pointer direct_abstract_declarator\n")},
      {"abstract_declarator", "direct_abstract_declarator", arg(1), trace("abstract_declarator:direct_abstract_declarator\n")},
      {"direct_abstract_declarator", "'(' abstract_declarator ')'", arg(1), trace("direct_abstract_declarator:(abstract_declarator)\n")},
      {"direct_abstract_declarator", "direct_abstract_declarator '[' constant_expression ']'", arg(1), trace("direct_abstract_declarator:direct_abstract_declarator[constant_expression]\n")},
      {"direct_abstract_declarator", "direct_abstract_declarator '[' ']'", arg(1), trace("direct_abstract_declarator:direct_abstract_declarator[]\n")},
      {"direct_abstract_declarator", "'[' constant_expression ']'", arg(1), trace("direct_abstract_declarator:[constant_expression]\n")},
      {"direct_abstract_declarator", "'[' ']'", arg(1), trace("direct_abstract_declarator:[]\n")},
      {"direct_abstract_declarator", "direct_abstract_declarator '(' parameter_type_list ')'", arg(1), trace("direct_abstract_declarator:direct_abstract_declarator(parameter_type_list)\n")},
      {"direct_abstract_declarator", "direct_abstract_declarator '(' ')'", arg(1), trace("direct_abstract_declarator:direct_abstract_declarator()\n")},
      {"direct_abstract_declarator", "'(' parameter_type_list ')'", arg(1), trace("direct_abstract_declarator:(parameter_type_list)\n")},
      {"direct_abstract_declarator", "'(' ')'", arg(1), trace("direct_abstract_declarator:()\n")},
      {"typedef_name", "TYPENAME", node("B:Typedef", arg(1), nil()), trace("Branch:typedef_name:TYPENAME\n")},
      {"statement", "labeled_statement", arg(1), trace("Node:statement:labeled_statement\n")},
      {"statement", "expression_statement", arg(1), trace("Node:statement:expression_statement\n")},
      {"statement", "compound_statement", arg(1), trace("Node:statement:compound_statement\n")},
      {"statement", "selection_statement", arg(1), trace("Node:statement:selection_statement\n")},
      {"statement", "iteration_statement", arg(1), trace("Node:statement:iteration_statement\n")},
      {"statement", "jump_statement", arg(1), trace("Node:statement:jump_statement\n")},
      {"statement", "error ';'", arg(1), silent(), kLeavesRecovery},
      {"labeled_statement", "identifier ':' statement", node("B:ID:statement", arg(1), arg(3)), trace("Branch:labeled_statement:identifier:statement\n")},
      {"labeled_statement", "case constant_expression ':' statement", node("B:case_expression:statement", arg(2), arg(4)), trace("Branch:labeled_statement:Case constant_expression : statement\n")},
      {"labeled_statement", "default ':' statement", node("B:default:statement", arg(3), nil()), trace("Branch:labeled_statement:Default : statement\n")},
      {"expression_statement", "expression ';'", node("T:start_expr_stat", arg(1), leaf("T:end_expr_stat")), trace("Node:expression_statement:expression\n")},
      {"expression_statement", "';'", leaf(""), trace("T:expression_statement:\n")},
      {"compound_statement", "'{' declaration_list statement_list '}'", node("B:{decl_list,statement_list}", leaf("{"), node("", arg(2), node("", arg(3), leaf("}")))), trace("Branch:compound_statement:declaration_list statement_list\n")},
      {"compound_statement", "'{' declaration_list '}'", node("B:{decl_list}", leaf("{"), node("", arg(2), leaf("}"))), trace("Branch:compound_statement:{declaration_list}\n")},
      {"compound_statement", "'{' statement_list '}'", node("B:{statement_list}", leaf("{"), node("", arg(2), leaf("}"))), trace("Branch:compound_statement:{statement_list}\n")},
      {"compound_statement", "'{' '}'", leaf("T:{}"), trace("T:compound_statement:{}\n")},
      {"statement_list", "statement", arg(1), trace("Node:statement_list:statement\n")},
      {"statement_list", "statement_list statement", node("B:statement_list", arg(1), arg(2)), trace("Branch:statement_list:statement_list statement\n")},
      {"selection_statement", "if '(' expression ')' statement", arg(1), trace("selection_statement:If (expression) statement\n")},
      {"selection_statement", "if '(' expression ')' statement else statement", arg(1), trace("selection_statement:If (expression) statement Else statement\n")},
      {"selection_statement", "switch '(' expression ')' statement", arg(1), trace("selection_statement:Switch (expression) statement\n")},
      {"iteration_statement", "while '(' expression ')' statement", arg(1), trace("iteration_statement:While (expression) statement\n")},
      {"iteration_statement", "do statement while '(' expression ')' ';'", arg(1), trace("iteration_statement:Do statement While (expression)\n")},
      {"iteration_statement", "for '(' expression ';' expression ';' expression ')' statement", arg(1), trace("iteration_statement:for expression;expression;expression statement)\n")},
      {"iteration_statement", "for '(' expression ';' expression ';' ')' statement", arg(1), trace("iteration_statement:for expression;expression; statement)\n")},
      {"iteration_statement", "for '(' expression ';' ';' expression ')' statement", arg(1), trace("iteration_statement:for expression;;expression statement)\n")},
      {"iteration_statement", "for '(' expression ';' ';' ')' statement", arg(1), trace("iteration_statement:for expression;; statement)\n")},
      {"iteration_statement", "for '(' ';' expression ';' expression ')' statement", arg(1), trace("iteration_statement:for ;expression;expression statement)\n")},
      {"iteration_statement", "for '(' ';' expression ';' ')' statement", arg(1), trace("iteration_statement:for ;expression; statement)\n")},
      {"iteration_statement", "for '(' ';' ';' expression ')' statement", arg(1), trace("iteration_statement:for ;;expression statement)\n")},
      {"iteration_statement", "for '(' ';' ';' ')' statement", arg(1), trace("iteration_statement:for ;; statement)\n")},
      {"iteration_statement", "for '(' error ')' statement", arg(1), trace("iteration_statement:for error statement)\n")},
      {"jump_statement", "goto identifier ';'", node("B:Goto", arg(2), nil()), trace("Branch:jump_statement:Goto identifier\n")},
      {"jump_statement", "continue ';'", leaf("T:Continue"), trace("T:jump_statement:Continue\n")},
      {"jump_statement", "break ';'", leaf("T:Break"), trace("T:jump_statement:Break\n")},
      {"jump_statement", "return expression ';'", node("B:Return_expression", arg(1), nil()), trace("B:jump_statement:Return expression\n")},
      {"jump_statement", "return ';'", leaf("B:Return"), trace("T:jump_statement:Return\n")},
      {"expression", "assignment_expression", arg(1), trace("Node:expression:assignment_expression\n")},
      {"expression", "expression ',' assignment_expression", node("B:expression,expression", arg(1), arg(3)), trace("Branch:expression:expression , assignment_expression\n")},
      {"expression", "expression error assignment_expression", arg(1), trace("Branch:expression:expression error assignment_expression\n")},
      {"assignment_expression", "conditional_expression", arg(1), trace("Node:assignment_expression:conditional_expression\n")},
      {"assignment_expression", "unary_expression assignment_operator assignment_expression", node("B:assignment_expression", arg(1), node("B:=expression", arg(2), arg(3))), trace("Branch:assignment_expression:unary_expression assignment_operator assignment_expression\n")},
      {"assignment_operator", "'='", leaf("T:="), trace("T:assignment_operator:=\n")},
      {"assignment_operator", "'*='", leaf("T:*="), trace("T:assignment_operator:*=\n")},
      {"assignment_operator", "'/='", leaf("T:/="), trace("T:assignment_operator:/=\n")},
      {"assignment_operator", "'%='", leaf("T:%="), trace("T:assignment_operator:%=\n")},
      {"assignment_operator", "'+='", leaf("T:+="), trace("T:assignment_operator:+=\n")},
      {"assignment_operator", "'-='", leaf("T:-="), trace("T:assignment_operator:-=\n")},
      {"assignment_operator", "'<<='", leaf("T:<<="), trace("T:assignment_operator:<<=\n")},
      {"assignment_operator", "'>>='", leaf("T:>>="), trace("T:assignment_operator:>>=\n")},
      {"assignment_operator", "'&='", leaf("T:&="), trace("T:assignment_operator:&=\n")},
      {"assignment_operator", "'|='", leaf("T:|="), trace("T:assignment_operator:|=\n")},
      {"assignment_operator", "'^='", leaf("T:^="), trace("T:assignment_operator:=^\n")},
      {"conditional_expression", "logical_or_expression", arg(1), trace("Node:conditional_expression:logical_or_expression\n")},
      {"conditional_expression", "logical_or_expression '?' expression ':' conditional_expression", node("OP:?", arg(1), node("OP:??", arg(2), arg(3))), trace("Branch:conditional_expression:logical_or_expression ? expression:conditinal_expression\n")},
      {"constant_expression", "conditional_expression", arg(1), trace("Node:constant_expression:conditional_expression\n")},
      {"logical_or_expression", "logical_and_expression", arg(1), trace("Node:logical_or_expression:logical_and_expression\n")},
      {"logical_or_expression", "logical_or_expression OROR logical_and_expression", node("OP:a||b", arg(1), arg(3)), trace("Branch:logical_or_expression:logical_or_expression OROR logical_and_expression\n")},
      {"logical_and_expression", "inclusive_or_expression", arg(1), trace("Node:logical_and_expression:inclusive_or_expression\n")},
      {"logical_and_expression", "logical_and_expression ANDAND inclusive_or_expression", node("OP:a&&b", arg(1), arg(3)), trace("Branch:logical_and_expression:logical_and_expression ANDAND inclusive_or_expression\n")},
      {"inclusive_or_expression", "exclusive_or_expression", arg(1), trace("Node:inclusive_or_expression:exclusive_or_expression\n")},
      {"inclusive_or_expression", "inclusive_or_expression '|' exclusive_or_expression", node("OP:a|b", arg(1), arg(3)), trace("Branch:inclusive_or_expression:inclusive_or_expression exclusive_or_expression\n")},
      {"exclusive_or_expression", "and_expression", arg(1), trace("Node:exclusive_or_expression:and_expression\n")},
      {"exclusive_or_expression", "exclusive_or_expression '^' and_expression", node("OP:a^b", arg(1), arg(3)), trace("Branch:exclusive_or_expression:exclusive_or_expression ^ and_expression\n")},
      {"and_expression", "equality_expression", arg(1), trace("Node:and_expression:equality_expression\n")},
      {"and_expression", "and_expression '&' equality_expression", node("OP:a&b", arg(1), arg(3)), trace("Branch:and_expression:and_expression & equality_expression\n")},
      {"equality_expression", "relational_expression", arg(1), trace("Node:equality_expression:relational_expression\n")},
      {"equality_expression", "equality_expression EQU relational_expression", node("OP:a==b", arg(1), arg(3)), trace("Branch:equality_expression:equality_expression EQU relational_expression\n")},
      {"equality_expression", "equality_expression NEQ relational_expression", node("OP:a!=b", arg(1), arg(3)), trace("Branch:equality_expression:equality_expression NEQ relational_expression\n")},
      {"relational_expression", "shift_expression", arg(1), trace("Node:relational_expression:shift_expression\n")},
      {"relational_expression", "relational_expression '<' shift_expression", node("OP:a<b", arg(1), arg(3)), trace("Branch:relational_expression:relational_expression < shift_expression\n")},
      {"relational_expression", "relational_expression '>' shift_expression", node("OP:a>b", arg(1), arg(3)), trace("Branch:relational_expression:relational_expression > shift_expression\n")},
      {"relational_expression", "relational_expression LEQ shift_expression", node("OP:a<=b", arg(1), arg(3)), trace("Branch:relational_expression:relational_expression LEQ shift_expression\n")},
      {"relational_expression", "relational_expression GEQ shift_expression", node("OP:a>=b", arg(1), arg(3)), trace("Branch:relational_expression:relational_expression GEQ shift_expression\n")},
      {"shift_expression", "additive_expression", arg(1), trace("Node:shift_expression:additive_expression\n")},
      {"shift_expression", "shift_expression SHL additive_expression", node("OP:<<", arg(3), arg(1)), trace("Branch:shift_expression:shift_expression SHL additive_expression\n")},
      {"shift_expression", "shift_expression SHR additive_expression", node("OP:>>", arg(3), arg(1)), trace("Branch:shift_expression:shift_expression SHR additive_expression\n")},
      {"additive_expression", "multiplicative_expression", arg(1), trace("Node:additive_expression:multiplicative_expression\n")},
      {"additive_expression", "additive_expression '+' multiplicative_expression", node("OP:+", arg(3), arg(1)), trace("Branch:additive_expression:additive_expression + multiplicative_expression\n")},
      {"additive_expression", "additive_expression '-' multiplicative_expression", node("OP:-", arg(3), arg(1)), trace("Branch:additive_expression:additive_expression - multiplicative_expression\n")},
      {"multiplicative_expression", "cast_expression", arg(1), trace("Node:multiplicative_expression:cast_expression\n")},
      {"multiplicative_expression", "multiplicative_expression '*' cast_expression", node("OP:*", arg(3), arg(1)), trace("Branch:multiplicative_expression:multiplicative_expression * cast_expression\n")},
      {"multiplicative_expression", "multiplicative_expression '/' cast_expression", node("OP:/", arg(3), arg(1)), trace("Branch:multiplicative_expression:multiplicative_expression / cast_expression\n")},
      {"multiplicative_expression", "multiplicative_expression '%' cast_expression", node("OP:%", arg(3), arg(1)), trace("Branch:multiplicative_expression:multiplicative_expression % cast_expression\n")},
      {"cast_expression", "unary_expression", arg(1), trace("Node:cast_expression:unary_expression\n")},
      {"cast_expression", "'(' type_name ')' cast_expression", node("OP:cast", arg(1), arg(3)), trace("Branch:cast_expression:(type_name )cast_expression\n")},
      {"unary_expression", "postfix_expression", arg(1), trace("Node:unary_expression:postfix_expression\n")},
      {"unary_expression", "ADDADD unary_expression", node("OP:++a", arg(2), nil()), trace("Branch:unary_expression:ADDADD unary_expression\n")},
      {"unary_expression", "SUBSUB unary_expression", node("OP:--a", arg(2), nil()), trace("unary_expression:SUBSUB unary_expression\n")},
      {"unary_expression", "unary_operator cast_expression", node("OP:unaryoperator castexpression", arg(1), arg(2)), trace("unary_expression:unaryoperator castexpression\n")},
      {"unary_expression", "sizeof unary_expression", node("OP:Sizeof expression", arg(2), nil()), trace("unary_expression:Sizeof unary_expression\n")},
      {"unary_expression", "sizeof '(' type_name ')'", node("OP:Sizeof(a)", arg(2), nil()), trace("unary_expression:Sizeof(typename)\n")},
      {"unary_operator", "'&'", leaf("UOP:&"), trace("unary_operator:&\n")},
      {"unary_operator", "'*'", leaf("UOP:*"), trace("unary_operator:*\n")},
      {"unary_operator", "'+'", leaf("UOP:+"), trace("unary_operator:+\n")},
      {"unary_operator", "'-'", leaf("UOP:-"), trace("unary_operator:-\n")},
      {"unary_operator", "'~'", leaf("UOP:~"), trace("unary_operator:~\n")},
      {"unary_operator", "'!'", leaf("UOP:!"), trace("unary_operator:!\n")},
      {"postfix_expression", "primary_expression", arg(1), trace("Node:postfix_expression:primary_expression\n")},
      {"postfix_expression", "postfix_expression '[' expression ']'", node("B:postfix_expression[expression]", arg(1), arg(2)), trace("Branch:postfix_expression:postfix_expression[expression]\n")},
      {"postfix_expression", "postfix_expression '(' argument_expression_list ')'", node("B:postfix_expression(argument_expression_list)", arg(1), arg(2)), trace("Branch:postfix_expression:postfix_expression(argument_expression_list)\n")},
      {"postfix_expression", "postfix_expression '(' ')'", node("B:postfix_expression()", arg(1), arg(2)), trace("Branch:postfix_expression:postfix_expression()\n")},
      {"postfix_expression", "postfix_expression '.' identifier", node("B:postfix_expression.identifier", arg(1), arg(2)), trace("Branch:postfix_expression:postfix_expression.identifier\n")},
      {"postfix_expression", "postfix_expression PTR identifier", node("B:postfix_expressionPTRidentifier", arg(1), arg(2)), trace("Branch:postfix_expression:postfix_expression PTR identifier\n")},
      {"postfix_expression", "postfix_expression ADDADD", node("B:postfix_expression++", arg(1), nil()), trace("Branch:postfix_expression:postfix_expression ADDADD\n")},
      {"postfix_expression", "postfix_expression SUBSUB", node("B:postfix_expression--", arg(1), nil()), trace("Branch:postfix_expression:postfix_expression SUBSUB\n")},
      {"primary_expression", "identifier", arg(1), trace("Node:primary_expression:identifier\n")},
      {"primary_expression", "constant", arg(1), trace("Node:primary_expression:constant\n")},
      {"primary_expression", "string", arg(1), trace("Node:primary_expression:string\n")},
      {"primary_expression", "'(' expression ')'", arg(2), trace("Node:primary_expression:(expression)\n")},
      {"argument_expression_list", "assignment_expression", arg(1), trace("Node:assignment_expression\n")},
      {"argument_expression_list", "argument_expression_list ',' assignment_expression", nodeText("B:argument_expression_list,assignment_expression", arg(1), arg(3)), trace("Branch:argument_expression_list,assignment_expression\n")},
      {"constant", "INTEGER_CONSTANT", leafText("T:INTEGER_CONSTANT"), echo("INTEGER CONSTANT ")},
      {"constant", "CHARACTER_CONSTANT", leafText("T:CHARACTER_CONSTANT"), echo("CHAR CONSTANT ")},
      {"constant", "FLOAT_CONSTANT", leafText("T:FLOAT_CONSTANT"), echo("FLOAT CONSTANT ")},
      {"constant", "ENUM_CONSTANT", leafText("T:ENUM_CONSTANT"), echo("ENUM CONSTANT ")},
      {"identifier", "IDENTIFIER", nameLeaf("T:IDENTIFIER"), echo("ID ")},
      {"string", "STRING_LITERAL", arg(1), silent()},
  };
}
// clang-format on

}  // namespace

// The function-local static is built at the first call, and the language makes other threads that
// arrive meanwhile wait until it is complete. If the constructor throws, the static counts as not
// built and the next call tries again. The reference stays good until statics are destroyed at
// exit, and being const it lets callers share the table without changing it.
const Grammar& Grammar::cGrammar() {
  static const Grammar grammar;
  return grammar;
}

// Looks a name up without adding it. The symbol number is the name's index in nonterminalNames_
// plus kFirstNonterminal, so entries must keep their places once a rule uses their number. Only
// nonterminals are found: for a token name such as IDENTIFIER the answer is -1, since symbolOf()
// never enters those. The search is linear and runs for nearly every word while the grammar is
// built.
int Grammar::nonterminal(const std::string& name) const {
  for (size_t i = 0; i < nonterminalNames_.size(); ++i) {
    // The start symbol, entered first, has index 0 and so the number kFirstNonterminal itself;
    // translation_unit, entered second, has the number after it.
    if (nonterminalNames_[i] == name) return kFirstNonterminal + static_cast<int>(i);
  }
  // Told from a real symbol by its sign alone: internNonterminal() tests for >= 0, so nonterminal
  // numbers must not be negative.
  return -1;
}

// Gives a name one number however often it appears and on whichever side. A row may mention a
// symbol before any row defines it, as the first row does with external_declaration; the number is
// fixed at that mention, and the later left-hand side finds it again. Rows can therefore refer
// forward and to themselves without a separate pass to declare names.
int Grammar::internNonterminal(const std::string& name) {
  const int found = nonterminal(name);
  // Without this return a second mention would get a second number, and the rules that define a
  // symbol would no longer belong to the symbol that other rules use.
  if (found >= 0) return found;
  nonterminalNames_.push_back(name);
  // The size is read after the push, so one less is the index of the new name. With three names
  // stored before, the size is now 4 and the index 3, the same number that nonterminal() will
  // return for it from here on.
  return kFirstNonterminal + static_cast<int>(nonterminalNames_.size()) - 1;
}

// Maps one right-hand word to its symbol number. The tests go from the most specific to the least:
// quoted spelling, named token, keyword, and at last nonterminal, which is entered if it is new.
// Because of that last step a call can change nonterminalNames_, and a bare word that matches no
// token is accepted without complaint; only an unknown quoted operator throws.
int Grammar::symbolOf(const std::string& name) {
  // Three characters are the least that leave something between the quotes. The length test comes
  // first, so front() and back() are never called on an empty string, and a lone quote character
  // is not mistaken for a pair.
  if (name.size() >= 3 && name.front() == '\'' && name.back() == '\'') {
    // Drops one quote at each end: the quoted <<= is five characters long, and three characters
    // from index 1 are the operator itself.
    const std::string spelling = name.substr(1, name.size() - 2);
    // A single character is its own token code, so a quoted plus sign maps to the character value
    // of the plus sign. The cast keeps the code from turning negative where char is signed.
    if (spelling.size() == 1) return static_cast<unsigned char>(spelling[0]);
    // Longer operators have consecutive codes that start at OROR, in the order of
    // kOperatorSpellings: the third spelling gets OROR + 2. The table and the token codes have to
    // change together, or a row would wait for a different operator than the one it spells.
    for (size_t i = 0; i < std::size(kOperatorSpellings); ++i) {
      if (spelling == kOperatorSpellings[i]) return OROR + static_cast<int>(i);
    }
    // Reached for a quoted word of two or more characters that the table lacks. That is a mistake
    // in the rows and not in a user's program, hence a logic_error; it leaves through the
    // constructor and so through cGrammar().
    throw std::logic_error("grammar: unknown operator " + name);
  }
  // Has to come before the keyword lookup. lookupKeyword() answers IDENTIFIER for a word that is
  // no keyword, so the word IDENTIFIER itself would look like an ordinary name there and end up as
  // a nonterminal.
  for (const NamedToken& token : kNamedTokens) {
    if (name == token.name) return token.code;
  }
  const int keyword = lookupKeyword(name.c_str());
  // IDENTIFIER is the answer for no keyword, not a match. A keyword such as while returns its own
  // code here; a name such as statement goes on to be a nonterminal.
  if (keyword != IDENTIFIER) return keyword;
  return internNonterminal(name);
}

// Numbers symbols and rules in a single pass. A rule's number is its index in rules_: 0 for the
// start rule, 1 to 12 for the first twelve rows, then 13 for the marker in the thirteenth row and
// 14 for that row itself. Each {action} shifts the rows behind it by one more, so a row's place in
// the list is not its rule number.
Grammar::Grammar() {
  // Wraps the real top symbol and demands the end of input after it. Since translation_unit is
  // recursive, every complete declaration already forms one; without the end marker nothing in the
  // rules would say when the program is finished. Value and trace stay unset, as the rows with
  // kSetsRoot deal with the root.
  Rule start;
  // No row uses a dollar sign in a name, so this symbol cannot be mentioned or redefined by one.
  start.lhs = internNonterminal("$accept");
  start.rhs = {internNonterminal("translation_unit"), END_OF_INPUT};
  rules_.push_back(start);

  // The rows live in a temporary vector that the loop keeps alive until it ends. The reference is
  // not const because the value is moved out of the row further down.
  for (RuleRow& row : ruleRows()) {
    Rule rule;
    // The left side is entered before the words on the right, which fixes the numbering: the
    // fourth row finds external_declaration already there and then adds function_definition.
    rule.lhs = internNonterminal(row.lhs);
    std::istringstream symbols(row.rhs);
    // Extraction skips any run of blanks and fails at the end of the text, which ends the loop.
    // Each row has at least one symbol on its right, so the markers are the only rules with an
    // empty right-hand side.
    for (std::string name; symbols >> name;) {
      // Caught before symbolOf(), which would enter {action} as one ordinary nonterminal shared by
      // all the rows that use it, with no rule to define it.
      if (name != "{action}") {
        rule.rhs.push_back(symbolOf(name));
        continue;
      }
      // The inner action only builds a node that nothing keeps; its marker
      // rule still shapes the tables (it makes these forms need their
      // semicolons), so it stays as an empty rule with no value.
      Rule marker;
      // The running count gives each marker a symbol of its own. Under one shared name the empty
      // rules would be duplicates of each other, and a parser could not tell which of them to
      // reduce.
      marker.lhs = internNonterminal("$$" + std::to_string(++markers_));
      // Stored while the rule that contains it is still being assembled, so a marker always stands
      // directly before its row's rule; no row has more than one. Later code that looks at
      // neighbouring rule numbers sees the marker first.
      rules_.push_back(marker);
      // The marker takes up a position like any other symbol. In the row with
      // declaration_specifiers, {action} and a semicolon, the semicolon is position 3 and not 2.
      // The four rows with a marker all use arg(1), which lies before it; an arg() behind a marker
      // would have to count it.
      rule.rhs.push_back(marker.lhs);
    }
    // The nested description is the one part of a row that can be large, so it is moved, and the
    // row's value must not be read after this.
    rule.value = std::move(row.value);
    rule.trace = row.trace;
    // The bits become separate booleans because RuleFlags is private to this source file; whoever
    // reads a Rule does not need to know the masks.
    rule.leavesRecovery = (row.flags & kLeavesRecovery) != 0;
    rule.setsRoot = (row.flags & kSetsRoot) != 0;
    // Moving leaves the local rule without its symbols and value, so this has to stay the last use
    // of it in each round.
    rules_.push_back(std::move(rule));
  }
}

}  // namespace vexpr
