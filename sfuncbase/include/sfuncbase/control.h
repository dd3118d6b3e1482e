// The control object of a model: the settings of its control block, the
// block tree built from the model, the commands the simulation blocks hand
// over to run around compilation, and the delays generation lengthened.
//
// It is a model of the unit library, registered in the model root's
// CModelCache under the control block's path (sfuncbase/modelcache.h).
#pragma once

#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CControl;
class TSubSystemBlock;

// Work a block hands to its control to run before the model is compiled
// (validation) or after it has been compiled and the design generated
// (set-up that needs the generated models). The control owns each command
// from its hand-over and deletes it after running it.
class PreCompileCommand {
public:
    virtual ~PreCompileCommand() = default;
    virtual void execute(CControl& control) = 0;
};

class PostCompileCommand {
public:
    virtual ~PostCompileCommand() = default;
    virtual void execute(CControl& control) = 0;
};

class CControl : public CModel {
public:
    // The control block's dialog, by its parameter numbers:
    //   0  hardware generation ("on")        3  automatic test benches ("on")
    //   4  bus test benches ("on")           6, 7  integer settings
    //   8, 9  bus address and data widths    10  big-endian bus ("Big Endian")
    //   13 to 16  integer settings           17 to 19  flags ("1")
    //   20, 21  numeric settings
    // The integer, flag and numeric settings without a name here are kept
    // for the unit library (dialogInteger, dialogFlag, dialogNumber); the
    // empty text is reserved. The options are the control's own model
    // options until replaced (setModelOptions).
    CControl(std::unique_ptr<CModelOptions> options, const std::string& path, bool hardwareGeneration,
             bool automaticTestbenches, bool busTestbenches, int integer6, int integer7, int busAddressWidth,
             int busDataWidth, const std::string& reserved, bool bigEndian, int integer13, int integer14, int integer15,
             int integer16, bool flag17, bool flag18, bool flag19, double number20, double number21);
    ~CControl() override;

    const std::string& getPath() const { return mPath; }

    // ---- switches
    bool hardwareGeneration() const { return mHardwareGeneration; }
    void setHardwareGeneration(bool on) { mHardwareGeneration = on; }
    bool automaticTestbenches() const { return mAutomaticTestbenches; }
    void setAutomaticTestbenches(bool on) { mAutomaticTestbenches = on; }
    bool busTestbenches() const { return mBusTestbenches; }
    // Dialog parameter 5: folded channel outputs take no latency correction
    // where the generated model leaves it to the control.
    bool foldingLatencyCorrectionOff() const { return mFoldingLatencyCorrectionOff; }
    void setFoldingLatencyCorrectionOff(bool on) { mFoldingLatencyCorrectionOff = on; }
    // Dialog parameter 22: the simulation blocks record test-bench stimuli
    // (with hardware generation, the two switches the blocks test).
    bool recordsTestbenchStimuli() const { return mRecordsStimuli; }
    void setRecordsTestbenchStimuli(bool on) { mRecordsStimuli = on; }
    // Dialog parameter 23: fixed-point multiplies reinterpret their product
    // rather than shift it to the output's fraction.
    bool reinterpretCastMult() const { return mReinterpretCastMult; }
    void setReinterpretCastMult(bool on) { mReinterpretCastMult = on; }
    // Flexible delays may grow by the slack of the generated schedule, which
    // exists only when hardware is generated.
    bool flexibleDelaysAllowed() const { return mHardwareGeneration; }

    int busAddressWidth() const { return mBusAddressWidth; }
    int busDataWidth() const { return mBusDataWidth; }
    bool bigEndian() const { return mBigEndian; }
    // Parameters 6, 7, 13 to 16; 17 to 19; 20 and 21. Any other number is a
    // failed check.
    int dialogInteger(int parameter) const;
    bool dialogFlag(int parameter) const;
    double dialogNumber(int parameter) const;

