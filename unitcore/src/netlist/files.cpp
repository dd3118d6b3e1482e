// The model's files: its directories, file names and opened files, and the
// boundary units' test-bench records.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fileout/fileout.h>
#include <fileout/replacement.h>

#include "base/check.h"
#include "hdl/hdl.h"
#include "netlist/executable.h"
#include "unitcore/boundary.h"
#include "unitcore/filewrites.h"
#include "unitcore/helpers.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace fs = std::filesystem;

namespace {

// The head of a stack of checks linked through mOuter, null while there is none. Checks must end
// in the reverse order of their making, or the head would point to one that is gone.
FileWriteCheck* gInnermostCheck = nullptr;

// Why the folder is not there after trying to make it; nothing when it is.
// Made for the front end's set of files while it has one: a run that does
// not complete leaves no folder of its own either.
std::optional<std::string> directoryFailure(const std::string& path) {
    // What counts is whether the folder exists afterwards. A reported failure is dropped when it
    // does, and a path that is something else than a folder fails even when the making reported
    // nothing.
    const fileout::Failure failure = fileout::makeFoldersForWriting(path);
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) return std::nullopt;
    return failure ? *failure : std::string("it is not a folder");
}

// Drops the reason. The callers here go on regardless, and a folder that is not there shows when a
// file in it is opened.
bool makeDirectory(const std::string& path) { return !directoryFailure(path); }

}  // namespace

FileWriteCheck::FileWriteCheck() : mOuter(gInnermostCheck) { gInnermostCheck = this; }

FileWriteCheck::~FileWriteCheck() {
    // Unlinked first, so a file that fails while the warnings below are shown is noted with the
    // outer check and not in the list being walked.
    gInnermostCheck = mOuter;
    // A loss nobody took up is still told, never dropped; a destructor
    // throws nothing, whatever the message handler does.
    try {
        // mTaken is the number of failures already handed out. With three failures and a call of
        // failures() after the second, only the third is warned of here.
        for (std::size_t k = mTaken; k < mFailures.size(); ++k)
            FENBA_showWarningMessage("FILE_NOT_WRITTEN",
                                     {{"file", mFailures[k].first}, {"reason", mFailures[k].second}});
    } catch (...) {
    }
}

const std::vector<std::pair<std::string, std::string>>& FileWriteCheck::failures() const {
    // Reading the list takes over what is in it so far; a failure noted later is still told by the
    // destructor.
    mTaken = mFailures.size();
    return mFailures;
}

void FileWriteCheck::raiseIfAnyFailed() const {
    // Marked as taken before the error is raised, so that the destructor does not repeat the
    // failures as warnings when the error unwinds the stack. The error names the first failure
    // only.
    mTaken = mFailures.size();
    if (mFailures.empty()) return;
    FENBA_showErrorMessage("FILE_NOT_WRITTEN",
                           {{"file", mFailures.front().first}, {"reason", mFailures.front().second}});
}

std::FILE* FileWriteCheck::open(const std::string& path, const char* mode) {
    // Only modes that start with 'w' go through fileout; reading, appending and "r+" open the file
    // directly.
    std::FILE* file = mode[0] == 'w' ? fileout::openForWriting(path, mode) : std::fopen(path.c_str(), mode);
    if (file) return file;
    // Taken at once, before another library call can change errno.
    const std::string reason = std::strerror(errno);
    FENBA_showWarningMessage("FILE_NOT_OPENED", {{"file", path}, {"reason", reason}});
    // Only a mode that can write counts as a loss: "w", "a" or "r+" is noted with the check, while
    // a failed "rb" is just warned of.
    if (gInnermostCheck && std::strpbrk(mode, "wa+")) gInnermostCheck->mFailures.emplace_back(path, reason);
    return nullptr;
}

bool FileWriteCheck::writeAndClose(std::FILE* file, const std::string& path, const std::string& text) {
    return noted(path, fileout::writeAndClose(file, text));
}

bool FileWriteCheck::close(std::FILE* file, const std::string& path) { return noted(path, fileout::closeFile(file)); }

bool FileWriteCheck::noted(const std::string& path, const std::optional<std::string>& failure) {
    // The one place where a failed write or close is recorded; the result is true when nothing
    // failed.
    if (!failure) return true;
    // With a check the front end's error names the file; a warning besides
    // would say the same twice.
    if (gInnermostCheck)
        gInnermostCheck->mFailures.emplace_back(path, *failure);
    else
        FENBA_showWarningMessage("FILE_NOT_WRITTEN", {{"file", path}, {"reason", *failure}});
    return false;
}

