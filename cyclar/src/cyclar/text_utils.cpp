/*
 * Helpers for numbers as text, quoted text, delimited lines, whole-file copies and printf-style
 * formatting. They keep no state between calls, so they can be called in any order. popToken alone
 * changes its argument: it takes a token off the front of the line, and repeated calls walk
 * through it.
 */
#include "cyclar/text_utils.h"

#include <fileout/fileout.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

std::string intToString(int32_t v)
{
    return std::to_string(v);
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number, so "12ab" gives 12.
int32_t stringToInt(const std::string& text)
{
    std::istringstream in(text);
    int32_t v = 0;  // a failed extraction stores 0, an overflow the limit
    in >> v;
    return v;
}

// Takes what lies between the first and the last quote and drops the text outside them: a"b"c
// gives b. Text with fewer than two quotes comes back unchanged.
std::string unquote(const std::string& text)
{
    std::string::size_type first = text.find('"');
    std::string::size_type last = text.rfind('"');
    if (first == std::string::npos || first == last)
        return text;
    return text.substr(first + 1, last - first - 1);
}

// With "," as delimiter, ",,a,,b" returns "a" and leaves "b". An empty result means that the line
// held nothing but delimiters.
std::string popToken(std::string& line, const std::string& delimiters)
{
    std::string::size_type start = line.find_first_not_of(delimiters);
    if (start == std::string::npos) {
        line.clear();
        return std::string();
    }
    std::string::size_type end = line.find_first_of(delimiters, start);
    std::string token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string::size_type next =
        end == std::string::npos ? std::string::npos : line.find_first_not_of(delimiters, end);
    if (next == std::string::npos)
        line.clear();
    else
        line.erase(0, next);
    return token;
}

bool fileExists(const std::string& path)
{
    std::ifstream in(path);
    return in.is_open();
}

std::optional<std::string> copyTextFile(const std::string& source, const std::string& destination)
{
    std::ifstream in(source);
    std::ostringstream text;
    // Inserting an empty stream buffer fails the stream, so an empty source
    // leaves the destination empty.
    if (in.is_open() && text << in.rdbuf())
        text << '\n';
    return fileout::writeFile(destination, text.str());
}

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // The extra byte holds the terminator vsnprintf writes; the assign below leaves it out.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        text.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}
