// The port lists of the hardware-in-the-loop block as a user writes them:
// input widths, output widths, input exports and output exports, one per
// line. They must be read or refused with a clear error, never crash.
#include "HILSession.h"
#include "NorLabExceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::vector<std::string> lists(4);
    std::size_t list = 0;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == '\n' && list < 3)
            ++list;
        else
            lists[list] += static_cast<char>(data[k]);
    }
    for (std::string const& l : lists)
        numberList(l);
    // One session for every input: its frame buffer is large.
    static HILSession session(64, false, 0, true, 0, 0);
    try {
        session.setup_ports("", lists[0], "", "", lists[1], "", lists[2], lists[3]);
    } catch (HILException const&) {}
    return 0;
}