std::string CFuncUnit::getSTMFileDesc() const {
    std::string base = mSTMBaseName;
    // The name is the base name set on the unit, else the group name of a boundary unit, else the
    // unit's own name.
    if (base.empty()) {
        const auto* io = dynamic_cast<const CInOutBase*>(this);
        base = io ? io->getGroupName() : GetName();
    }
    return mModel->GetFileInModelDir(base, ".stm", CModel::kFileStimulus);
}

std::string CModel::getModelDirectory() const {
    if (mOptions->getCreateFlatFileStructure()) return mRootDirectory;
    return (fs::path(mRootDirectory) / SanitiseName(mName)).string();
}

// True when both folders are there; the reason of a failure is lost, and MakeDestRootDirectory
// gives it.
bool CModel::CreateDestRootDirectory() { return !MakeDestRootDirectory(); }

std::optional<CModel::DirectoryFailure> CModel::MakeDestRootDirectory() {
    // The root comes first and the first failure ends the loop. In a flat structure both entries
    // are the same folder.
    for (const std::string& directory : {mRootDirectory, getModelDirectory()})
        if (std::optional<std::string> reason = directoryFailure(directory))
            return DirectoryFailure{directory, *reason};
    return std::nullopt;
}

std::string CModel::GetFileInModelDir(const std::string& name, const std::string& ext, int type, bool inRoot,
                                      bool sanitise, bool create, bool list) {
    const std::string directory = inRoot ? mRootDirectory : getModelDirectory();
    // The path is returned even when the folder could not be made.
    if (create) makeDirectory(directory);
    const std::string path = (fs::path(directory) / ((sanitise ? SanitiseName(name) : name) + ext)).string();
    if (list) listGeneratedFile(path, type);
    return path;
}

void CModel::listGeneratedFile(const std::string& path, int type) {
    // A path is listed once and keeps the type it was first listed with.
    bool listed = false;
    for (const auto& file : mGeneratedFiles) listed = listed || file.first == path;
    if (!listed) mGeneratedFiles.emplace_back(path, type);
}

std::FILE* CModel::OpenFileDesc(const std::string& path, const char* mode) {
    // A bare file name has no parent folder, so there is nothing to make.
    const fs::path directory = fs::path(path).parent_path();
    if (!directory.empty()) makeDirectory(directory.string());
    return FileWriteCheck::open(path, mode);
}

std::FILE* CModel::OpenFile(const std::string& name, const std::string& ext, const char* mode, std::string* path,
                            std::string* directory, bool list) {
    // The path and folder are handed back before the file is opened, so the caller has them even
    // when the result is null.
    const std::string where = GetFileInModelDir(name, ext, kFileOther, false, true, true, list);
    if (path) *path = where;
    if (directory) *directory = getModelDirectory();
    return OpenFileDesc(where, mode);
}

simulation::ExecutionModel* CModel::getExecutionModel() const {
    // An executable compiled for an earlier revision of the model is not handed out, and none is
    // compiled here: the result is null.
    if (!mBitAccurate || !mExecutable || mExecutable->getRevision() != mRevision) return nullptr;
    return &mExecutable->engine();
}

void CInOutBase::Close::operator()(std::FILE* file) const { FileWriteCheck::close(file, path); }

void CModel::openRecordFiles() {
    for (CInOutBase* io : getBoundaryUnits()) {
        const std::string path = io->getSTMFileDesc();
        io->setTestbenchFile(OpenFileDesc(path, "w"), path);
    }
}

void CModel::openRecordFile(CInOutBase& unit) {
    UNITCORE_CHECK(unit.getModel() == this,
                   ("openRecordFile: '" + unit.GetName() + "' is not a unit of model '" + mName + "'").c_str());
    // Opening again with "w" would empty the records already written.
    if (unit.getTestbenchFile()) return;
    const std::string path = unit.getSTMFileDesc();
    unit.setTestbenchFile(OpenFileDesc(path, "w"), path);
}

void CModel::StepTestbench() { executable().writeRecords(); }

void CModel::CloseTestbenchHandles() {
    bool open = false;
    std::int64_t cycles = 0;
    for (CInOutBase* io : getBoundaryUnits()) {
        // Both values are read before the file is let go. The longest record counts: units with 10
        // and 7 recorded cycles give 10.
        open = open || io->getTestbenchFile();
        cycles = std::max(cycles, io->recordedCycles());
        io->setTestbenchFile(nullptr, "");
    }
    // A bench kept from an earlier generation reads the records this run
    // wrote in place of that generation's: it learns their cycles too.
    const bool keptBench =
        mGenerationLevel == 0 && std::any_of(mGeneratedFiles.begin(), mGeneratedFiles.end(),
                                             [](const auto& file) { return file.second == kFileTestbench; });
    // Without an open record file nothing is written, so a second call in a row leaves the bench
    // alone.
    if (open && (mRecordsTestbench || keptBench)) unitcore::writeRecordsTestbench(*this, cycles);
}
