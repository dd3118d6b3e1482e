// The control block's work after a generation run.
#include "helmgate/road.h"

#include "helmgate/cacherecord.h"

#include <fileout/fileout.h>
#include <fileout/replacement.h>
#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/tblock.h>
#include <sim_util/shared_state.h>

#include <unitcore/device.h>
#include <unitcore/entity.h>
#include <unitcore/filewrites.h>
#include <unitcore/messages.h>
#include <unitcore/modeloptions.h>

#include "mex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

void reportAugmentedDelays(SimStruct* S) {
    if (ssGetT(S) != 0.0) return;
    const CControl* control = findControlForBlock(S);
    if (!control || !control->hardwareGeneration()) return;
    const int count = control->CountDelaysIncremented();
    if (count <= 0) return;
    mxArray* cells = mxCreateCellMatrix(static_cast<mwSize>(count), 2);
    for (int i = 0; i < count; ++i) {
        std::string path;
        int delay = 0;
        control->GetDelayIncrement(i, path, delay);
        mxArray* args[] = {mxCreateString(path.c_str()), mxCreateString("augmented"),
                           mxCreateString(std::to_string(delay).c_str())};
        mexCallMATLAB(0, nullptr, 3, args, "set_param");
        for (mxArray* a : args) mxDestroyArray(a);
        mxSetCell(cells, static_cast<mwIndex>(i), mxCreateString(path.c_str()));
        mxSetCell(cells, static_cast<mwIndex>(i + count), mxCreateDoubleScalar(delay));
    }
    mexPutVariable("base", "augmentedSampleDelays", cells);
    mxDestroyArray(cells);
}

namespace {

// The record of each subsystem's files as the run leaves them; a file that
// is not there (a record the run did not open) is vouched for by nobody.
CacheRecord recordOf(const PendingCacheRecord& pending) {
    CacheRecord record;
    for (const PendingCacheRecord::Subsystem& subsystem : pending.subsystems) {
        std::vector<RecordedFile>& files = record[subsystem.path];
        if (subsystem.model)
            for (const auto& [path, kind] : subsystem.model->getGeneratedFiles())
                if (std::optional<RecordedFile> file = recordFile(path, kind)) files.push_back(std::move(*file));
    }
    return record;
}

// With the run's other files when a harness moves them in together.
fileout::Failure writeWithTheRun(const std::string& path, const std::string& text) {
    std::FILE* file = fileout::openForWriting(path);
    return file ? fileout::writeAndClose(file, text) : fileout::Failure(std::strerror(errno));
}

}  // namespace

void writeAtbOutputList(SimStruct* S) {
    const std::unique_ptr<PendingCacheRecord> pendingRecord = takeWorkObject<PendingCacheRecord>(S, 1);
    CControl* control = findControlForBlock(S);
    // A list or a record that cannot be written ends the run in an error,
    // after the teardown.
    std::string unwritten, reason;
    const auto note = [&](const std::string& path, const fileout::Failure& failure) {
        if (failure && unwritten.empty()) std::tie(unwritten, reason) = std::tie(path, *failure);
    };
    if (control) {
        const CModelOptions* options = control->getModelOptions();
        TSubSystemBlock* top = control->getTopBlock();
        if (CModel* system = top ? top->getModel() : nullptr) {
            // The run is over: the records close, and each test bench learns
            // the cycles its model ran. A kept model's records close too,
            // before the record of the files vouches for them.
            const FileWriteCheck writes;
            for (CModel* model : system->hardwareSystemModels()) model->CloseTestbenchHandles();
            if (!writes.failures().empty()) std::tie(unwritten, reason) = writes.failures().front();
        }
        auto* synth = top ? dynamic_cast<CSynth*>(top->getModel()) : nullptr;
        if (control->hardwareGeneration() && control->automaticTestbenches() && options &&
            options->testbenchOutputList && synth) {
            const std::string path = control->getRTLDirectory() + "/" + synth->get_name() + ".atbout";
            std::string list, output;
            bool flag = false;
            while (synth->popSimOutputPath(&output, &flag)) list += (flag ? "1:" : "0:") + output + "\n";
            note(path, writeWithTheRun(path, list));
        }
        // Last: every file it vouches for is complete now.
        if (pendingRecord)
            note(pendingRecord->file,
                 writeWithTheRun(pendingRecord->file, formatCacheRecord(recordOf(*pendingRecord))));
        // The tree goes first: its blocks point into the cache's models.
        control->setTopBlock(nullptr);
    }
    // The cache, its models and its context go with the last block that
    // holds a reference on them (the auxiliary S-functions may still run).
    if (ssGetUserData(S)) {
        ssSetUserData(S, nullptr);
        CModelCache::release(S);
    }
    umbrel_close_log_file();
    DeviceFactory::ClearDevices();
    if (!unwritten.empty()) FENBA_showErrorMessage("FILE_NOT_WRITTEN", {{"file", unwritten}, {"reason", reason}});
}
