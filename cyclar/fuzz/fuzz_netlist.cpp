// Fuzz target of the netlist tokenizer and grammar: any bytes as a netlist,
// parsed with a fixed name map into a fresh database. A parse may fail; it
// must never crash, hang or run out of memory.
#include "cyclar/messages.h"
#include "cyclar/vo_parser.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char kMap[] = R"(<Module VName="fb_dff" TypeCode="1">
<PortSection>
<InpPort VName="d" CName="datain"/>
<InpPort VName="ena" CName="ena"/>
<ClkPort VName="clk" CName="clk"/>
<OutPort VName="q" CName="dataout"/>
</PortSection>
<ParameterSection n_Parameters="1">
<Param VName="width" CName="array_width"/>
</ParameterSection>
</Module>
<Module VName="fb_add" TypeCode="4">
<PortSection>
<InpPort VName="a" CName="dataa"/>
<InpPort VName="b" CName="datab"/>
<OutPort VName="s" CName="dataout"/>
</PortSection>
<ParameterSection n_Parameters="1">
<Param VName="width" CName="width"/>
</ParameterSection>
</Module>
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const cyclarfuzz::TempFile map(".xml", kMap, sizeof kMap - 1);
    const cyclarfuzz::TempFile netlist(".vo", data, size);
    {
        QZC::SimDB db;
        bool proceed = false;
        VoParser parser(netlist.path(), map.path(), &db, proceed);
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
