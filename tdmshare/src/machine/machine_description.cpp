// The unit and storage interconnect and the machine description.
#include <tdmshare/machine/machine_description.h>

#include <algorithm>
#include <map>
#include <set>

#include "../common/check.h"

namespace folder {

namespace {

// Keeps the wiring between functional units and storages as two directions of mirrored port lists,
// so a connection can be looked up from either end. Adding, removing and replacing connections
// must change the driver list, the driven list and the set of pairs together, or the two ends
// disagree. ROMs attached to inputs sit in separate maps that the connection methods leave alone.
// The machine description puts queries over its component database on top, and its validity check
// walks the database's parts and tests their port lists against that same database.
const char* const kSourceFile = "tdmshare/machine_description";

// Removes at most one mention, which is enough for lists filled through Links::add, since that
// admits a pair once. A port that is not in the list changes nothing.
template <class P>
void eraseFirst(std::vector<P>& list, const P& port) {
    const auto it = std::find(list.begin(), list.end(), port);
    if (it != list.end()) list.erase(it);
}

// Looks up with find, so asking about an unconnected port adds no entry to the map. The result is
// a reference either into the map or to the caller's empty list, so that list must outlive the use
// of the result, and a reference into the map ends when its entry is erased.
template <class K, class V>
const std::vector<V>& listOrEmpty(const std::map<K, std::vector<V>>& map, const K& key, const std::vector<V>& empty) {
    const auto it = map.find(key);
    return it == map.end() ? empty : it->second;
}

// One direction of the interconnect: the drivers of the inputs of one kind
// of part and the inputs that the outputs of the other kind drive.
template <class Driven, class Driving>
struct Links {
    // The order in each list carries meaning: a driver's position is its multiplexer input. After
    // add(A, x) and add(B, x) the list of x is [A, B], while the driven lists of A and B each hold
    // x.
    std::map<Driven, std::vector<Driving>> drivingPorts;
    std::map<Driving, std::vector<Driven>> drivenPorts;
    // The same pairs as in the two maps, driver first, kept so that a repeated connection is found
    // without searching the lists.
    std::set<std::pair<Driving, Driven>> connections;

