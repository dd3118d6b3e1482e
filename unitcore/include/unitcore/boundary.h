// The boundary of a model: the units through which a host drives its
// inputs and reads its outputs.
//
// An input unit (CGPIn, CPortIn) drives the nets on its output ports; an
// output unit (CGPOut, CPortOut) reads the nets on its input ports. Each
// port has a name and carries a component: the number of the model's
// external input or output it belongs to, which hosts number their ports
// by (lookupComponent). Port units carry a valid and a channel signal in
// front of their data; general-purpose units carry data only.
//
// A host binds a unit to its value buffers with SetValuePtr. In every
// CModel::Execute a bound input unit first puts its buffer on its nets (each
// value taken modulo 2^w, so negative values arrive in two's complement);
// the model then evaluates its cells, and every bound output unit writes the
// values of its nets into its buffer (sign-extended when the port is signed
// fixed point) before the registers take their next state. The buffers must
// stay valid while bound, and their ports may carry at most 64 bits. The
// nets of an unbound input unit are set with CModel::setNetValue, like
// undriven nets.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "unitcore/netlist.h"

// An indexable, resizable array with its index type.
template <class T, class Index>
class Vector {
public:
    Index size() const { return static_cast<Index>(mItems.size()); }
    void resize(Index n, const T& value = T()) { mItems.resize(static_cast<size_t>(n), value); }
    T& operator[](Index i) { return mItems[static_cast<size_t>(i)]; }
    const T& operator[](Index i) const { return mItems[static_cast<size_t>(i)]; }
    T* data() { return mItems.data(); }
    const T* data() const { return mItems.data(); }

private:
    std::vector<T> mItems;
};

// A port of a boundary unit: its name and its component.
struct BoundaryPort {
    std::string name;
    int component;
};

class CInOutBase : public CFuncUnit {
public:
    // The component of the port named `name`; -1 when no port has it.
    int lookupComponent(const std::string& name) const;
    // The path of the design block the unit stands for; may be empty.
    const std::string& getUniquePath() const { return mUniquePath; }
    // The unique path, else the unit's name: the name of the unit's group
    // in the model's execution model.
    const std::string& getGroupName() const { return mUniquePath.empty() ? GetName() : mUniquePath; }
    // A signal block that passes exactly the unit's port signals on their
    // way to or from the model's boundary, in an order of its own (a
    // block's signals are flat: port after port, element after element, the
    // real part before the imaginary one): its path and, for each port of
    // the unit, the number of the block's signal the port carries; empty
    // when the block carries them in the unit's port order.
    struct SignalBlock {
        std::string path;
        std::vector<int> signalOfPort;
    };
    // The unit's signal blocks: their test-bench records are the unit's.
    const std::vector<SignalBlock>& getSignalBlocks() const { return mSignalBlocks; }
    void addSignalBlock(const std::string& path, std::vector<int> signalOfPort = {});
    // Whether the block at `path` records the unit's test-bench values: the
    // unit's own block or one of its signal blocks.
    bool recordsFor(const std::string& path) const;
    // For each port of the unit, the number of the signal of the block at
    // `path` it carries: in port order for the unit's own block and for a
    // block that is not the unit's.
    std::vector<int> signalOrderOf(const std::string& path) const;
    bool isInput() const { return m_fuType == FU_PORTIN || m_fuType == FU_GPIN; }
    // The ports of the unit's side: the outputs of an input unit, the
    // inputs of an output unit.
    int countBoundaryPorts() const { return isInput() ? countOutputPorts() : countInputPorts(); }
    const Port& getBoundaryPort(int k) const { return isInput() ? getOutPort(k) : getInPort(k); }
    Port& getBoundaryPort(int k) { return isInput() ? getOutPort(k) : getInPort(k); }
    // Port k stands for another port of the model from now on: its name and
    // component are `as`'s.
    void renameBoundaryPort(int k, const BoundaryPort& as);

    // The buffer behind the unit's ports, numbered as the ports of its side
    // (outputs of an input unit, inputs of an output unit).
    virtual bool isBound() const = 0;
    virtual std::int64_t getBufferValue(int port) const = 0;
    virtual void setBufferValue(int port, std::int64_t value) = 0;

