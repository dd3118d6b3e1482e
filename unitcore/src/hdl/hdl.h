// The VHDL of a model: names, the entity, the package of cell functions,
// the test benches and the generation report.
//
// The entity's layout and the naming rules are those of unitcore/model.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class CFuncUnitPort;
class CInOutBase;
class CModel;
class CNet;
class CSynthSingleEntity;

namespace unitcore {

// A legal basic VHDL identifier for `name` (before uniqueness).
std::string mendIdentifier(const std::string& name);

// Identifiers unique in one scope, in any letter case.
class IdentifierScope {
public:
    // `wanted` itself, else with "_2", "_3", ... until it is not taken.
    std::string take(const std::string& wanted);

private:
    std::unordered_set<std::string> mTaken;  // lower case
};

class HdlNames {
public:
    explicit HdlNames(const CModel& model);

    const std::string& entity() const { return mEntity; }
    const std::string& clock() const { return mClock; }
    const std::string& reset() const { return mReset; }
    // The entity port of a boundary unit's port.
    const std::string& port(const CInOutBase& unit, int port) const;
    // A net's signal: the input port that drives it, else a signal of the
    // architecture.
    const std::string& net(const CNet* net) const;
    // A further identifier of the architecture, unique.
    std::string fresh(const std::string& wanted);

private:
    std::string take(const std::string& wanted) { return mScope.take(wanted); }

    IdentifierScope mScope;
    std::string mEntity, mClock, mReset;
    std::map<std::pair<const CInOutBase*, int>, std::string> mPorts;
    std::unordered_map<const CNet*, std::string> mNets;
};

// The package "fenba_cells", written as "fenba_cells.vhd" beside the
// entities that use it.
const char* cellPackageName();
const char* cellPackageText();

// Writes `text` into the file `name` + `ext` of the model's directory,
// listed as a file of `kind`; a file not written whole is noted in the
// current FileWriteCheck (unitcore/filewrites.h).
void writeTextFile(CModel& model, const std::string& name, const std::string& ext, int kind, const std::string& text);
// A VHDL comment of `text`, which stays on its line: '?' for each character
// outside printable ASCII.
std::string vhdlComment(const std::string& text);
// Writes the VHDL `text` as the file `name` + ".vhd" (writeTextFile); no
// comment of it may begin with a word that synthesis reads as a directive.
void writeVhdlFile(CModel& model, const std::string& name, int kind, const std::string& text);
std::string hdlVectorType(int width);
// A VHDL string literal of `text`: quotes doubled, and '?' for each
// character a literal cannot hold (outside printable ASCII).
std::string stringLiteral(const std::string& text);

void writeEntity(CModel& model);
// The test bench that reads the boundary units' record files, which must
// hold `cycles` lines each (none known: the records are not complete yet,
// and the bench fails).
void writeRecordsTestbench(CModel& model, std::optional<std::int64_t> cycles);
// The test bench that reads the console generator's stimulus and response
// files (unitcore/entity.h), which are written first: each must hold as
// many lines as the stimulus file holds now.
void writeAcceptedValuesTestbench(CSynthSingleEntity& entity);
void writeReport(CModel& model);
void writeVirtualPins(CModel& model);
void writeProject(CModel& model);

}  // namespace unitcore
