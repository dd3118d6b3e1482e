// Any name read from a folder is either of the temporaries' form, with its
// stem inside it, or of none; any stem a tool names a temporary for gives a
// name of the form within the folder's limit whose stem reads back as the
// stem, or its start where it was cut. The input: two bytes of the limit and
// the attempt, then the name or stem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fileoutimpl.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const long nameMax = 64 + data[0] % 192;
    const int attempt = data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::string_view read = fileout::temporaryStem(text);
    if (!read.empty()) {
        check(text[0] == '.' && text.compare(1, read.size(), read) == 0 && text[1 + read.size()] == '.');
        const std::string_view mark = fileout::kTemporaryMark;
        check(text.size() > mark.size() && std::string_view(text).substr(text.size() - mark.size()) == mark);
    }

    if (text.empty()) return 0;
    const std::string name = fileout::temporaryName(text, attempt, fileout::kTemporaryMark, nameMax);
    check(static_cast<long>(name.size()) <= nameMax);
    const std::string_view stem = fileout::temporaryStem(name);
    check(!stem.empty() && text.compare(0, stem.size(), stem) == 0);
    return 0;
}