    // ---- the run
    const std::string& getRTLDirectory() const { return mRTLDirectory; }
    // The control's own files (it is a model) go there too.
    void setRTLDirectory(const std::string& directory) {
        mRTLDirectory = directory;
        setDestRootDirectory(directory);
    }
    double getStopTime() const { return mStopTime; }
    void setStopTime(double t) { mStopTime = t; }
    // The options generation uses: the control's own, or those the top
    // block found (owned by the block tree).
    CModelOptions* getModelOptions() const { return mModelOptions; }
    void setModelOptions(CModelOptions* options) { mModelOptions = options; }
    CModelOptions* getOwnModelOptions() const { return mOwnOptions.get(); }
    // The block tree of the model; the control owns it.
    TSubSystemBlock* getTopBlock() const { return mTopBlock.get(); }
    void setTopBlock(std::unique_ptr<TSubSystemBlock> top);
    // The storage page label of this control's simulation run: a number no
    // other control of the process has had, so every run starts its
    // execution-model storage afresh.
    unsigned getStorageIndex() const { return mStorageIndex; }

    // ---- commands
    // Queued, and run in the order given by the Execute call of their
    // kind; once that call has run, a command handed over runs at once.
    // Commands still queued when the control dies are deleted unrun. An
    // exception from a command leaves the call (the commands after it stay
    // queued).
    void ExecuteCommandBeforeCompile(std::unique_ptr<PreCompileCommand> command);
    void ExecuteCommandAfterCompile(std::unique_ptr<PostCompileCommand> command);
    void ExecutePreCommands();
    void ExecutePostCommands();

    // ---- augmented delays
    // A delay generation lengthened: the block's path and the new delay. A
    // path reported again keeps its place and takes the new delay.
    void DelayIncrementedBy(const std::string& path, int delay);
    int CountDelaysIncremented() const { return static_cast<int>(mDelays.size()); }
    // Entry i; false (and nothing written) past the end.
    bool GetDelayIncrement(int i, std::string& path, int& delay) const;

    // ---- conversions
    // The rounding and saturation a fixed-point conversion block's dialog
    // gives (dialog parameters 6 and 8, as texts): primsim records them
    // when the block starts, before the block tree becomes a design, which
    // reads them by the block's path. A block not recorded has none.
    struct ConversionSettings {
        std::string rounding;
        std::string saturation;
    };
    void setConversionSettings(const std::string& path, ConversionSettings settings);
    const ConversionSettings* conversionSettings(const std::string& path) const;

private:
    // Commands of one kind: queued until run, then run as they come.
    template <class Command>
    class Queue {
    public:
        void add(std::unique_ptr<Command> command, CControl& control);
        void run(CControl& control);

    private:
        std::deque<std::unique_ptr<Command>> mPending;
        bool mRan = false;
    };

    std::unique_ptr<CModelOptions> mOwnOptions;
    CModelOptions* mModelOptions;
    std::string mPath;
    bool mHardwareGeneration;
    bool mAutomaticTestbenches;
    bool mBusTestbenches;
    bool mFoldingLatencyCorrectionOff = false;
    bool mRecordsStimuli = false;
    bool mReinterpretCastMult = false;
    int mBusAddressWidth;
    int mBusDataWidth;
    bool mBigEndian;
    int mIntegers[6];    // parameters 6, 7, 13, 14, 15, 16
    bool mFlags[3];      // parameters 17, 18, 19
    double mNumbers[2];  // parameters 20, 21
    std::string mRTLDirectory;
    double mStopTime = 0.0;
    unsigned mStorageIndex;
    std::unique_ptr<TSubSystemBlock> mTopBlock;
    Queue<PreCompileCommand> mPreCommands;
    Queue<PostCompileCommand> mPostCommands;
    std::vector<std::pair<std::string, int>> mDelays;
    std::map<std::string, ConversionSettings> mConversions;
};
