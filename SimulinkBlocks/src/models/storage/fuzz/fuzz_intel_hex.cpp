// libFuzzer target of the Intel HEX reader: any file content is read to its
// end or refused with hexParseException, for memories of every data width
// and signedness. The first two bytes of an input choose the memory; the
// rest is the file.
#include <blockdossier/FENB_Type.h>

#include "IntelHex.h"

#include "mexhost/host.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The reader opens a file by name: one file per process, rewritten per input
// and removed when the process ends.
struct InputFile {
    std::string const name = "/tmp/fuzz_intel_hex_" + std::to_string(getpid()) + ".hex";
    ~InputFile() { std::remove(name.c_str()); }
};

std::string const& input_file()
{
    static InputFile const file;
    return file.name;
}

template <class T>
void read(std::uint64_t words, T const& format)
{
    try {
        storage::CIntelHex<T> hex(input_file(), "fuzz", words, format);
        if (hex.getData().size() != words)
            __builtin_trap();
    } catch (typename storage::CIntelHex<T>::hexParseException const&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static mexhost::Host host; // takes the warnings
    if (size < 2)
        return 0;
    int const width = data[0] % 64 + 1;
    std::uint64_t const words = data[1] % 64 + 1;
    {
        std::ofstream out(input_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    host.clearTranscript();
    if (data[0] & 0x80)
        read(words, sc_fix(width, width));
    else
        read(words, sc_ufix(width, width));
    return 0;
}
