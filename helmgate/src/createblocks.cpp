// The row walk of the model's block table and the factory registry it
// creates blocks through.
#include "helmgate/tree.h"

#include "check.h"
#include "factory.h"
#include "fixed_functions.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>
#include <sim_util/port_types.h>

#include <unitcore/device.h>
#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include "mex.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// The trailing space belongs to the prefix. PRODUCT entries compare against kProduct + key, and
// the type name is cut from the text at kProduct.size(), so a change to this string shifts both.
const std::string kProduct = "Fennick Advanced Blockset ";

// How an entry is compared and what a match does. With neither PREFIX nor LIBRARY the whole text
// must be equal; PREFIX wins when both are set. PRODUCT changes the wanted text in each of these
// modes.
enum EntryFlags : unsigned {
    IGNORED = 0x04,
    PREFIX = 0x10,
    LIBRARY = 0x20,
    PRODUCT = 0x40,
    TYPE_IS_REFERENCE = 0x80,
};
// What a lookup gives when no entry matches. OR_NOTHING is tested before OR_SUBSYSTEM, and with
// neither of them a black box is built. OR_IGNORED only adds the ignored mark and can go with the
// others.
enum LookupFlags : unsigned {
    OR_NOTHING = 0x01,
    OR_SUBSYSTEM = 0x02,
    OR_IGNORED = 0x04,
};

// One registry row. The initialisers in Registry fill it by position, so the field order matters.
// `inputs` and `outputs` are comma-separated port names, added after the creator has returned;
// `alias`, when set, replaces `key` as the type name.
struct Entry {
    std::string key;
    std::string alias;
    std::string inputs;
    std::string outputs;
    BlockCreator creator;
    unsigned flags;

    // For a LIBRARY entry with key "commsink2", the text "commsink2/Plot" is cut at the slash and
    // matches, while "commsink2x/Plot" does not. A text without a slash is compared whole, because
    // find then gives npos.
    bool matches(const std::string& text) const {
        const std::string wanted = flags & PRODUCT ? kProduct + key : key;
        // Without this an empty key with PREFIX would match each text. An empty key with PRODUCT
        // gets past it, since kProduct has already been put in front.
        if (wanted.empty()) return false;
        if (flags & PREFIX) return text.compare(0, wanted.size(), wanted) == 0;
        if (flags & LIBRARY) return text.substr(0, text.find('/')) == wanted;
        return text == wanted;
    }
};

