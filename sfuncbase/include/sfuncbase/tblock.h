// The block tree: one block per block of the Simulink model that generation
// looks at, subsystems holding their blocks, ports carrying the compiled
// widths and types and the connections between them. The control block
// builds the tree from the model's block table at the start of a
// simulation; the control object owns it (CControl::setTopBlock), and each
// subsystem owns its blocks.
//
// Paths are Simulink paths: elements joined by "/", a "/" inside a name
// written "//". A subsystem's path is the prefix of its blocks' paths.
//
// Models: the unit models attached to blocks are owned by the model root's
// CModelCache (sfuncbase/modelcache.h); blocks only refer to them, so a
// model outlives the tree as long as the cache does.
#pragma once

#include <fsdk/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CControl;
class CModel;
class CModelOptions;
class MemoryMap;
class TBlock;
class TPort;
class TSignalsBlock;
class TSubSystemBlock;

namespace fsdk {
class Design;
class Model;
}  // namespace fsdk

// The net of one output port: the port that drives it and the input ports
// it reaches, in the order they were joined.
class TConnection {
public:
    explicit TConnection(TPort* source) : mSource(source) {}
    TPort* getSource() const { return mSource; }
    const std::vector<TPort*>& getDestinations() const { return mDestinations; }
    void addDestination(TPort* input) { mDestinations.push_back(input); }

private:
    TPort* mSource;
    std::vector<TPort*> mDestinations;
};

class TPort {
public:
    // `number` counts the block's ports of the same side from 1.
    TPort(TBlock* block, std::string name, int number, bool isInput)
        : mBlock(block), mName(std::move(name)), mNumber(number), mIsInput(isInput) {}
    TPort(const TPort&) = delete;
    TPort& operator=(const TPort&) = delete;

    TBlock* getBlock() const { return mBlock; }
    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    int getNumber() const { return mNumber; }
    bool isInput() const { return mIsInput; }

    // The compiled signal: elements, and the number type of each element.
    int getWidth() const { return mWidth; }
    void setWidth(int width) { mWidth = width; }
    // Fixed point: the word length; float: exponent and fraction bits and
    // the sign; boolean: 1.
    int getBitWidth() const { return mBitWidth; }
    void setBitWidth(int bits) { mBitWidth = bits; }
    int getFractionLength() const { return mFractionLength; }
    void setFractionLength(int bits) { mFractionLength = bits; }
    bool isSigned() const { return mIsSigned; }
    void setSigned(bool on) { mIsSigned = on; }
    bool isBoolean() const { return mIsBoolean; }
    void setBoolean(bool on) { mIsBoolean = on; }
    bool isFloat() const { return mExponentWidth > 0; }
    int getExponentWidth() const { return mExponentWidth; }
    // Makes the port a float of the exponent width (0: not a float); the bit
    // width says the rest.
    void setFloat(int exponentWidth) { mExponentWidth = exponentWidth; }
    // A float precision of its own, not the host's single or double, even in
    // their layout: the simulation computes it at its precision (float32_m23
    // and float64_m52 as float16_m10 is). Its number type is still that of
    // its layout.
    bool isFloatPrecision() const { return mFloatPrecision; }
    void setFloatPrecision(bool on) { mFloatPrecision = on; }
    bool isComplex() const { return mIsComplex; }
    void setComplex(bool on) { mIsComplex = on; }
    // Takes the width, fraction, sign and float layout of a number type
    // (a boolean is set apart, with setBoolean).
    void setNumberType(const fsdk::NumTypeSpec& type);
    // The number type of one element (real, scalar): booleans as one
    // unsigned bit, single and double as IEEE floats, other floats of
    // undecided layout; invalid when the port has no type.
    fsdk::NumTypeSpec elementType() const;
    // The signal's type: the element type, complex and a vector of the
    // width when the port says so.
    fsdk::NumTypeSpec signalType() const;

    bool isEnablePort() const { return mIsEnable; }
    void setEnablePort(bool on) { mIsEnable = on; }

    // The block inside a subsystem that stands for this port of the
    // subsystem (its Inport, Outport or enable block).
    TBlock* getDrivingBlock() const { return mDrivingBlock; }
    void setDrivingBlock(TBlock* block) { mDrivingBlock = block; }

    // Streaming-interface subsystems tag their ports.
    bool hasTag() const { return mHasTag; }
    const std::string& getTag() const { return mTag; }
    void setTag(const std::string& tag) {
        mHasTag = true;
        mTag = tag;
    }

