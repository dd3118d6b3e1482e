// Fuzz target of the netlist tokenizer and grammar: any bytes as a netlist,
// parsed with the bundled name map (NETLIST_FUZZ_MAP), which knows every cell
// of the seeds, into a fresh database. A parse may fail; it must never crash,
// hang or run out of memory.
#include "cyclar/messages.h"
#include "cyclar/vo_parser.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cyclarfuzz::TempFile netlist(".vo", data, size);
    {
        QZC::SimDB db;
        bool proceed = false;
        VoParser parser(netlist.path(), NETLIST_FUZZ_MAP, &db, proceed);
        if (proceed && parser.Parse() == 1) {
            // The queries read what the parse left.
            for (int32_t i = 0; i < parser.CountInputs(); ++i)
                parser.InputWidth(i);
            parser.ClockNames();
        }
    }
    messageQueue().clear();
    return 0;
}