// "a,b" gives "a" and "b": start 0 finds the comma at 1, start 2 finds none and takes the rest,
// and start 4 ends the loop. An empty list gives no names, and a trailing comma adds no empty one.
std::vector<std::string> namesOf(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        // The min turns npos into the list's size. Otherwise comma + 1 would wrap round to 0 and
        // the loop would start over without end.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// Reads f.typeName, so lookupBlockFactory has to set the type name before it calls a creator.
std::unique_ptr<TBlock> blackBox(TBlockFactory& f) {
    return std::make_unique<TBlackBox>(f.baseName, f.control, TBlock::BLACK_BOX, f.parent, f.path, f.typeName);
}

std::unique_ptr<TBlock> modelBlock(TBlockFactory& f) {
    return std::make_unique<TModelBlock>(f.baseName, f.control, f.path, f.parent, f.libraryReference, f.typeName);
}

std::unique_ptr<TBlock> typeDup(TBlockFactory& f) {
    return std::make_unique<TTypeDup>(f.baseName, f.control, f.path, f.parent);
}

// Gives no block for a type that is known. The lookup still reports `found`, so no fallback block
// is built, and RowWalk::row leaves the row without adding anything to the parent.
std::unique_ptr<TBlock> noBlock(TBlockFactory& f) {
    f.skipPorts = true;
    return nullptr;
}

// Five entry lists, one for each kind of text looked up: 0 block type, 1 S-function reference, 2
// subsystem reference, 3 S-function mask type, 4 subsystem mask type. The first match wins, so the
// order within a list is its precedence.
class Registry {
public:
    // Built on the first call and const from then on. What belongs to a single block or model
    // travels in TBlockFactory and its context, not in here.
    static const Registry& instance() {
        static const Registry registry;
        return registry;
    }
    // `k` is not range-checked; it must be 0 to 4.
    const std::vector<Entry>& kind(int k) const { return mKinds[k]; }

private:
    Registry() {
        const auto builtin = builtinFactories();
        const auto bus = busFactories();
        const auto design = designFactories();
        // Falls back to a black box when the map has no creator for the key, so the type stays
        // registered and still gets the entry's ports.
        auto from = [](const std::map<std::string, BlockCreator>& factories, const std::string& key) {
            auto it = factories.find(key);
            return it != factories.end() ? it->second : BlockCreator(blackBox);
        };
        // Simulink block types.
        auto& k0 = mKinds[0];
        k0.push_back({"ManualSwitch", "", "a,b", "q", blackBox, 0});
        k0.push_back({"Assertion", "", "a0", "", blackBox, 0});
        for (const char* key : {"DataTypeConversion", "Gain", "ZeroOrderHold", "RateTransition"})
            k0.push_back({key, "", "a", "q", blackBox, 0});
        for (const char* key : {"Step", "Sin", "RandomNumber", "Constant"})
            k0.push_back({key, "", "", "q", blackBox, 0});
        k0.push_back({"Display", "", "a", "", blackBox, 0});
        k0.push_back({"DataTypeDuplicate", "", "a", "q", typeDup, 0});
        k0.push_back({"From", "", "a", "q", from(builtin, "From"), 0});
        k0.push_back({"GotoTagVisibility", "", "", "", from(builtin, "GotoTagVisibility"), 0});
        k0.push_back({"Goto", "", "a", "", from(builtin, "Goto"), 0});
        k0.push_back({"Inport", "", "", "", from(builtin, "Inport"), 0});
        k0.push_back({"Outport", "", "", "", from(builtin, "Outport"), 0});
        k0.push_back({"EnablePort", "", "", "", from(builtin, "EnablePort"), 0});
        k0.push_back({"TriggerPort", "", "", "", from(builtin, "TriggerPort"), 0});
        k0.push_back({"BusCreator", "", "", "", from(builtin, "BusCreator"), 0});
        k0.push_back({"BusSelector", "", "", "", from(builtin, "BusSelector"), 0});
        // Only the side with a single port is named here, the output of a Mux and, in the next
        // entry, the input of a Demux. The number of ports on the other side depends on the model.
        k0.push_back({"Mux", "", "", "q_0", from(builtin, "Mux"), 0});
        k0.push_back({"Demux", "", "d_0", "", from(builtin, "Demux"), 0});
        k0.push_back({"RealImagToComplex", "", "", "", from(builtin, "RealImagToComplex"), 0});
        k0.push_back({"ComplexToRealImag", "", "", "", from(builtin, "ComplexToRealImag"), 0});
        k0.push_back({"ToWorkspace", "", "", "", noBlock, 0});
        k0.push_back({"Scope", "", "", "", noBlock, 0});
        k0.push_back({"Terminator", "", "", "", from(builtin, "Terminator"), 0});
        k0.push_back({"Selector", "", "", "", from(builtin, "Selector"), 0});
        // Library references of S-function blocks.
        auto& k1 = mKinds[1];
        for (const char* key : {"dspsigops/Downsample", "simulink/Discrete/Integer Delay",
                                "allblocks_norvanefennick2/HDL Input", "allblocks_norvanefennick2/HDL Output",
                                "allblocks_norvanefennick2/Input", "allblocks_norvanefennick2/Output"})
            k1.push_back({key, "", "a0", "q0", blackBox, 0});
        // begin() + 1 needs a list that already has an element, which the loop above provides. The
        // exact keys here all differ, so the place in the list does not change which entry
        // matches.
        k1.insert(k1.begin() + 1, {"dspsrcs4/sdspimpgen2", "", "", "q0", blackBox, 0});
        // Matches each reference whose part before the first slash is this library, whatever the
        // block in it is called.
        k1.push_back({"Kintar", "", "", "", modelBlock, LIBRARY});
        k1.push_back({"commsink2", "", "", "", blackBox, LIBRARY | IGNORED});
        // Library references of subsystems.
        auto& k2 = mKinds[2];
        // The line break is part of the block's name in the Simulink library, so the key must keep
        // it to match. The alias gives the block the same type name as the built-in ManualSwitch
        // in list 0.
        k2.push_back({"simulink/Signal\nRouting/Manual Switch", "ManualSwitch", "a,b", "q", blackBox, 0});
        // Has to stay ahead of the prefix entries below. "dspsnks4/" also matches this reference
        // and, if it came first, would mark the block ignored and leave out port "a". The Manual
        // Switch entry stands in the same relation to "simulink/".
        k2.push_back({"dspsnks4/Spectrum\nScope", "", "a", "", blackBox, 0});
        for (const char* key : {"commsink2", "simulink/", "dspsnks4/", "dspsrcs4/"})
            k2.push_back({key, "", "", "", blackBox, PREFIX | IGNORED});
        // Mask types of S-function blocks.
        auto& k3 = mKinds[3];
        k3.push_back({"Control Block", "", "", "", controlBlock, PRODUCT});
        k3.push_back({"Kintar from File", "", "", "", kintarFromFile, PRODUCT});
        k3.push_back({"Capture Values", "", "", "", captureValues, PRODUCT});
        k3.push_back({"Complex to Real-Imag", "", "", "", complexToRealImag, PRODUCT});
        for (const char* key : {"RegField", "RegOut", "RegBit", "External Memory", "Memory Read", "Memory Write"})
            k3.push_back({key, "", "", "", from(bus, key), PRODUCT});
        k3.push_back({"SharedMem", "", "a,d,e", "q", from(bus, "SharedMem"), PRODUCT});
        k3.push_back({"BusSlave", "", "rd", "a,d,w,r", from(bus, "BusSlave"), PRODUCT});
        k3.push_back({"BusStimulus", "", "", "", from(bus, "BusStimulus"), PRODUCT});
        k3.push_back({"BusStimulusFileReader", "", "", "", from(bus, "BusStimulusFileReader"), PRODUCT});
        k3.push_back({"Same DT", "", "", "", typeDup, PRODUCT});
        // Catches each product mask type not listed above, as its wanted text is kProduct alone
        // and is compared as a prefix. A new PRODUCT entry must go before this one, or it is never
        // reached.
        k3.push_back({"", "", "", "", modelBlock, PRODUCT | PREFIX});
        // Has no PRODUCT flag, so the mask type is compared as it stands, without the product
        // name, and the catch-all above does not take it.
        k3.push_back({"Data Type Propagation", "", "", "", typeDup, 0});
        // The type name of these blocks is the library reference, not the mask type that matched.
        for (const char* key : {"Reshape", "Zero Pad"}) k3.push_back({key, "", "a", "q", blackBox, TYPE_IS_REFERENCE});
        // Mask types of subsystems.
        auto& k4 = mKinds[4];
        for (const char* key : {"For Loop", "Device Block", "Threshold Block", "Signals Block", "Run All Testbenches",
                                "Enhanced Precision Support", "ALU Folding", "Ignored Block"})
            k4.push_back({key, "", "", "", from(design, key), PRODUCT});
        // Text may follow the key. A mask type ending in "Corridor Streaming Input 2" matches the
        // first key, and the type name keeps the "2", because it is taken from the text and not
        // from the key.
        for (const char* key : {"Corridor Streaming Input", "Corridor Streaming Output"})
            k4.push_back({key, "", "", "", from(design, key), PRODUCT | PREFIX});
    }

    // The model must already be in the cache under this block's path, or the check fails. The path
    // and parent are recorded so that RowWalk::finish can refuse a control block that is not
    // directly in the top block.
    static std::unique_ptr<TBlock> controlBlock(TBlockFactory& f) {
        CModelCache* cache = CModelCache::find(f.context->S);
        CModel* model = cache ? cache->lookup(f.path) : nullptr;
        HG_CHECK(model, "control != NULL");
        f.context->controlBlocks.emplace_back(f.path, f.parent);
        f.skipPorts = true;
        return std::make_unique<TControlBlock>(f.baseName, f.control, f.path, f.parent, model);
    }
    static std::unique_ptr<TBlock> kintarFromFile(TBlockFactory& f) {
        return std::make_unique<TKintarFromFileBlock>(f.baseName, f.control, f.path, f.parent,
                                                      getStringParam(f.params.get(), "desc_file"));
    }
    static std::unique_ptr<TBlock> captureValues(TBlockFactory& f) {
        return std::make_unique<TSubSystemBlock>(f.baseName, f.control, f.path, f.parent);
    }
    static std::unique_ptr<TBlock> complexToRealImag(TBlockFactory& f) {
        return std::make_unique<TSimulinkComplexToRealImagBlock>(f.baseName, f.control, f.path, f.parent);
    }

    std::vector<Entry> mKinds[5];
};

// The block of the first entry of `kind` that matches `text`, with the
// entry's ports; null when the entry's creator or the lookup flags give no
// block. `found` tells whether an entry matched.
std::unique_ptr<TBlock> lookupBlockFactory(int kind, const std::string& text, unsigned lookupFlags, TBlockFactory& f,
                                           bool& found) {
    // RowWalk::create passes the same variable to several lookups, so a result left from an
    // earlier one must not survive.
    found = false;
    for (const Entry& entry : Registry::instance().kind(kind)) {
        if (!entry.matches(text)) continue;
        found = true;
        // The type name is settled before the creator runs, since creators read it. Later lines
        // override earlier ones: the alias or key first, then the text after the product name,
        // then the library reference.
        f.typeName = entry.alias.empty() ? entry.key : entry.alias;
        // A PRODUCT match means the text begins with kProduct, so substr cannot start past its
        // end. For the catch-all entry with its empty key, this is what supplies a type name.
        if (entry.flags & PRODUCT) f.typeName = text.substr(kProduct.size());
        if (entry.flags & TYPE_IS_REFERENCE) f.typeName = f.libraryReference;
        if (entry.flags & IGNORED) f.ignored = true;
        std::unique_ptr<TBlock> block = entry.creator(f);
        // The result is null here although `found` is true. Callers must test `found`, not the
        // pointer, to decide whether to try another list.
        if (!block) return nullptr;
        // Read after the creator has run, so a creator that sets f.ignored itself has the same
        // effect as an IGNORED entry.
        if (f.ignored) block->setIgnored(true);
        for (const std::string& name : namesOf(entry.inputs)) block->addInputPort(name);
        for (const std::string& name : namesOf(entry.outputs)) block->addOutputPort(name);
        return block;
    }
    // Reached only when no entry matched. f.ignored is set before the fallback block is built, and
    // that block then takes the mark below.
    if (lookupFlags & OR_IGNORED) f.ignored = true;
    if (lookupFlags & OR_NOTHING) return nullptr;
    std::unique_ptr<TBlock> block;
    if (lookupFlags & OR_SUBSYSTEM)
        block = std::make_unique<TSubSystemBlock>(f.baseName, f.control, f.path, f.parent, f.hasEnable);
    else
        block = std::make_unique<TBlackBox>(f.baseName, f.control, TBlock::BLACK_BOX, f.parent, f.path, text);
    if (f.ignored) block->setIgnored(true);
    return block;
}

// The table: cell (r, c) is element r + c * rows.
class Table {
public:
    // Columns as the walks read them: 0 path, 1 row type, 2 block type, 3 and 5 library reference,
    // 4 mask type, 6 primitive, 7 port connections, 8 handle, 9 widths, 10 type names, 11
    // complexity. The array is borrowed, not copied, and must outlive the Table.
    explicit Table(const mxArray* cells) : mCells(cells) {
        HG_CHECK(cells && mxIsCell(cells) && mxGetNumberOfDimensions(cells) == 2 && mxGetN(cells) == 12,
                 "cell array of 12 columns");
        mRows = mxGetM(cells);
    }
    std::size_t rows() const { return mRows; }
    // MATLAB stores cells by column: with 5 rows, row 2 of column 8 is element 2 + 8 * 5 = 42. A
    // cell never filled comes back null, so callers check the result before using it.
    const mxArray* at(std::size_t r, std::size_t c) const { return mxGetCell(mCells, r + c * mRows); }
    // The text of a cell, as long as it is; `key` when it holds no text.
    std::string text(std::size_t r, std::size_t c, const char* key) const { return requiredText(at(r, c), key); }

    static std::string requiredText(const mxArray* a, const char* key) {
        char* t = a && mxIsChar(a) ? mxArrayToString(a) : nullptr;
        // The copy below needs a non-null `t`, so the code relies on this call not returning.
        if (!t) FENBA_showErrorMessage(key);
        const std::string s = t;
        // mxArrayToString allocates its result, which is freed once the text has been copied.
        mxFree(t);
        return s;
    }

private:
    const mxArray* mCells;
    std::size_t mRows = 0;
};

// Fields are picked by number, so their order in the struct is part of the table's layout.
// Anything that is not a struct with that field gives null, which numbersOf turns into an empty
// list.
const mxArray* fieldOf(const mxArray* s, int field) {
    return s && mxIsStruct(s) && field < mxGetNumberOfFields(s) ? mxGetFieldByNumber(s, 0, field) : nullptr;
}

// Empty for null and for any class other than double, so callers can treat absent data as a list
// of length zero.
std::vector<double> numbersOf(const mxArray* a) {
    if (!a || !mxIsDouble(a)) return {};
    return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
}

// A message held back during the walk. Whether it applies depends on the Device subsystems, which
// are complete only after the last row; finish() then compares `path` with them.
struct Deferred {
    bool warning;
    std::string key;
    std::map<std::string, std::string> params;
    std::string path;
};

// An empty name counts as blank too, since all_of is true for an empty range. The cast is needed
// because isspace is undefined for negative char values.
bool isBlank(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Serves for one walk: run() handles the rows in order and then calls finish(). Creators reach
// mContext through TBlockFactory and leave there what finish() checks or completes. The control
// and the table are held by reference and must outlive it.
class RowWalk {
public:
    RowWalk(SimStruct* S, CControl& control, const Table& table) : mControl(control), mTable(table) { mContext.S = S; }

    int run(BlockPathByHandle& paths);

private:
    void row(std::size_t r, BlockPathByHandle& paths);
    std::unique_ptr<TBlock> create(std::size_t r, const std::string& blockType, TBlockFactory& f);
    void addPorts(TBlock& block, std::size_t r, const TBlockFactory& f, int extraPorts);
    void typePorts(TBlock& block, std::size_t r);
    void refuseOtherFloatOutput(const TBlock& block, const std::vector<std::string> (&names)[2]);
    int finish();

    CControl& mControl;
    const Table& mTable;
    CreationContext mContext;
    // Null until the block_diagram row is read. The control owns the block.
    TSubSystemBlock* mTop = nullptr;
    std::vector<Deferred> mDeferred;
    // Paths of blocks with a port whose type parsed with result 1. One of them inside a Device
    // subsystem makes the result -1, without a message.
    std::vector<std::string> mUngeneratableFloats;
};

int RowWalk::run(BlockPathByHandle& paths) {
    if (g_debug) mexPrintf("Found %u items...\n", static_cast<unsigned>(mTable.rows()));
    for (std::size_t r = 0; r < mTable.rows(); ++r) row(r, paths);
    return finish();
}

// Builds the block of one row and hangs it into the tree. A parent's row must come before those of
// its children: a block whose parent is not found in the tree is skipped without a message.
void RowWalk::row(std::size_t r, BlockPathByHandle& paths) {
    const std::string path = mTable.text(r, 0, "COULD_NOT_CONVERT_STRING_DATA");
    const mxArray* handle = mTable.at(r, 8);
    // The handle becomes a map key that CreatePorts looks up again from the connection data, so it
    // has to be exactly one double.
    if (!handle || !mxIsDouble(handle) || mxGetNumberOfElements(handle) != 1)
        FENBA_showErrorMessage("HANDLE_FOR_BLOCK_NOT_SCALAR_DOUBLE",
                               {{"blockname", path}, {"blocknumber", std::to_string(r)}});
    // Entered before it is known whether the row gives a block. CreatePorts may therefore find a
    // path that has no block behind it, and skips such an end of a connection.
    paths[mxGetScalar(handle)] = path;
    const std::string baseName = TBlock::getBaseName(path);
    if (isBlank(baseName)) FENBA_showErrorMessage("BLOCK_HAS_BLANK_NAME", {{"block", path}});
    const std::string rowType = mTable.text(r, 1, "COULD_NOT_CONVERT_STRING_DATA");
    if (g_debug) mexPrintf("Item %u: Type=%s.\n", static_cast<unsigned>(r), rowType.c_str());
    if (rowType == "block_diagram") {
        if (g_debug) mexPrintf("Found block_diagram\n");
        mControl.setTopBlock(std::make_unique<TSubSystemBlock>(path, &mControl, path, nullptr));
        mTop = mControl.getTopBlock();
        return;
    }
    // Block rows ahead of the block_diagram row have no tree to go into and are dropped.
    if (rowType != "block" || !mTop) return;
    TSubSystemBlock* parent = mTop->getSubSystemFromPath(TBlock::getParentPath(path));
    if (!parent) return;
    const std::string blockType = mTable.text(r, 2, "COULD_NOT_CONVERT_STRING_DATA");
    if (g_debug) mexPrintf("Item %u: BlockType='%s'\n", static_cast<unsigned>(r), blockType.c_str());

    TBlockFactory f;
    f.baseName = baseName;
    f.control = &mControl;
    f.path = path;
    f.parent = parent;
    // The block's path as a MATLAB string is what the parameter queries use to address the block.
    f.params.reset(mxCreateString(path.c_str()));
    f.context = &mContext;
    const std::vector<double> counts = numbersOf(getParam(f.params.get(), "Ports", true).get());
    int extra = 0;
    // Ports counts inputs and outputs first, then enable and other special ports. For [2 1 1 1]
    // the sum from the third number on is 2; the enable port is taken out below, which leaves one
    // extra input.
    for (std::size_t k = 2; k < counts.size(); ++k) extra += static_cast<int>(counts[k]);
    if (counts.size() > 2 && counts[2] >= 1) {
        f.hasEnable = true;
        --extra;
    }

    std::unique_ptr<TBlock> made = create(r, blockType, f);
    if (!made) return;
    // The parent takes over the block, so from here on only the returned pointer may be used.
    TBlock* block = f.toFront ? parent->AddBlockToFront(std::move(made)) : parent->AddBlock(std::move(made));
    if (f.skipPorts) return;
    // A block with fixed ports keeps those its constructor or creator gave it; types and
    // complexity are still set on them.
    if (block->getBlockType() != TBlock::FIXED_PORTS) addPorts(*block, r, f, extra);
    typePorts(*block, r);
}

// Chooses the lookup by block type. For S-functions the mask type goes before the library
// reference, as it does for subsystems. A null result means the row adds no block.
std::unique_ptr<TBlock> RowWalk::create(std::size_t r, const std::string& blockType, TBlockFactory& f) {
    bool found = false;
    if (blockType == "S-Function") {
        f.libraryReference = mTable.text(r, 5, "COULD_NOT_CONVERT_STRING_DATA");
        // Column 5 is preferred and column 3 stands in when it is empty; only when both are empty
        // is the block refused.
        if (f.libraryReference.empty()) f.libraryReference = mTable.text(r, 3, "COULD_NOT_CONVERT_STRING_DATA");
        if (f.libraryReference.empty())
            FENBA_showErrorMessage("BLOCK_HAS_NO_LIBRARY_REFERENCE", {{"blockname", f.path}});
        const std::string maskType = mTable.text(r, 4, "COULD_NOT_CONVERT_STRING_DATA");
        // Primitives bypass the registry. This test must come before the lookup in list 3, whose
        // catch-all entry would turn a mask type that starts with the product name into a model
        // block.
        if (caseInsensitiveEquals(maskType, kProduct + "primitive")) {
            std::string primitive = mTable.text(r, 6, "COULD_NOT_CONVERT_STRING_DATA");
            // One mask covers several functions here, so the name is replaced by the block's
            // functionExpr parameter, and the creator and the message below get the chosen
            // function.
            if (isMultiFunctionBlock(primitive)) primitive = getStringParam(f.params.get(), "functionExpr");
            std::unique_ptr<TPrimBlock> block =
                TPrimCreator::CreateTPrimBlock(f.baseName, &mControl, f.path, primitive, f.parent);
            // Refused while nothing is written yet, when a Device subsystem
            // holds it.
            if (mControl.hardwareGeneration() && !generatesHardware(block->info()) &&
                block->getPrimType() != P_SYNTHINFO)
                mDeferred.push_back(
                    {false, "PRIMITIVE_NOT_GENERATED", {{"block", f.path}, {"primitive", primitive}}, f.path});
            return block;
        }
        std::unique_ptr<TBlock> block = lookupBlockFactory(3, maskType, OR_NOTHING, f, found);
        if (found) return block;
        block = lookupBlockFactory(1, f.libraryReference, OR_NOTHING, f, found);
        if (found) return block;
        // This one reference is passed over without a warning. It still becomes an ignored
        // subsystem like the other unknown S-functions.
        if (f.libraryReference != "simulink/Signal\nAttributes/Data Type\nPropagation")
            mDeferred.push_back({true, "FAILED_TO_LOCATE_REGISTERED_MODEL", {{"sfunction", f.path}}, f.path});
        block = std::make_unique<TSubSystemBlock>(f.baseName, &mControl, f.path, f.parent);
        block->setIgnored(true);
        return block;
    }
    if (blockType == "SubSystem") {
        f.libraryReference = getStringParam(f.params.get(), "ReferenceBlock");
        const std::string maskType = getStringParam(f.params.get(), "MaskType");
        if (g_debug) mexPrintf("SubSystem refering to '%s'\n", f.libraryReference.c_str());
        std::unique_ptr<TBlock> block = lookupBlockFactory(4, maskType, OR_NOTHING, f, found);
        if (found) return block;
        // `found` is not looked at, since the fallback already gives the right result: a subsystem
        // matching neither list becomes a plain TSubSystemBlock, with its enable flag passed on.
        return lookupBlockFactory(2, f.libraryReference, OR_SUBSYSTEM, f, found);
    }
    HG_CHECK(blockType != "InportShadow", "InportShadow block should have been removed before generation.");
    // A block type not in the list becomes a black box marked ignored, with the block type as its
    // type name.
    return lookupBlockFactory(0, blockType, OR_IGNORED, f, found);
}

// Fills up the ports that the entry or creator has not made. With "a,b" from the entry and three
// widths, one input is added: "i2" on an ignored block, otherwise with an empty name.
void RowWalk::addPorts(TBlock& block, std::size_t r, const TBlockFactory& f, int extraPorts) {
    for (bool input : {true, false}) {
        const std::vector<double> widths = numbersOf(fieldOf(mTable.at(r, 9), input ? 0 : 1));
        // Bound by reference so that ports.size() grows with each port added; the loop below ends
        // only because of that.
        const auto& ports = input ? block.inputs() : block.outputs();
        while (ports.size() < widths.size()) {
            const std::string name = block.isIgnored() ? (input ? "i" : "o") + std::to_string(ports.size()) : "";
            input ? block.addInputPort(name) : block.addOutputPort(name);
        }
        // The enable port goes after the ordinary inputs and before the extra ones. CreatePorts
        // relies on this order when it finds a port by its position.
        if (input && f.hasEnable) block.addInputPort("_enable_port")->setEnablePort(true);
        for (int k = 0; input && k < extraPorts; ++k) block.addInputPort("_mystery_port_" + std::to_string(k));
        // Runs over the widths, not the ports, so the enable and extra inputs, which come after
        // them, are not given a width here.
        for (std::size_t k = 0; k < widths.size(); ++k) {
            const int width = static_cast<int>(widths[k]);
            if (g_debug && width != 1) mexPrintf(input ? "Input Width=%d\n" : "Output Width=%d\n", width);
            ports[k]->setWidth(width);
        }
    }
}

void RowWalk::typePorts(TBlock& block, std::size_t r) {
    std::vector<std::string> typeNames[2];  // inputs, outputs
    for (bool input : {true, false}) {
        const mxArray* names = fieldOf(mTable.at(r, 10), input ? 0 : 1);
        const auto& ports = input ? block.inputs() : block.outputs();
        const std::size_t count = names && mxIsCell(names) ? mxGetNumberOfElements(names) : 0;
        // Names and ports are paired by position, and the shorter list ends the loop. typeNames
        // therefore never holds more names than the block has ports.
        for (std::size_t k = 0; k < count && k < ports.size(); ++k) {
            const std::string name = Table::requiredText(mxGetCell(names, k), "COULD_NOT_CONVERT_TYPE_STRING_DATA");
            // Stored before the name is parsed, so that entry k belongs to port k even when an
            // earlier type was refused.
            typeNames[input ? 0 : 1].push_back(name);
            if (g_debug) mexPrintf("        %d: type %s\n", static_cast<int>(k), name.c_str());
            dataType_t type;
            const int parsed = parseDataTypeName(name, type);
            // Both results mean the type cannot be used, -2 for an automatic type. The message
            // waits for finish(), and the port keeps the type settings it had.
            if (parsed == -2 || parsed == -1) {
                Deferred message{false,
                                 parsed == -2 ? "CANNOT_GENERATE_USING_TYPE_AUTO" : "CANNOT_GENERATE_USING_TYPE",
                                 {{"block", block.get_name()}},
                                 block.getPath()};
                if (parsed == -1) message.params["type"] = name;
                mDeferred.push_back(message);
                continue;
            }
            // The type is still applied to the port below; only the path is kept for finish().
            if (parsed == 1) mUngeneratableFloats.push_back(block.getPath());
            TPort& port = *ports[k];
            port.setBoolean(type.isBoolean);
            port.setSigned(type.isSigned);
            if (type.floatType) {
                port.setBitWidth(type.floatType->getW());
                port.setFractionLength(0);
                port.setFloat(type.floatType->getWE());
                // Compares addresses, not formats: only the two built-in type objects leave this
                // false.
                port.setFloatPrecision(type.floatType != &simulation::SysSingleType::builtIn &&
                                       type.floatType != &simulation::SysDoubleType::builtIn);
                // Overrides the sign set above, since a float port counts as signed whatever the
                // parsed flag says.
                port.setSigned(true);
            } else {
                port.setBitWidth(type.width);
                port.setFractionLength(type.fractionBits);
            }
        }
        // Complexity has a column and length of its own, so a port whose type name was refused
        // above still gets it.
        const std::vector<double> complexity = numbersOf(fieldOf(mTable.at(r, 11), input ? 0 : 1));
        if (g_debug) mexPrintf("CompiledPortComplexSignals:\n");
        for (std::size_t k = 0; k < complexity.size() && k < ports.size(); ++k) {
            if (g_debug) mexPrintf("        %d: complexity %d\n", static_cast<int>(k), static_cast<int>(complexity[k]));
            ports[k]->setComplex(complexity[k] != 0);
        }
    }
    // Must wait until both directions are done, since it compares the output's format with those
    // of the inputs.
    refuseOtherFloatOutput(block, typeNames);
    // Refused while nothing is written yet, when a Device subsystem holds it.
    if (!mControl.hardwareGeneration()) return;
    if (const std::optional<FixedFunctionRefusal> refusal = fixedFunctionRefusal(block, typeNames))
        mDeferred.push_back({false, refusal->key, refusal->params, block.getPath()});
}

// An operation's float result (its one output) typed with another float
// format than a float input's (a single sum typed double) has no hardware
// to generate: an operation's hardware gives its inputs' format, and only a
// conversion changes it. Refused while nothing is written yet, when a
// Device subsystem holds it.
void RowWalk::refuseOtherFloatOutput(const TBlock& block, const std::vector<std::string> (&names)[2]) {
    const auto* prim = dynamic_cast<const TPrimBlock*>(&block);
    // The test for exactly one output name also guarantees that names[1][0] exists when the
    // message is built. P_CONVERT and P_WRAP are left out of the comparison.
    if (!prim || !mControl.hardwareGeneration() || prim->getPrimType() == P_CONVERT || prim->getPrimType() == P_WRAP ||
        block.outputs().size() != 1 || names[1].size() != 1 || !block.outputs()[0]->isFloat())
        return;
    const TPort& out = *block.outputs()[0];
    for (std::size_t k = 0; k < names[0].size(); ++k) {
        const TPort& in = *block.inputs()[k];
        // Inputs that are not float are passed over. A single input has width 32 and exponent 8, a
        // double output 64 and 11, so that pair is refused.
        if (!in.isFloat() || (in.getBitWidth() == out.getBitWidth() && in.getExponentWidth() == out.getExponentWidth()))
            continue;
        mDeferred.push_back({false,
                             "FLOAT_OUTPUT_FORMAT_NOT_GENERATED",
                             {{"block", block.getPath()}, {"input", names[0][k]}, {"output", names[1][0]}},
                             block.getPath()});
        // One message per block is enough, so it stops at the first input that differs.
        return;
    }
}

// Whether `path` is the subsystem `subsystem` or lies below it ("top/a"
// holds "top/a/b", not "top/ab").
bool isWithin(const std::string& path, const std::string& subsystem) {
    // The prefix comparison comes first and ensures that `path` is at least as long as
    // `subsystem`. For "top/ab" and "top/a" it succeeds, but the character at index 5 is "b" and
    // not a slash, so the result is false.
    return path.compare(0, subsystem.size(), subsystem) == 0 &&
           (path.size() == subsystem.size() || path[subsystem.size()] == '/');
}

// Does what needs the whole tree: model-wide checks, device settings, held-back messages, scoped
// gotos and block commands, in that order. Returns -1 when a Device subsystem holds a float that
// cannot be generated, otherwise 0.
int RowWalk::finish() {
    HG_CHECK(mTop, "block_diagram row");
    int controls = 0;
    int signals = 0;
    // Counts only the direct children of the top block. Control blocks further down are caught
    // through mContext.controlBlocks.
    for (const auto& block : mTop->blocks()) {
        controls += block->getBlockType() == TBlock::CONTROL;
        signals += block->getBlockType() == TBlock::SIGNALS;
    }
    if (controls == 0) FENBA_showErrorMessage("UNABLE_TO_FIND_CONTROL_BLOCK");
    if (controls > 1) FENBA_showErrorMessage("MULTIPLE_CONTROL_BLOCKS");
    // Each control block runs the generation of the whole model.
    for (const auto& [path, parent] : mContext.controlBlocks)
        if (parent != mTop) FENBA_showErrorMessage("NESTED_CONTROL_BLOCK", {{"block", path}});
    if (signals == 0) FENBA_showErrorMessage("UNABLE_TO_FIND_SIGNALS_BLOCK");
    if (signals > 1) FENBA_showErrorMessage("MULTIPLE_SIGNALS_BLOCKS");
    if (mContext.busStimulusBlocks > 1) FENBA_showErrorMessage("MULTIPLE_BUS_STIMULUS_BLOCKS");

    // The counts above have made sure that there is exactly one signals block in the top block;
    // the cast and the uses below depend on that.
    const auto* signalsBlock = static_cast<const TSignalsBlock*>(mTop->FindTBlock(TBlock::SIGNALS));
    // Done after the walk because the signals block may come in a later row than the devices that
    // need its frequency and margin.
    for (Device* device : mContext.devices)
        device->SetSystemSettings(signalsBlock->getFrequency(), signalsBlock->getMargin(), mControl.dialogInteger(6),
                                  mControl.dialogInteger(7), mControl.dialogInteger(13));

    int result = 0;
    std::vector<std::string> devices = mContext.deviceSubsystems;
    if (!devices.empty()) {
        std::sort(devices.begin(), devices.end());
        // Only the top block's own path has no slash. It is a prefix of the other paths and so
        // sorts first, which makes looking at the front enough.
        if (devices.front().find('/') == std::string::npos) FENBA_showErrorMessage("DEVICE_BLOCK_NOT_IN_SUBSYSTEM");
        for (std::size_t k = 0; k + 1 < devices.size(); ++k)
            if (isWithin(devices[k + 1], devices[k]))
                FENBA_showErrorMessage("ILLEGAL_DEVICE_BLOCK_COMBINATION",
                                       {{"subsystem1", devices[k]}, {"subsystem2", devices[k + 1]}});
        auto inDevice = [&](const std::string& path) {
            return std::any_of(devices.begin(), devices.end(), [&](const std::string& d) { return isWithin(path, d); });
        };
        // Messages outside each Device subsystem are dropped, and in a model without one none are
        // shown. The rest come out in the order in which the rows raised them.
        for (const Deferred& message : mDeferred) {
            if (!inDevice(message.path)) continue;
            if (message.warning)
                FENBA_showWarningMessage(message.key, message.params);
            else
                FENBA_showErrorMessage(message.key, message.params);
        }
        for (const std::string& path : mUngeneratableFloats)
            if (inDevice(path)) result = -1;
    }
    // Left until the walk is over, so that the tree is complete when a tag is registered with its
    // parent.
    for (const CreationContext::ScopedGoto& g : mContext.scopedGotos)
        g.parent->RegisterGoto(g.tag, TLinkBlock::SCOPED, g.block);
    // Runs last, after the checks above and with the scoped gotos registered.
    runBlockCommands(mContext);
    return result;
}

}  // namespace

// The control must already be in the first pointer work entry of `S`. Fills `paths`, which
// CreatePorts needs along with the same table.
int CreateBlocks(SimStruct* S, const mxArray* cellArray, BlockPathByHandle& paths) {
    CControl* control = static_cast<CControl*>(ssGetPWork(S)[0]);
    HG_CHECK(control, "control != NULL");
    const Table table(cellArray);
    return RowWalk(S, *control, table).run(paths);
}

// ------------------------------------------------------------ wiring

namespace {

// Finds the subsystem that holds the path, then the block in it by base name. Null when there is
// no such subsystem or no such block.
TBlock* blockAt(const std::string& path, const CControl& control) {
    auto* holder = dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(path, &control, true));
    return holder ? holder->FindTBlock(TBlock::getBaseName(path)) : nullptr;
}

}  // namespace