    // The file of the unit's test-bench records, open while the model
    // records them (CModel::openRecordFiles), else null. The unit closes the
    // file it is given, open for writing `path`, when another replaces it
    // and with itself; a file not written whole is noted as
    // FileWriteCheck::close says (unitcore/filewrites.h). A new file starts
    // a new count of recorded cycles.
    std::FILE* getTestbenchFile() const { return mTestbenchFile.get(); }
    void setTestbenchFile(std::FILE* file, const std::string& path) {
        mTestbenchFile = std::unique_ptr<std::FILE, Close>(file, Close{path});
        mRecordedCycles = 0;
    }
    // The file to write the record of one more cycle into, that cycle
    // counted; null (nothing counted) when no file is open. Whoever writes
    // a record line asks here, so that the count is the model's.
    std::FILE* recordCycle();
    // One record: `values` holds a value per port of the unit's side, in
    // port order; each is written as ceil(w / 32) 32-bit words of its low w
    // bits (w the port's width, a negative value in two's complement), least
    // significant first, each "%d ", then the line's end. The cycle is
    // counted as recordCycle counts it; false when no file is open.
    bool writeRecord(const std::vector<mpz_srcptr>& values);
    // The cycles recorded since the file was given.
    std::int64_t recordedCycles() const { return mRecordedCycles; }

protected:
    CInOutBase(CModel* model, const std::string& name, int fuType, const std::vector<BoundaryPort>& ports,
               const std::string& uniquePath);
    // The width of a port of the unit's side, which must be at most 64 bits
    // while the unit is bound.
    void checkBindable() const;

private:
    struct Close {
        std::string path;
        void operator()(std::FILE* file) const;
    };

    std::string mUniquePath;
    std::vector<SignalBlock> mSignalBlocks;
    std::vector<BoundaryPort> mPorts;
    std::unique_ptr<std::FILE, Close> mTestbenchFile;
    std::int64_t mRecordedCycles = 0;
};

// Valid (port 0), channel (port 1) and data from port 2.
class CPortBase : public CInOutBase {
public:
    void SetValuePtr(Vector<std::int64_t, int>& values, bool* valid, int* channel);
    void SetValuePtr(std::int64_t* values, bool* valid, int* channel);

    bool isBound() const override { return mValid != nullptr; }
    std::int64_t getBufferValue(int port) const override;
    void setBufferValue(int port, std::int64_t value) override;

protected:
    CPortBase(CModel* model, const std::string& name, int fuType, const BoundaryPort& valid,
              const BoundaryPort& channel, const std::vector<BoundaryPort>& data, const std::string& uniquePath);

private:
    std::int64_t* values() const;

    Vector<std::int64_t, int>* mVector = nullptr;
    std::int64_t* mValues = nullptr;
    bool* mValid = nullptr;
    int* mChannel = nullptr;
};

// Data from port 0.
class CGPBase : public CInOutBase {
public:
    void SetValuePtr(std::int64_t* values);

    bool isBound() const override { return mValues != nullptr; }
    std::int64_t getBufferValue(int port) const override { return mValues[port]; }
    void setBufferValue(int port, std::int64_t value) override { mValues[port] = value; }

protected:
    CGPBase(CModel* model, const std::string& name, int fuType, const std::vector<BoundaryPort>& ports,
            const std::string& uniquePath);

private:
    std::int64_t* mValues = nullptr;
};

class CPortIn : public CPortBase {
public:
    enum { O_VALID = 0, O_CHAN = 1, O_DATA0 = 2 };
    CPortIn(CModel* model, const std::string& name, const BoundaryPort& valid, const BoundaryPort& channel,
            const std::vector<BoundaryPort>& data, const std::string& uniquePath = "");
};

class CPortOut : public CPortBase {
public:
    enum { I_VALID = 0, I_CHAN = 1, I_DATA0 = 2 };
    CPortOut(CModel* model, const std::string& name, const BoundaryPort& valid, const BoundaryPort& channel,
             const std::vector<BoundaryPort>& data, const std::string& uniquePath = "");
};

class CGPIn : public CGPBase {
public:
    enum { O_DATA0 = 0 };
    CGPIn(CModel* model, const std::string& name, const std::vector<BoundaryPort>& ports,
          const std::string& uniquePath = "");
};

class CGPOut : public CGPBase {
public:
    enum { I_DATA0 = 0 };
    CGPOut(CModel* model, const std::string& name, const std::vector<BoundaryPort>& ports,
           const std::string& uniquePath = "");
};