    // An output port's net, made on first request; an input port's
    // connection, null until one is joined.
    TConnection& makeNet();
    TConnection* getConnection() const { return mIsInput ? mConnection : mNet.get(); }
    // Joins this input port to the output port's net.
    void connectFrom(TPort& source);

private:
    TBlock* mBlock;
    std::string mName;
    int mNumber;
    bool mIsInput;
    int mWidth = 1;
    int mBitWidth = 0;
    int mFractionLength = 0;
    int mExponentWidth = 0;
    bool mFloatPrecision = false;
    bool mIsSigned = false;
    bool mIsBoolean = false;
    bool mIsComplex = false;
    bool mIsEnable = false;
    TBlock* mDrivingBlock = nullptr;
    bool mHasTag = false;
    std::string mTag;
    std::unique_ptr<TConnection> mNet;
    TConnection* mConnection = nullptr;
};

class TBlock {
public:
    // The block type codes the tree and its callers use.
    enum BlockType : int {
        MODEL = 0,      // an IP block with a unit model of its own
        BLACK_BOX = 1,  // a block generation does not look inside
        ROUTING = 2,    // Simulink signal routing
        SUBSYSTEM = 3,
        PRIMITIVE = 4,
        CONTROL = 5,
        PORT = 6,          // Inport, Outport and enable blocks of a subsystem
        LINK = 7,          // Goto, From, GotoTagVisibility
        REGISTER = 8,      // register fields, bus slaves, shared memories
        SETTINGS = 9,      // threshold, test-bench and precision settings
        DESIGN_FILE = 10,  // a design simulated from its file
        FIXED_PORTS = 11,  // blocks whose factory gives them all their ports
        SIGNALS = 12,
        DEVICE = 13,  // the target device of its subsystem
        TERMINATOR = 19,
        EXTERNAL_MEMORY = 24,
        FOLDING = 28,
    };

    TBlock(int blockType, std::string name, CControl* control, std::string path, TSubSystemBlock* parent);
    virtual ~TBlock();
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;

    int getBlockType() const { return mBlockType; }
    const std::string& get_name() const { return mName; }
    const std::string& getPath() const { return mPath; }
    TSubSystemBlock* getParent() const { return mParent; }
    CControl* getControl() const { return mControl; }
    // Ignored blocks are left out of generation and of the unit models.
    bool isIgnored() const { return mIgnored; }
    void setIgnored(bool on) { mIgnored = on; }

    // A new port after the others of its side.
    TPort* addInputPort(const std::string& name);
    TPort* addOutputPort(const std::string& name);
    // The first port of that name, or null.
    TPort* getInputPort(const std::string& name) const;
    TPort* getOutputPort(const std::string& name) const;
    const std::vector<std::unique_ptr<TPort>>& inputs() const { return mInputs; }
    const std::vector<std::unique_ptr<TPort>>& outputs() const { return mOutputs; }

    // The last element of a path; a "//" stays in it, as written.
    static std::string getBaseName(const std::string& path);
    // The path without its last element; "" for a path of one element.
    static std::string getParentPath(const std::string& path);

    // The Signals block of the nearest subsystem holding this block (the
    // block itself when it is a subsystem) that has one, or null.
    TSignalsBlock* FindTSignalsBlock() const;
    // The model options the block is generated with: those of the nearest
    // subsystem that sets its own (a Device block's), else the control's.
    virtual CModelOptions* FindModelOptions() const;

    // ---- the build phase, once the unit models are attached (see
    // TSubSystemBlock). Blocks without a model of their own do nothing.
    // Before building: the model's files go to the control's RTL directory.
    virtual void PreBuild() {}
    // The model is made and handed to the top block's model as a model of
    // its system (CModel::AddSystemModel).
    virtual void Build() {}
    // Checks on the made model.
    virtual void PostBuild() {}

private:
    int mBlockType;
    std::string mName;
    CControl* mControl;
    std::string mPath;
    TSubSystemBlock* mParent;
    bool mIgnored = false;
    std::vector<std::unique_ptr<TPort>> mInputs;
    std::vector<std::unique_ptr<TPort>> mOutputs;
};

class TSubSystemBlock : public TBlock {
public:
    // Streaming-interface kinds of a subsystem.
    enum InterfaceKind : int { NO_INTERFACE = 0, STREAMING_INPUT = 1, STREAMING_OUTPUT = 2 };

    TSubSystemBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                    bool hasEnable = false, int interfaceKind = NO_INTERFACE, std::string description = "");
    ~TSubSystemBlock() override;

    // Takes the block over, after (or before) the blocks it holds.
    TBlock* AddBlock(std::unique_ptr<TBlock> block);
    TBlock* AddBlockToFront(std::unique_ptr<TBlock> block);
    const std::vector<std::unique_ptr<TBlock>>& blocks() const { return mBlocks; }
    // The first block held directly with that base name or block type, or
    // null.
    TBlock* FindTBlock(const std::string& baseName) const;
    TBlock* FindTBlock(int blockType) const;

    // The block at a path below (or at) this subsystem, or null; the
    // subsystem form is null for a block that is no subsystem.
    TBlock* getBlockFromPath(const std::string& path) const;
    TSubSystemBlock* getSubSystemFromPath(const std::string& path) const;
    // In the control's tree: with `holding` the subsystem at the path's
    // parent path (whether or not it holds the block), else the block at the
    // path itself; null when absent, for an empty path, or without a tree.
    static TBlock* FindBlock(const std::string& path, const CControl* control, bool holding);

    // Calls fn(block, data) on this subsystem and every block below it, in
    // pre-order: a subsystem before the blocks it holds, those in order.
    void ApplyToAllBlocks(void (*fn)(TBlock* block, void* data), void* data);

    // A Goto tag registered with this subsystem: visibility 0 local, 1
    // scoped, 2 global, and the Goto block, null for a GotoTagVisibility's
    // declaration of a scoped tag.
    struct GotoRegistration {
        std::string tag;
        int visibility;
        TBlock* block;
    };
    void RegisterGoto(const std::string& tag, int visibility, TBlock* block);
    const std::vector<GotoRegistration>& gotos() const { return mGotos; }

    // ---- settings for generation
    bool hasEnablePort() const { return mHasEnable; }
    void setHasEnablePort(bool on) { mHasEnable = on; }
    int getInterfaceKind() const { return mInterfaceKind; }
    const std::string& getDescription() const { return mDescription; }
    // 0: none; otherwise the style the subsystem is generated in.
    int getSynthesisStyle() const { return mSynthesisStyle; }
    void setSynthesisStyle(int style) { mSynthesisStyle = style; }
    bool isLatencyUserConstrained() const { return mLatencyConstrained; }
    void setLatencyIsUserConstrained(bool on) { mLatencyConstrained = on; }
    int getConstraintLimit() const { return mConstraintLimit; }
    void setConstraintLimit(int cycles) { mConstraintLimit = cycles; }
    // The relation of the latency to the limit: "<", "<=", "=", ">=" or ">".
    const std::string& getConstraintRelation() const { return mConstraintRelation; }
    void setConstraintRelation(const std::string& relation) { mConstraintRelation = relation; }
    bool isBitAccurate() const { return mBitAccurate; }
    void setBitAccurate(bool on) { mBitAccurate = on; }

    // The unit model of the subsystem (owned by the model cache) and
    // whether generation made it.
    CModel* getModel() const { return mModel; }
    void setModel(CModel* model) { mModel = model; }
    bool isModelGenerated() const { return mModelGenerated; }
    void setModelGenerated(bool on) { mModelGenerated = on; }
    // The design model AddModelToHierarchy made for it (owned by the
    // design), or null.
    fsdk::Model* getDesignModel() const { return mDesignModel; }

    CModelOptions* FindModelOptions() const override;

    // ---- the build phase of the subtree, pre-order; ignored subsystems and
    // everything below them are left out.
    //  - PreBuild: the models' files go to the control's RTL directory.
    //  - Build: blocks below first, then the subsystem's model is made and,
    //    unless this is the top block, handed to the top block's model as a
    //    model of its system; external memories are handed to the top
    //    model's external-memory interface (CModel::AddExternalMemory).
    //  - PostBuild: a latency-constrained subsystem whose made model misses
    //    its constraint is warned about (LATENCY_CONSTRAINT_NOT_MET with
    //    "subsystem", "latency", "relation" and "limit").
    void PreBuild() override;
    void Build() override;
    void PostBuild() override;

    // The bus windows of the subtree, collected into a memory map named
    // after the subsystem on the control's bus address width: one window
    // per register address (named by its first field, as wide as its
    // highest field bit, with the access of all its fields), one per bus
    // slave (words of the bus data width) and per shared memory (its first
    // address on, one word per address, its data bits wide), and the
    // windows of the IP models that sit on the bus. Access from the
    // blocks' mode texts (GetRWMode; "Constant" reads). Made once; with
    // `rebuild` made again.
    void BuildMemoryInterface(bool rebuild);
    // The memory map of the subsystem at the path below (or at) this one,
    // "" for this one, made when not made yet; null when the subsystem is
    // absent or its subtree has no bus window. Owned by that subsystem.
    MemoryMap* GetMemMapCollections(const std::string& path);

    // Files of the generated system, in the control's RTL directory, named
    // after the control block's path (SanitiseName): each is written whole or
    // not at all, with the warning FILE_NOT_OPENED when it cannot be opened.
    //  - DumpBlockDot: "<name>.dot", the tree as a graphviz digraph: a
    //    cluster per subsystem, a node per block, an edge per connection.
    //  - WriteModelSimFileList: "<name>_msim.tcl", a "vcom -2008" line per
    //    HDL file of the system's models (CModel::hardwareSystemModels,
    //    those that keep an earlier generation's files included), then one
    //    per test bench, each file once; into `file` instead when one is
    //    given.
    //  - WriteMetaData: "<name>_metadata.xml", the subsystems with their
    //    models and generation levels and the bus windows.
    void DumpBlockDot(const std::string& blockPath);
    void WriteModelSimFileList(const std::string& blockPath, std::FILE* file = nullptr);
    void WriteMetaData(const std::string& blockPath);

    // The subtree as models of the design; returns this subsystem's model.
    //  - Each subsystem that is not ignored becomes a model named by its
    //    path, with its path as "simulinkPath"; in its parent a model block
    //    names it. The subsystem's ports are the model's boundary: the
    //    wires of an input block and the ports of an output block, keyed
    //    0, 1, ... in port order (the enable port after the data inputs),
    //    as are the model block's ports and wires.
    //  - Model settings: a Device block makes the model a root of HDL
    //    generation and marks it as holding one; a Signals block above
    //    gives the clock ("synthClockFreq"); a synthesis style gives the
    //    bit accuracy and the latency constraint; a folding block gives the
    //    folding settings and the mark of the subsystem to fold; a scoped
    //    tag declared here (a GotoTagVisibility) is marked visible.
    //  - Primitives become blocks of their table kind, with the ports keyed
    //    as the kind keys them, the output's type as the kind's type
    //    setting and the value as its value setting. Gotos and froms keep
    //    their tags and scopes; terminators, Mux and Demux, and the complex
    //    packing blocks become the kit's own kinds. Every other block
    //    (black boxes, IP, bus, register and memory blocks, ignored
    //    subsystems) is an unsupported block that carries the compiled types
    //    of its ports and wires, keyed by port name when its factory named
    //    them all, else by number. Settings blocks (control, Signals,
    //    Device, folding, thresholds) become model settings only.
    //  - Every design block made from a tree block has its path as
    //    "simulinkPath"; wires join as the tree's connections do.
    fsdk::Model* AddModelToHierarchy(fsdk::Design* design);