// A second pass over the table, run after CreateBlocks, because a connection may lead to a block
// from a later row. Each line is joined from its input end; only entries into subsystems are also
// handled from the output end.
void CreatePorts(SimStruct* S, const mxArray* cellArray, const BlockPathByHandle& paths) {
    const CControl& control = *static_cast<CControl*>(ssGetPWork(S)[0]);
    const Table table(cellArray);
    for (std::size_t r = 0; r < table.rows(); ++r) {
        const std::string path = table.text(r, 0, "COULD_NOT_CONVERT_STRING_DATA");
        const std::string rowType = table.text(r, 1, "COULD_NOT_CONVERT_STRING_DATA");
        if (g_debug) mexPrintf("Item %d: Type=%s.\n", static_cast<int>(r), rowType.c_str());
        if (rowType != "block") continue;
        const std::string blockType = table.text(r, 2, "COULD_NOT_CONVERT_STRING_DATA");
        if (g_debug) mexPrintf("Item %d: BlockType='%s'\n", static_cast<int>(r), blockType.c_str());
        if (!dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(path, &control, true))) {
            if (g_debug) mexPrintf("Ignoring block %s since it's parent is not a subsystem\n", path.c_str());
            continue;
        }
        TBlock* block = blockAt(path, control);
        // Rows whose creator gave no block, such as Scope, end here.
        if (!block) continue;
        // One struct element for each port, with fields read by number: 0 the port's label, 2 and
        // 3 source block and port, 4 and 5 destination blocks and ports.
        const mxArray* ports = table.at(r, 7);
        const std::size_t count = ports && mxIsStruct(ports) ? mxGetNumberOfElements(ports) : 0;
        if (g_debug) mexPrintf("Item %d: %d ports found\n", static_cast<int>(r), static_cast<int>(count));
        for (std::size_t p = 0; p < count; ++p) {
            const std::string number =
                Table::requiredText(mxGetFieldByNumber(ports, p, 0), "COULD_NOT_CONVERT_TYPE_STRING_DATA");
            // Counts from 1. A label of digits gives the number itself; any other label falls back
            // on the position. With two inputs and an enable port, the label "enable" at p = 2
            // gives 3, and inputs()[2] is the "_enable_port" that addPorts put after them.
            int index = static_cast<int>(p) + 1;
            if (!number.empty() && std::all_of(number.begin(), number.end(),
                                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                index = std::stoi(number);
            else if (g_debug)
                mexPrintf(" Found port %d: %s, ", static_cast<int>(p), number.c_str());
            // A label of "0" would otherwise become index -1 once 1 is taken off below.
            HG_CHECK(index >= 1, "index >= 1");
            if (g_debug) mexPrintf(" port %d: index=%d, ", static_cast<int>(p), index);

            const std::vector<double> srcBlock = numbersOf(mxGetFieldByNumber(ports, p, 2));
            const std::vector<double> srcPort = numbersOf(mxGetFieldByNumber(ports, p, 3));
            // Source ports count from 0, unlike `index`, and -1 stands for no connection. A source
            // handle that is not in the table is skipped as well.
            if (!srcPort.empty() && srcPort[0] >= 0 && !srcBlock.empty() && srcBlock[0] != -1 &&
                paths.count(srcBlock[0])) {
                const std::string& srcPath = paths.at(srcBlock[0]);
                const int from = static_cast<int>(srcPort[0]);
                if (g_debug) mexPrintf(" src = '%s', srcIndex=%d\n", srcPath.c_str(), from);
                if (TBlock* source = blockAt(srcPath, control)) {
                    // `from` is already known not to be negative. The strict comparison here and
                    // the "<=" in the next check reflect the two ways of counting, from 0 and from
                    // 1.
                    HG_CHECK(static_cast<std::size_t>(from) < source->outputs().size(),
                             "srcIndex < src->getNumOutputs()");
                    HG_CHECK(static_cast<std::size_t>(index) <= block->inputs().size(),
                             "index <= block->getNumInputs()");
                    block->inputs()[static_cast<std::size_t>(index - 1)]->connectFrom(
                        *source->outputs()[static_cast<std::size_t>(from)]);
                }
            } else if (g_debug) {
                mexPrintf("\n");
            }

            const std::vector<double> dstBlocks = numbersOf(mxGetFieldByNumber(ports, p, 4));
            const std::vector<double> dstPorts = numbersOf(mxGetFieldByNumber(ports, p, 5));
            // One output can lead to several blocks. Destinations that are not subsystems are
            // passed over, as their own rows connect them from the input side.
            for (std::size_t i = 0; i < dstBlocks.size(); ++i) {
                if (dstBlocks[i] == -1 || !paths.count(dstBlocks[i])) continue;
                const std::string& dstPath = paths.at(dstBlocks[i]);
                // A missing port number becomes -1, which matters only for a subsystem, where the
                // check below stops it.
                const int to = i < dstPorts.size() ? static_cast<int>(dstPorts[i]) : -1;
                if (g_debug)
                    mexPrintf("        dst[%d] = '%s', dstIndex=%d\n", static_cast<int>(i), dstPath.c_str(), to);
                // With false the path must name the subsystem itself, while the calls with true
                // ask for the one that holds the block.
                auto* sub = dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(dstPath, &control, false));
                if (!sub) continue;
                if (g_debug) mexPrintf("Found dst subsystem = %s\n", dstPath.c_str());
                HG_CHECK(to >= 0 && static_cast<std::size_t>(to) < sub->inputs().size(),
                         "dstIndex < dst->getNumInputs()");
                // When a port block drives this input of the subsystem, it is told which output
                // outside feeds it, so the signal can be followed across the boundary. An index
                // beyond the block's outputs leaves it as it was.
                if (auto* inport =
                        dynamic_cast<TPortBlock*>(sub->inputs()[static_cast<std::size_t>(to)]->getDrivingBlock()))
                    if (static_cast<std::size_t>(index) <= block->outputs().size())
                        inport->setOutsideSource(block->outputs()[static_cast<std::size_t>(index - 1)].get());
            }
        }
    }
}
