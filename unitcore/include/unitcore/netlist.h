// Nets, units and their ports: the structure of a model's netlist.
//
// A unit has numbered input and output ports. A port may carry a number
// format (IEEE or FPLib floating point, or fixed point) and may be connected
// to one net. A net has at most one driving port (an output port) and any
// number of reading input ports, and a width in bits that the first of its
// users fixes: a primitive cell connected to it, a Signal made on it, or a
// typed port of a unit whose widths are propagated. A later user that claims
// another width is a failed check naming the net.
//
// Ownership: every net, unit and signal belongs to the model it was made in.
// Callers make them with new and never free them; the model deletes them
// with itself. One deleted earlier (or made on the stack) leaves the model's
// care when it is destroyed, and its ports leave their nets.
#pragma once

#include <string>
#include <vector>

#include "unitcore/types.h"

class CModel;
class CNet;
class CFuncUnit;
class CFuncUnitPort;
class Device;
// The layer has one clock domain; a clock argument is always null.
class CClock;

namespace unitcore {
class Scheduler;
}

// Kind codes of units (CFuncUnit::m_fuType).
enum FuncUnitType {
    FU_PORTIN = 0,  // boundary units (unitcore/boundary.h)
    FU_GPIN = 1,
    FU_PORTOUT = 6,
    FU_GPOUT = 38,
    FU_MATHFUNC = 52,   // CMathFunc: a generator's unit until it is decomposed
    FU_PRIMITIVE = 100  // a primitive cell (unitcore/cells.h)
};

class CNet {
public:
    explicit CNet(CModel* model);
    ~CNet();
    CNet(const CNet&) = delete;
    CNet& operator=(const CNet&) = delete;

    CModel* getModel() const { return mModel; }
    // The output port that drives the net, or null.
    CFuncUnitPort* getDriver() const { return mDriver; }
    const std::vector<CFuncUnitPort*>& getReaders() const { return mReaders; }
    // 0 until a user fixes it.
    int getWidth() const { return mWidth; }
    // The first signal's name made on it, else its driver's unit name, else
    // "net" and a number.
    std::string getName() const;

    // Fixes the width; another width than the fixed one is a failed check.
    void claimWidth(int width);
    // Names the net when it has no name yet.
    void nameIfUnnamed(const std::string& name);

private:
    friend class CFuncUnitPort;
    CModel* mModel;
    int mId;
    int mWidth = 0;
    std::string mName;
    CFuncUnitPort* mDriver = nullptr;
    std::vector<CFuncUnitPort*> mReaders;
};

// One port of a unit (CFuncUnit::Port).
class CFuncUnitPort {
public:
    CFuncUnitPort(CFuncUnit* unit, bool isOutput, int index);
    CFuncUnitPort(CFuncUnitPort&&) noexcept;
    CFuncUnitPort(const CFuncUnitPort&) = delete;
    CFuncUnitPort& operator=(const CFuncUnitPort&) = delete;

    CFuncUnit* getUnit() const { return mUnit; }
    bool isOutput() const { return mOutput; }
    int getIndex() const { return mIndex; }
    // The name its unit gave it, else "in<i>" or "out<j>".
    std::string getName() const;
    void setName(const std::string& name) { mName = name; }

    // The port's number format; null while untyped. Each typing replaces
    // the one before.
    const Type* getType() const { return mType; }
    bool isIEEE() const;
    bool isFPLib() const;
    bool isFixedPoint() const;
    // A signed fixed-point port.
    bool isSigned() const;
    // Exponent and fraction widths of a floating-point port, else 0.
    int getWE() const;
    int getWF() const;
    // The width of a fixed-point port, else 0.
    int getW() const;
    // The bits of the format, 0 while untyped.
    int getWidth() const;
    void setIEEE(int wE, int wF);
    void setFPLib(int wE, int wF);
    void setFixedPoint(bool isSigned, int width, int fraction);
    // A fixed-point port keeps its fraction and sign; another one becomes an
    // unsigned integer of that width.
    void setFxPWidth(int width);
    void setType(const Type* type);

    CNet* getNet() const { return mNet; }
    // Attaches the port to `net`, leaving the net it had. An output port
    // becomes the net's driver; a net driven by another port is a failed
    // check.
    void connect(CNet* net);
    // Leaves the net and returns it (null when unconnected).
    CNet* disconnectAndGetOldNet();

private:
    CFuncUnit* mUnit;
    bool mOutput;
    int mIndex;
    std::string mName;
    const Type* mType = nullptr;
    CNet* mNet = nullptr;
};

class CFuncUnit {
public:
    using Port = CFuncUnitPort;

    // Counts the unit in the model's unit counter.
    CFuncUnit(CModel* model, const std::string& name, int inputs, int outputs, int fuType);
    virtual ~CFuncUnit();
    CFuncUnit(const CFuncUnit&) = delete;
    CFuncUnit& operator=(const CFuncUnit&) = delete;

    CModel* getModel() const { return mModel; }
    const std::string& GetName() const { return mName; }
    int countInputPorts() const { return static_cast<int>(mInputs.size()); }
    int countOutputPorts() const { return static_cast<int>(mOutputs.size()); }
    // A port number out of range is a failed check.
    Port& getInPort(int i);
    Port& getOutPort(int j);
    const Port& getInPort(int i) const;
    const Port& getOutPort(int j) const;

    // The model's constant-one net.
    CNet* GetVCC() const;
    // The target device of the model's options, or null.
    Device* GetDevice() const;

    // Fixes the width of every connected net from the format of its typed
    // port. `clock` must be null (one clock domain).
    virtual void PropagateClocksAndWidths(CClock* clock);

    // The pipeline stage scheduling gave the unit (0 before CModel::Make):
    // for a boundary unit the cycle at which its values pass, 0 for inputs
    // and the latency of an output.
    int get_tStep() const { return mTStep; }

    // Test-bench records. The unit's record file is "<base>.stm" in its
    // model's directory, the base being the name set here, else the unit's
    // unique path (a boundary unit's) or its name, made a file name. A unit
    // with records enabled and a base name of its own is the core of a
    // console-generated entity, whose test bench reads the generator's
    // "<base>_xIn.stm" and "<base>_xOut.stm" (unitcore/entity.h).
    void setSTMFileBaseName(const std::string& base) { mSTMBaseName = base; }
    const std::string& getSTMFileBaseName() const { return mSTMBaseName; }
    void setIsSTMEnabled(bool on) { mSTMEnabled = on; }
    bool isSTMEnabled() const { return mSTMEnabled; }
    // The path of the unit's record file (CModel::OpenFileDesc opens it).
    std::string getSTMFileDesc() const;

    // The unit's enable comes from the entity's global enable input rather
    // than the constant one (unitcore/entity.h).
    void setGlobalEnable(bool on = true) { mGlobalEnable = on; }
    bool hasGlobalEnable() const { return mGlobalEnable; }

    int m_fuType;

private:
    friend class unitcore::Scheduler;
    int mTStep = 0;
    std::string mSTMBaseName;
    bool mSTMEnabled = false;
    bool mGlobalEnable = false;
    CModel* mModel;
    std::string mName;
    std::vector<Port> mInputs;
    std::vector<Port> mOutputs;
};

// Units whose ports are connected as a whole: output j to outputs[j], input
// i to inputs[i], and `enable` to the last input port (the model's VCC net
// when null). More nets than ports is a failed check.
class CFuncUnitConnectInterface {
public:
    virtual void Connect(const std::vector<CNet*>& outputs, const std::vector<CNet*>& inputs, CNet* enable) = 0;

protected:
    ~CFuncUnitConnectInterface() = default;
};