private:
    friend class HierarchyBuilder;

    bool mHasEnable;
    int mInterfaceKind;
    std::string mDescription;
    std::vector<std::unique_ptr<TBlock>> mBlocks;
    // The blocks by base name, and the first block of each type, for
    // FindTBlock.
    std::unordered_map<std::string, TBlock*> mByBaseName;
    std::unordered_map<int, TBlock*> mFirstOfType;
    std::vector<GotoRegistration> mGotos;
    int mSynthesisStyle = 0;
    bool mLatencyConstrained = false;
    int mConstraintLimit = 0;
    std::string mConstraintRelation;
    bool mBitAccurate = false;
    CModel* mModel = nullptr;
    bool mModelGenerated = false;
    fsdk::Model* mDesignModel = nullptr;
    std::unique_ptr<MemoryMap> mMemoryMap;
};

// Work the control block runs once the whole tree exists, for blocks that
// must find each other (an external memory and its ports share an
// identifier). The source is the block that registered as the command's
// origin, the destinations those that registered as its users.
class TBlockCommand {
public:
    virtual ~TBlockCommand() = default;
    virtual void link() {}
    // The command has destinations but no source.
    virtual void noSrc() {}
    // The command has a source but no destination.
    virtual void noDst() {}
    // A second source registered.
    virtual void duplicateSrc() {}

    TBlock* getSource() const { return mSource; }
    void setSource(TBlock* block) { mSource = block; }
    const std::vector<TBlock*>& getDestinations() const { return mDestinations; }
    void addDestination(TBlock* block) { mDestinations.push_back(block); }

private:
    TBlock* mSource = nullptr;
    std::vector<TBlock*> mDestinations;
};
