// The netlist database: one design's gate-level netlist as the simulator
// needs it, and its ".simdb" file.
//
// Every instance is a Node with a type code, parameters and ports; every
// input port lists the bit slices of output ports that drive it. The design's
// own ports belong to the node "(top)", which also owns the constants
// "(zero)" and "(one)".
#pragma once

#include "cyclar/param_value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace QZC {

class SimDB;
class Node;
class Input;
class FileWriter;
class FileReader;

// An output port, and the base of Input.
class Port {
public:
    Port(Node* node, std::string name) : node_(node), name_(std::move(name)) {}
    virtual ~Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    virtual bool IsOutput() const { return true; }
    // Describes the port in the log file.
    virtual void Log() const;
    // The whole file record; Read reads what follows the name.
    virtual void Write(FileWriter& out) const;
    virtual bool Read(FileReader& in);

    const std::string& GetName() const { return name_; }
    Node* GetNode() const { return node_; }

    int32_t width = 1;
    int32_t fanout = 0;

private:
    Node* node_;
    std::string name_;
};

class Slice {
public:
    Slice(Input* input_, Port* source_, int32_t sourceLowBit, int32_t lowBit, int32_t width_, uint32_t inverted_)
        : input(input_),
          source(source_),
          source_low_bit(sourceLowBit),
          low_bit(lowBit),
          width(width_),
          inverted(inverted_)
    {
    }
    Port* GetSource(int32_t& sourceLowBit) const
    {
        sourceLowBit = source_low_bit;
        return source;
    }

    Input* input;
    Port* source;
    int32_t source_low_bit;
    int32_t low_bit;
    int32_t width;
    uint32_t inverted;
};

class Input : public Port {
public:
    using Port::Port;
    bool IsOutput() const override { return false; }
    void Log() const override;
    void Write(FileWriter& out) const override;
    bool Read(FileReader& in) override;

    // Bits lowBit.. of this input take bits sourceLowBit.. of source,
    // inverted when asked. Ones wider than 32 bits are stored as inverted
    // zeros, so the slice's own flag may differ from `inverted`. Refused
    // (null) without a source or when it overlaps an existing slice.
    Slice* NewSlice(int32_t lowBit, int32_t width, Port* source, int32_t sourceLowBit, bool inverted = false);
    // The first slice that holds bit, or null.
    Slice* FindSlice(int32_t bit) const;
    void ForEachSlice(const std::function<void(Slice*)>& visit) const;
    size_t SliceCount() const { return slices_.size(); }

    int32_t reserved = 0;

private:
    std::vector<std::unique_ptr<Slice>> slices_;
};

struct Param {
    std::string name;
    ParamValue value;
    Node* node;
};

class Node {
public:
    Node(SimDB* database, std::string name) : database_(database), name_(std::move(name)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    enum Direction { kInput = 0, kOutput = 1 };
    // A new port; an existing name is reported and its port returned.
    Port* NewPort(const std::string& name, int direction);
    Port* FindPort(const std::string& name) const;
    // In ascending byte order of the names.
    void ForEachPort(const std::function<void(Port*)>& visit) const;
    void SetParam(const std::string& name, const ParamValue& value);
    const Param* FindParam(const std::string& name) const;
    // The builder's parameter source: copies the named parameter into value.
    bool LookupParam(const char* name, ParamValue& value) const;
    void ForEachParam(const std::function<void(const Param&)>& visit) const;

    const std::string& GetName() const { return name_; }
    SimDB* GetDatabase() const { return database_; }

    int32_t origin = -1;
    int32_t type_code = 0;

private:
    friend class SimDB;
    SimDB* database_;
    std::string name_;
    std::map<std::string, std::unique_ptr<Port>> ports_;
    std::map<std::string, std::unique_ptr<Param>> params_;
};

class SimDB {
public:
    SimDB();
    ~SimDB();
    SimDB(const SimDB&) = delete;
    SimDB& operator=(const SimDB&) = delete;

    // A new node; an existing name is reported and its node returned.
    Node* NewNode(const std::string& name);
    Node* FindNode(const std::string& name) const;
    int32_t NodeCount() const { return node_count_; }
    Node* Top() const { return top_.get(); }
    Port* ZeroPort() const;
    Port* OnePort() const;
    Port* FindTopPort(const std::string& name) const;
    // A design input drives the netlist: an output port of "(top)".
    Port* NewDesignInput(const std::string& name);
    // A design output is driven by the netlist: an input of "(top)".
    Input* NewDesignOutput(const std::string& name);
    void SetTopParam(const std::string& name, const std::string& value);
    std::string GetTopParam(const std::string& name) const;
    // Every node but "(top)", in creation order.
    void ForEachNode(const std::function<void(Node*)>& visit) const;
    void ForEachTopPort(const std::function<void(Port*)>& visit) const;

    // Writes the ".simdb" file; a file that cannot be created or written is
    // reported with its path and the system's reason.
    void Save(const std::string& path) const;
    // Reads a file written by Save into this fresh database. A missing,
    // outdated, truncated or damaged file is reported and leaves the database
    // as it was: it is filled only from a file that reads completely.
    void Load(const std::string& path, bool ipCore, bool quiet);

    const std::map<std::string, int32_t>& IntegerTable() const { return integer_table_; }
    int32_t Reserved() const { return reserved_; }

private:
    friend class FileReader;
    void TakeContents(SimDB& other);

    std::vector<std::unique_ptr<Node>> nodes_;
    std::unordered_map<std::string, Node*> byName_;
    std::unique_ptr<Node> top_;
    std::map<std::string, int32_t> integer_table_;
    int32_t reserved_ = 0;
    int32_t node_count_ = 0;
};

class InputSliceScan {
public:
    // Collects every input of every node but "(top)", in node and port order;
    // changes nothing and answers the node count.
    static int32_t Run(std::vector<Input*>& inputs, const SimDB& database);
};

}  // namespace QZC
