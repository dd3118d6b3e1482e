// Fuzz target of the name map reader: any bytes as the map file. A map is
// read or refused with a posted message; the lookups the grammar makes then
// answer from what was read.
#include "cyclar/messages.h"
#include "cyclar/xml_map.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cyclarfuzz::TempFile file(".xml", data, size);
    {
        XmlMapCmc map(file.path());
        if (map.Load() == 1) {
            for (const char* cell : {"fb_dff", "fb_add", ""}) {
                LibModule* module = map.GetModule(cell);
                if (!module)
                    continue;
                module->MapInputPort("a");
                module->MapOutputPort("q");
                module->IsClockPort("clk");
                module->MapParam("width");
            }
        }
    }
    messageQueue().clear();
    return 0;
}
