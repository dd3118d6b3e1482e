#include "BlockSetSupport.h"

#include <algorithm>
#include <utility>

namespace blockset {

BlockDossier* findRecord(SimStruct* S) { return block_factory.find_block(ssGetPath(S)); }

BlockDossier* requireRecord(SimStruct* S)
{
    BlockDossier* record = findRecord(S);
    if (!record)
        fail(S, std::string("Internal error: no block record is registered for ") + ssGetPath(S));
    return record;
}

void fail(SimStruct* S, std::string text)
{
    static std::string message;
    message = std::move(text);
    ssSetErrorStatus(S, message.c_str());
}

bool reportRecordError(SimStruct* S, BlockDossier const& record)
{
    if (record.get_error().empty())
        return false;
    fail(S, record.get_error());
    return true;
}

bool prepareRecord(SimStruct* S, BlockDossier& record)
{
    record.prepare_for_simulation(record.param_names.empty());
    return !reportRecordError(S, record);
}

void recordSampleTime(SimStruct* S)
{
    BlockDossier* record = requireRecord(S);
    if (!record || !prepareRecord(S, *record))
        return;
    double const t = record->get_sample_time();
    ssSetSampleTime(S, 0, t >= 0 ? t : INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

void releaseValues(SimStruct* S, int entry, BlockDossier const& record,
                   void (BlockDossier::*deleteValues)(PortValues const&) const)
{
    if (std::unique_ptr<PortValues> values = takeEntry<PortValues>(S, entry))
        (record.*deleteValues)(*values);
}

std::unique_ptr<Files> openFilesByIndex(std::string const& names, int count)
{
    auto files = std::make_unique<Files>(static_cast<std::size_t>(count < 0 ? 0 : count));
    std::size_t at = 0;
    for (std::size_t index = 0; index < files->size() && at <= names.size(); ++index) {
        std::size_t const comma = std::min(names.find(',', at), names.size());
        std::string const name = names.substr(at, comma - at);
        if (!name.empty())
            (*files)[index] = std::make_unique<std::ofstream>(name, std::ios::app);
        at = comma + 1;
    }
    return files;
}

} // namespace blockset