    void add(const Driving& from, const Driven& to) {
        // The insert doubles as the duplicate test. A pair that is already present returns here
        // before either list grows, so connecting the same ports twice does not widen the
        // multiplexer.
        if (!connections.insert(std::make_pair(from, to)).second) return;
        drivingPorts[to].push_back(from);
        drivenPorts[from].push_back(to);
    }
    // The input's entry goes; each driver loses one mention of it.
    void dropInput(const Driven& to) {
        const auto it = drivingPorts.find(to);
        if (it == drivingPorts.end()) return;
        for (const Driving& from : it->second) {
            // Only the drivers' lists change inside the loop; the list being walked belongs to the
            // other map, so the iteration stays valid. A driver left without inputs keeps an empty
            // list, which readers see just like a missing entry.
            eraseFirst(drivenPorts[from], to);
            connections.erase(std::make_pair(from, to));
        }
        // Erased last, because the loop above still reads this entry's list.
        drivingPorts.erase(it);
    }
    // The mirror of dropInput. Each input that was driven loses this driver, and the drivers
    // behind it in that input's list move up one place: dropping A from [A, B, C] leaves [B, C],
    // so B and C get new multiplexer positions.
    void dropOutput(const Driving& from) {
        const auto it = drivenPorts.find(from);
        if (it == drivenPorts.end()) return;
        for (const Driven& to : it->second) {
            eraseFirst(drivingPorts[to], from);
            connections.erase(std::make_pair(from, to));
        }
        drivenPorts.erase(it);
    }
};

// The parts of the ports in the lists of the part's ports, once each.
template <class Part, class Port, class Other, class Compare>
std::vector<const Other*> partsLinked(const Part* part, int numPorts,
                                      const std::map<Port, std::vector<MachineComponentPort<Other>>>& lists) {
    // The set does two jobs: it merges a part reached through several ports into one entry, and it
    // fixes the result's order by Compare instead of by pointer address or port order.
    std::set<const Other*, Compare> parts;
    for (int port = 0; port < numPorts; ++port) {
        const auto it = lists.find(Port(part, port));
        // An unconnected port has no entry and adds no parts.
        if (it == lists.end()) continue;
        for (const auto& linked : it->second) parts.insert(linked.getDescription());
    }
    return std::vector<const Other*>(parts.begin(), parts.end());
}

}  // namespace

// The state behind FuStorageInterconnect. Unit and storage ports are different types, so each
// direction has its own Links, and a part appears as driven in one and as driving in the other.
class FuStorageInterconnectImpl {
public:
    Links<FuPort, SiPort> siToFu;  // storage outputs into unit inputs
    Links<SiPort, FuPort> fuToSi;  // unit outputs into storage inputs
    // Select ROMs by input port. The pointers are plain and are not deleted here, so the ROMs must
    // be kept alive elsewhere for as long as they are attached.
    std::map<FuPort, const RomDescription*> fuInputSelectRomMap;
    std::map<SiPort, const RomDescription*> siInputSelectRomMap;
    // The two empty lists are what the port getters return for unconnected ports. As members they
    // live as long as the interconnect, which keeps the returned references valid.
    const std::vector<SiPort> emptySiPortList{};
    const std::vector<FuPort> emptyFuPortList{};
};

FuStorageInterconnect::FuStorageInterconnect() : mImpl(std::make_unique<FuStorageInterconnectImpl>()) {}
// Defined here, where FuStorageInterconnectImpl is a complete type, because destroying the
// unique_ptr needs its full definition.
FuStorageInterconnect::~FuStorageInterconnect() = default;

void FuStorageInterconnect::addInterconnectConnection(const FuPort& unitOutput, const SiPort& storageInput) {
    // Control inputs are fed by ROMs, so a unit output may not be wired to one. The other
    // direction needs no such test, as its inputs belong to units.
    TDMSHARE_REQUIRE(!storageInput.getDescription()->isControlPort(storageInput.getPortNum()),
                     "!sid->isControlPort(inputPort)");
    mImpl->fuToSi.add(unitOutput, storageInput);
}

void FuStorageInterconnect::addInterconnectConnection(const SiPort& storageOutput, const FuPort& unitInput) {
    mImpl->siToFu.add(storageOutput, unitInput);
}

void FuStorageInterconnect::addInterconnectConnection(const FuDescription* fud, int outputPort,
                                                      const SiDescription* sid, int inputPort) {
    addInterconnectConnection(FuPort(fud, outputPort), SiPort(sid, inputPort));
}

void FuStorageInterconnect::addInterconnectConnection(const SiDescription* sid, int outputPort,
                                                      const FuDescription* fud, int inputPort) {
    addInterconnectConnection(SiPort(sid, outputPort), FuPort(fud, inputPort));
}

// A unit is driven in one direction and driving in the other, so its inputs are dropped from
// siToFu and its outputs from fuToSi. The loops rely on the description's port counts, so it must
// still be readable at this point.
void FuStorageInterconnect::removeFromInterconnect(const FuDescription* fud) {
    for (int input = 0; input < fud->numInputs(); ++input) mImpl->siToFu.dropInput(FuPort(fud, input));
    for (int output = 0; output < fud->numOutputs(); ++output) mImpl->fuToSi.dropOutput(FuPort(fud, output));
}

void FuStorageInterconnect::removeFromInterconnect(const SiDescription* sid) {
    for (int input = 0; input < sid->numInputs(); ++input) mImpl->fuToSi.dropInput(SiPort(sid, input));
    for (int output = 0; output < sid->numOutputs(); ++output) mImpl->siToFu.dropOutput(SiPort(sid, output));
}

// Kept drivers keep their places in the driven lists; only the input's
// multiplexer order changes. A driver listed twice would take two
// multiplexer inputs and leave a driven-list entry behind on removal.
void FuStorageInterconnect::setDrivingPorts(const FuDescription* fud, int input, const std::vector<SiPort>& drivers) {
    const FuPort unitInput(fud, input);
    const std::set<SiPort> newPorts(drivers.begin(), drivers.end());
    // Compares the count of distinct drivers with the length of the list, so [A, B, A] fails with
    // 2 against 3. The test comes before the first change to the links.
    TDMSHARE_REQUIRE(newPorts.size() == drivers.size(), "each driving port at most once");
    Links<FuPort, SiPort>& links = mImpl->siToFu;
    std::vector<SiPort>& list = links.drivingPorts[unitInput];
    // The old drivers are copied before the list is overwritten, since the two loops below need
    // them to find what changed. With old [A, B, C] and new [C, A, D], B is removed, D is added,
    // and the driven lists of A and C are not touched.
    const std::set<SiPort> oldPorts(list.begin(), list.end());
    // Takes over the caller's order as it stands. An empty list is accepted and leaves the input
    // undriven.
    list = drivers;
    for (const SiPort& removed : oldPorts) {
        if (newPorts.count(removed)) continue;
        std::vector<FuPort>& driven = links.drivenPorts[removed];
        driven.erase(std::remove(driven.begin(), driven.end(), unitInput), driven.end());
        links.connections.erase(std::make_pair(removed, unitInput));
    }
    for (const SiPort& added : newPorts) {
        if (oldPorts.count(added)) continue;
        // This input goes to the end of the new driver's driven list, and the pair is recorded
        // next so that a later add of the same connection is recognised as a duplicate.
        links.drivenPorts[added].push_back(unitInput);
        links.connections.insert(std::make_pair(added, unitInput));
    }
}

const std::vector<FuPort>& FuStorageInterconnect::getDrivingPorts(const SiPort& storageInput) const {
    return listOrEmpty(mImpl->fuToSi.drivingPorts, storageInput, mImpl->emptyFuPortList);
}

const std::vector<SiPort>& FuStorageInterconnect::getDrivingPorts(const FuPort& unitInput) const {
    return listOrEmpty(mImpl->siToFu.drivingPorts, unitInput, mImpl->emptySiPortList);
}

const std::vector<FuPort>& FuStorageInterconnect::getDrivingPorts(const SiDescription* sid, int input) const {
    return getDrivingPorts(SiPort(sid, input));
}

const std::vector<SiPort>& FuStorageInterconnect::getDrivingPorts(const FuDescription* fud, int input) const {
    return getDrivingPorts(FuPort(fud, input));
}

// Driven lists of unit outputs come from fuToSi and those of storage outputs from siToFu; the
// driving lists above use the opposite pairing, since there the port asked about is an input.
const std::vector<SiPort>& FuStorageInterconnect::getDrivenPorts(const FuPort& unitOutput) const {
    return listOrEmpty(mImpl->fuToSi.drivenPorts, unitOutput, mImpl->emptySiPortList);
}

const std::vector<FuPort>& FuStorageInterconnect::getDrivenPorts(const SiPort& storageOutput) const {
    return listOrEmpty(mImpl->siToFu.drivenPorts, storageOutput, mImpl->emptyFuPortList);
}

const std::vector<SiPort>& FuStorageInterconnect::getDrivenPorts(const FuDescription* fud, int output) const {
    return getDrivenPorts(FuPort(fud, output));
}

const std::vector<FuPort>& FuStorageInterconnect::getDrivenPorts(const SiDescription* sid, int output) const {
    return getDrivenPorts(SiPort(sid, output));
}

const RomDescription* FuStorageInterconnect::getDrivingRom(const FuPort& unitInput) const {
    const auto it = mImpl->fuInputSelectRomMap.find(unitInput);
    // Unlike the port lists, there is no empty answer: asking for the ROM of an input without one
    // fails the requirement. Basic inference attaches none to a unit input with a single driver,
    // so callers should know that the input is multiplexed.
    TDMSHARE_REQUIRE(it != mImpl->fuInputSelectRomMap.end(), "it != m_fuInputSelectRomMap.end()");
    return it->second;
}

const RomDescription* FuStorageInterconnect::getDrivingRom(const SiPort& storageInput) const {
    const auto it = mImpl->siInputSelectRomMap.find(storageInput);
    TDMSHARE_REQUIRE(it != mImpl->siInputSelectRomMap.end(), "it != m_siInputSelectRomMap.end()");
    return it->second;
}

const RomDescription* FuStorageInterconnect::getDrivingRom(const FuDescription* fud, int input) const {
    return getDrivingRom(FuPort(fud, input));
}

const RomDescription* FuStorageInterconnect::getDrivingRom(const SiDescription* sid, int input) const {
    return getDrivingRom(SiPort(sid, input));
}

void FuStorageInterconnect::setRomDescription(const FuPort& unitInput, const RomDescription* rom) {
    // Replaces a ROM attached earlier to the same input; the earlier ROM itself is not destroyed
    // here.
    mImpl->fuInputSelectRomMap[unitInput] = rom;
}

void FuStorageInterconnect::setRomDescription(const SiPort& storageInput, const RomDescription* rom) {
    mImpl->siInputSelectRomMap[storageInput] = rom;
}

void FuStorageInterconnect::setRomDescription(const FuDescription* fud, int input, const RomDescription* rom) {
    setRomDescription(FuPort(fud, input), rom);
}

void FuStorageInterconnect::setRomDescription(const SiDescription* sid, int input, const RomDescription* rom) {
    setRomDescription(SiPort(sid, input), rom);
}

void FuStorageInterconnect::clearRomDescription(const FuPort& unitInput) {
    // Only detaches the ROM from the input. Clearing an input that has no ROM does nothing.
    mImpl->fuInputSelectRomMap.erase(unitInput);
}

void FuStorageInterconnect::clearRomDescription(const SiPort& storageInput) {
    mImpl->siInputSelectRomMap.erase(storageInput);
}

void FuStorageInterconnect::clearRomDescription(const FuDescription* fud, int input) {
    clearRomDescription(FuPort(fud, input));
}

void FuStorageInterconnect::clearRomDescription(const SiDescription* sid, int input) {
    clearRomDescription(SiPort(sid, input));
}

// Follows the storage's outputs through the driven lists. A unit fed on two of its inputs by this
// storage is returned once.
std::vector<const FuDescription*> FuStorageInterconnect::getDrivenFunctionalUnits(const SiDescription* sid) const {
    return partsLinked<SiDescription, SiPort, FuDescription, FuDescriptionPtrCompare>(sid, sid->numOutputs(),
                                                                                      mImpl->siToFu.drivenPorts);
}

std::vector<const SiDescription*> FuStorageInterconnect::getDrivenStorageImplementations(
    const FuDescription* fud) const {
    return partsLinked<FuDescription, FuPort, SiDescription, SiDescriptionPtrCompare>(fud, fud->numOutputs(),
                                                                                      mImpl->fuToSi.drivenPorts);
}

// Runs over all storage inputs, but control inputs contribute nothing, because no unit output can
// be connected to them.
std::vector<const FuDescription*> FuStorageInterconnect::getDrivingFunctionalUnits(const SiDescription* sid) const {
    return partsLinked<SiDescription, SiPort, FuDescription, FuDescriptionPtrCompare>(sid, sid->numInputs(),
                                                                                      mImpl->fuToSi.drivingPorts);
}

std::vector<const SiDescription*> FuStorageInterconnect::getDrivingStorageImplementations(
    const FuDescription* fud) const {
    return partsLinked<FuDescription, FuPort, SiDescription, SiDescriptionPtrCompare>(fud, fud->numInputs(),
                                                                                      mImpl->siToFu.drivingPorts);
}

// ------------------------------------------------------------ machine

MachineDescription::MachineDescription(const boost::shared_ptr<MachineComponentDatabase>& database)
    : componentDatabase(database) {}

// A missing database is detected at the first use and not in the constructor. The database queries
// of this class go through here, so they share the check.
MachineComponentDatabase& MachineDescription::database() const {
    TDMSHARE_REQUIRE(componentDatabase != nullptr, "componentDatabase");
    return *componentDatabase;
}

std::vector<const FuDescription*> MachineDescription::getAllFuDescriptions() const {
    return database().getAllFunctionalUnits();
}

std::vector<const SiDescription*> MachineDescription::getAllSiDescriptions() const {
    return database().getAllStorageImplementations();
}

std::vector<const FuDescription*> MachineDescription::getScheduledFuDescriptions() const {
    std::vector<const FuDescription*> units;
    // Together with getNonScheduledFuDescriptions this splits the database's units in two by the
    // same test, each half in the database's order.
    for (const FuDescription* fud : getAllFuDescriptions())
        if (fud->getOpType().isScheduledOpType()) units.push_back(fud);
    return units;
}

std::vector<const FuDescription*> MachineDescription::getNonScheduledFuDescriptions() const {
    std::vector<const FuDescription*> units;
    for (const FuDescription* fud : getAllFuDescriptions())
        if (!fud->getOpType().isScheduledOpType()) units.push_back(fud);
    return units;
}

void MachineDescription::removeFuDescription(const FuDescription* fud) {
    // The existence test makes removing an unknown unit a no-op. This touches the database only;
    // connections are dropped separately with removeFromInterconnect.
    if (database().functionalUnitExists(fud)) database().removeFunctionalUnit(fud);
}

// Four rules: every unit input is driven, every storage data input is
// driven, and every connection, driving or driven, leads to a part of this
// machine. Control inputs take their values from ROMs and play no part.
bool MachineDescription::checkValid() {
    const MachineComponentDatabase& parts = database();
    bool valid = true;
    const auto unitsKnown = [&parts](const std::vector<FuPort>& list) {
        // An empty list passes this test. That is why inputs also need the explicit emptiness
        // check below, while an output that drives nothing is accepted.
        return std::all_of(list.begin(), list.end(),
                           [&parts](const FuPort& port) { return parts.functionalUnitExists(port.getDescription()); });
    };
    const auto storagesKnown = [&parts](const std::vector<SiPort>& list) {
        return std::all_of(list.begin(), list.end(), [&parts](const SiPort& port) {
            return parts.storageImplementationExists(port.getDescription());
        });
    };
    for (const FuDescription* fud : getAllFuDescriptions()) {
        for (int input = 0; input < fud->numInputs(); ++input) {
            const std::vector<SiPort>& drivers = interconnect.getDrivingPorts(fud, input);
            // One undriven input or one unknown storage makes the result false, and the trailing
            // "&& valid" keeps it false through the later ports.
            valid = !drivers.empty() && storagesKnown(drivers) && valid;
        }
        for (int output = 0; output < fud->numOutputs(); ++output)
            valid = storagesKnown(interconnect.getDrivenPorts(fud, output)) && valid;
    }
    for (const SiDescription* sid : getAllSiDescriptions()) {
        for (int input = 0; input < sid->numInputs(); ++input) {
            // Without this skip a storage with control inputs would fail, as those inputs have no
            // driver list.
            if (sid->isControlPort(input)) continue;
            const std::vector<FuPort>& drivers = interconnect.getDrivingPorts(sid, input);
            valid = !drivers.empty() && unitsKnown(drivers) && valid;
        }
        for (int output = 0; output < sid->numOutputs(); ++output)
            valid = unitsKnown(interconnect.getDrivenPorts(sid, output)) && valid;
    }
    return valid;
}

}  // namespace folder
