// Small text and file helpers shared by the netlist simulator's units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Decimal text of v, as "%d" writes it.
std::string intToString(int32_t v);

// Decimal number at the start of text (leading white space and a sign
// allowed). A text that does not start with a number gives 0; a number beyond
// 32 bits gives the nearest 32-bit limit.
int32_t stringToInt(const std::string& text);

// The text between the first and the last double quote; the text unchanged
// when it holds fewer than two.
std::string unquote(const std::string& text);

// Removes and returns the first token of line; every character of delimiters
// separates tokens. The line is left at the start of the next token.
std::string popToken(std::string& line, const std::string& delimiters);

// True when path opens for reading.
bool fileExists(const std::string& path);

// Copies the text of source into destination (created or emptied), followed
// by one line break; a source that does not open leaves the destination
// empty. The system's reason when the destination was not written whole,
// else none.
std::optional<std::string> copyTextFile(const std::string& source, const std::string& destination);

// printf-style formatting into a string of any length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
