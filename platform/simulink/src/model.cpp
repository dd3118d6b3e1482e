// Building a harness model and answering the model functions for it.
#include "model_impl.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace slhost {

using detail::Block;
using detail::Kind;
using mexhost::ArrayPtr;
using mexhost::MatlabError;

namespace {

// Parameter names are matched without regard to case, as the engine does.
bool sameName(const std::string& a, const std::string& b) {
    // The lengths are compared first because this form of std::equal reads as many characters from
    // b as a has, and would run past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for a negative char other than EOF,
               // which a non-ASCII letter can be where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An array that outlives the MEX call it is made in.
ArrayPtr persistent(mxArray* array) {
    mexMakeArrayPersistent(array);
    return ArrayPtr(array);
}

// Makes a 1-by-n real row from the values, persistent so that a result can be kept after the MEX
// call that asked for it.
ArrayPtr doubleRow(const std::vector<double>& values) {
    mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return persistent(a);
}

// Replaces the value in place, or appends a new pair, so the list keeps insertion order. Keys are
// compared exactly here; a caller that wants a match without regard to case must first look up the
// stored spelling, as setParam does.
void setParamValue(std::vector<std::pair<std::string, ArrayPtr>>& params, const std::string& name, ArrayPtr value) {
    for (auto& [key, current] : params)
        if (key == name) {
            current = std::move(value);
            return;
        }
    params.emplace_back(name, std::move(value));
}

}  // namespace

// The text reads "block: message", or just the message when the block is empty, as for errors
// about the model as a whole. Both parts are also kept separately.
ModelError::ModelError(const std::string& block, const std::string& message)
    : std::runtime_error(block.empty() ? message : block + ": " + message), mBlock(block), mMessage(message) {}

Model::Impl::Impl(Model& self_, mexhost::Host& host_, const std::string& name_, Options options_)
    : self(self_), host(host_), name(name_), options(std::move(options_)) {
    // A slash separates the names in a block path, so one inside the model name would make paths
    // ambiguous.
    if (name_.empty() || name_.find('/') != std::string::npos)
        throw ModelError("", "'" + name_ + "' is no model name_");
}

// ---------------------------------------------------------------- the tree

std::vector<Block*> Model::Impl::depthFirst() const {
    std::vector<Block*> order;
    // Pre-order walk: a subsystem comes before its children, and siblings keep the order in which
    // they were added. The lambda is held in a std::function so that it can call itself.
    std::function<void(const std::vector<Block*>&)> walk = [&](const std::vector<Block*>& level) {
        for (Block* b : level) {
            order.push_back(b);
            walk(b->children);
        }
    };
    walk(topLevel);
    return order;
}

// Returns nullptr for an unknown path, for callers that word their own error; block() is the
// variant that throws.
Block* Model::Impl::find(const std::string& path) const {
    auto it = byPath.find(path);
    return it == byPath.end() ? nullptr : it->second;
}

Block& Model::Impl::block(const std::string& path) const {
    if (Block* b = find(path)) return *b;
    throw ModelError(path, "no such block");
}

// One-based number of a port block: its Port parameter if it has one, otherwise its position among
// the siblings of the same kind.
int Model::Impl::portNumber(const Block& b) const {
    if (b.param("Port")) {
        const mxArray* p = b.param("Port");
        const std::string text = detail::textOf(p);
        try {
            size_t used = 0;
            // Text must be a number to its last character: "2" gives 2, while "2x" stops with used
            // at 1 of 2 characters and ends in the error below, as does text that makes std::stoi
            // throw. A numeric array gives its first element, cut to an int.
            const int n = mxIsChar(p) ? std::stoi(text, &used) : static_cast<int>(mxGetScalar(p));
            if (!mxIsChar(p) || used == text.size()) return n;
        } catch (const std::exception&) {
        }
        throw ModelError(b.path, "Port must be a port number");
    }
    // Blocks of other kinds are skipped in the count. With children Inport, Outport, Inport, the
    // last one is Inport number 2. Adding order therefore decides the numbering when Port is
    // absent.
    const std::vector<Block*>& siblings = b.parent ? b.parent->children : topLevel;
    int n = 0;
    for (const Block* s : siblings) {
        if (s->kind == b.kind) ++n;
        if (s == &b) break;
    }
    return n;
}

// Finds the Inport or Outport inside a subsystem that stands for one of its outer ports. The
// number is one-based, whereas the ports stored in lines are zero-based; nullptr means there is no
// such port block.
Block* Model::Impl::portBlock(const Block& subsystem, Kind kind, int number) const {
    for (Block* child : subsystem.children)
        if (child->kind == kind && portNumber(*child) == number) return child;
    return nullptr;
}

// Input and output counts as a pair. Enable and trigger ports are not included; getParam reports
// them separately.
std::pair<int, int> Model::Impl::portCounts(const Block& b) const {
    auto count = [&b](Kind kind) {
        return static_cast<int>(
            std::count_if(b.children.begin(), b.children.end(), [kind](const Block* c) { return c->kind == kind; }));
    };
    switch (b.kind) {
        case Kind::SubSystem:
            // A subsystem has no ports of its own: each Inport or Outport that is a direct child
            // makes one. Those in nested subsystems belong to the nested ones.
            return {count(Kind::Inport), count(Kind::Outport)};
        case Kind::Inport:
        case Kind::From:
            return {0, 1};
        case Kind::Outport:
        case Kind::Goto:
            return {1, 0};
        case Kind::GotoTagVisibility:
        case Kind::EnablePort:
        case Kind::TriggerPort:
            return {0, 0};
        default:
            // The other kinds learn their port counts through their SimStruct, so they report 0
            // and 0 as long as they have none.
            return b.simStruct ? std::pair<int, int>(ssGetNumInputPorts(b.simStruct.get()),
                                                     ssGetNumOutputPorts(b.simStruct.get()))
                               : std::pair<int, int>(0, 0);
    }
}

// Guards the calls that change structure or parameters from outside. setParam and allowSetting do
// not go through it, so they also work on a compiled model.
void Model::Impl::requireEditable() const {
    if (phase == Phase::Compiled || phase == Phase::Started)
        throw ModelError("", "the model cannot change while it is compiled");
}

// ---------------------------------------------------------------- building

Model::Model(mexhost::Host& host, const std::string& name, Options options)
    : mImpl(std::make_unique<Impl>(*this, host, name, std::move(options))) {}

Model::~Model() {
    // The blocks of a compiled or started model end with it. Terminating
    // runs S-function code: only while its host (and with it the module) is
    // alive.
    if (mexhost::Host::current() == &mImpl->host) {
        // Destructors are noexcept by default, so a ModelError leaving this one would end the
        // process; it is dropped instead.
        try {
            mImpl->terminate();
        } catch (const ModelError&) {
        }
    }
}

Options& Model::options() { return mImpl->options; }

void Model::setModelParam(const std::string& name, ArrayPtr value) {
    mImpl->requireEditable();
    if (!mexhost::isValidName(name)) throw ModelError("", "'" + name + "' is no parameter name");
    setParamValue(mImpl->modelParams, name, std::move(value));
}

// All checks come before the first change, so a rejected block leaves the model as it was. A
// parent must be added before its children.
void Model::addBlock(const std::string& path, const std::string& blockType, Params params) {
    Impl& m = *mImpl;
    m.requireEditable();
    std::vector<std::string> names;
    try {
        names = detail::splitPath(path);
    } catch (const std::invalid_argument& e) {
        throw ModelError(path, e.what());
    }
    // Fewer than two names would be the model itself, which is not a block.
    if (names.size() < 2 || names[0] != m.name)
        throw ModelError(path, "a block path starts with the model name '" + m.name + "'");
    if (m.find(path)) throw ModelError(path, "the block exists already");
    Kind kind;
    if (!detail::kindOf(blockType, kind)) throw ModelError(path, "unknown block type '" + blockType + "'");
    // The parent's path is put together again from the split names, leaving out the last, and each
    // is escaped anew so that the text matches the key in byPath. For "m/Sub/Gain" this gives
    // "m/Sub"; for "m/Gain" only the model name remains and the parent stays nullptr.
    std::string parentPath = detail::escapeName(names[0]);
    for (size_t k = 1; k + 1 < names.size(); ++k) parentPath += "/" + detail::escapeName(names[k]);
    Block* parent = nullptr;
    if (names.size() > 2) {
        parent = m.find(parentPath);
        if (!parent || parent->kind != Kind::SubSystem)
            throw ModelError(path, "the parent '" + parentPath + "' is not a subsystem of the model");
    }
    auto b = std::make_unique<Block>();
    b->path = path;
    b->name = names.back();
    b->blockType = blockType;
    b->kind = kind;
    b->parent = parent;
    b->params = std::move(params);
    b->handle = m.nextHandle++;
    (parent ? parent->children : m.topLevel).push_back(b.get());
    m.byPath[path] = b.get();
    // The model's block list takes ownership last, since the tree and byPath only hold raw
    // pointers. These stay valid when the vector grows, because the Block itself does not move.
    m.blocks.push_back(std::move(b));
}

void Model::setDialogParameters(const std::string& path, std::vector<ArrayPtr> values) {
    mImpl->requireEditable();
    Block& b = mImpl->block(path);
    if (b.kind != Kind::SFunction) throw ModelError(path, "only S-functions have dialog parameters");
    // Replaces the whole list; values set earlier are not merged with the new ones.
    b.dialog = std::move(values);
}

void Model::connect(const std::string& source, const std::string& sourcePort, const std::string& destination,
                    const std::string& destinationPort) {
    Impl& m = *mImpl;
    m.requireEditable();
    Block& from = m.block(source);
    Block& to = m.block(destination);
    // Turns one-based port text into a zero-based index: "1" gives 0. If std::stoi throws, used
    // and n stay 0, so the check below rejects the text, even when it is empty.
    auto number = [](const std::string& text, const std::string& path) {
        size_t used = 0;
        int n = 0;
        try {
            n = std::stoi(text, &used);
        } catch (const std::exception&) {
        }
        if (used != text.size() || n < 1) throw ModelError(path, "'" + text + "' is no port");
        return n - 1;
    };
    const int out = number(sourcePort, source);
    // The words "enable" and "trigger" select special keys in lineIn instead of a numbered input.
    // They are accepted only at the destination; as a source port they fail as text that is no
    // number.
    const int in = destinationPort == "enable"    ? detail::kEnablePort
                   : destinationPort == "trigger" ? detail::kTriggerPort
                                                  : number(destinationPort, destination);
    // Lines stay within one system. Signals cross a subsystem boundary through its port blocks.
    if (from.parent != to.parent)
        throw ModelError(destination, "a line joins it to '" + source + "' of another system");
    // An input takes a single line, while an output may feed several, which is why lineIn holds
    // one pointer and linesOut a list. Port numbers are not compared with the block's port counts
    // here.
    if (to.lineIn.count(in)) throw ModelError(destination, "input port " + destinationPort + " has a line already");
    m.lines.push_back(std::make_unique<detail::Line>(detail::Line{&from, out, &to, in}));
    to.lineIn[in] = m.lines.back().get();
    from.linesOut[out].push_back(m.lines.back().get());
}

void Model::allowSetting(const std::string& path, const std::string& parameter) {
    // Lets setParam create this parameter although the block does not have it yet. Nothing is
    // stored now, so getParam does not find it until it has been set.
    mImpl->block(path).settable.insert(parameter);
}

// ---------------------------------------------------------------- running

void Model::run() {
    Impl& m = *mImpl;
    m.compile();
    // In Compile mode the model is left compiled, without a call to terminate, so its SimStructs
    // can still be examined. The destructor ends it.
    if (m.options.runMode == RunMode::Compile) return;
    m.start();
    // A mode other than Compile and Full starts the model and terminates it without a step. In
    // Full mode, step returning false ends the loop.
    if (m.options.runMode == RunMode::Full)
        while (m.step()) {
        }
    m.terminate();
}

void Model::compile() { mImpl->compile(); }
void Model::start() { mImpl->start(); }
bool Model::step() { return mImpl->step(); }
void Model::terminate() { mImpl->terminate(); }

void Model::tuneParameter(const std::string& path, int index, ArrayPtr value) {
    mImpl->tune(path, index, std::move(value));
}

double Model::time() const { return mImpl->engine ? mImpl->engine->t : 0.0; }

// The reference is to the recorder's own storage, not a copy. A block without a harness object and
// a harness block that records nothing give the same error.
const std::vector<RecordedSample>& Model::recorded(const std::string& recorder) const {
    const Block& b = mImpl->block(recorder);
    const std::vector<RecordedSample>* samples = b.harness ? b.harness->recording() : nullptr;
    if (!samples) throw ModelError(recorder, "no compiled Recorder");
    return *samples;
}

SimStruct* Model::simStruct(const std::string& path) const {
    const Block& b = mImpl->block(path);
    if (!b.simStruct) throw ModelError(path, "no compiled S-function or harness block");
    // The pointer is borrowed: the block keeps ownership, so callers must not free it.
    return b.simStruct.get();
}

const std::vector<ParamChange>& Model::setParamHistory() const { return mImpl->history; }

// ---------------------------------------------------------------- model functions

std::string Model::root() { return mImpl->name; }

std::string Model::currentSystem() {
    const Block* b = mImpl->current;
    // Gives the model name both when no block is current and when the current block is at the top
    // level.
    return b && b->parent ? b->parent->path : mImpl->name;
}

// The built-in names are tested before the stored parameters, so a stored one called "Name" would
// be hidden by the block's real name. Each result is a new persistent array, and changing it does
// not affect the model.
ArrayPtr Model::getParam(const std::string& object, const std::string& parameter) {
    Impl& m = *mImpl;
    const bool isModel = object == m.name;
    const Block* b = isModel ? nullptr : m.find(object);
    if (!isModel && !b) throw MatlabError("get_param: there is no block named '" + object + "'.");
    if (sameName(parameter, "Handle")) return persistent(mxCreateDoubleScalar(isModel ? m.rootHandle : b->handle));
    if (sameName(parameter, "Name")) return persistent(mxCreateString(isModel ? m.name.c_str() : b->name.c_str()));
    if (sameName(parameter, "Type")) return persistent(mxCreateString(isModel ? "block_diagram" : "block"));
    if (!isModel) {
        if (sameName(parameter, "Parent"))
            return persistent(mxCreateString(b->parent ? b->parent->path.c_str() : m.name.c_str()));
        if (sameName(parameter, "BlockType")) return persistent(mxCreateString(b->blockType.c_str()));
        if (sameName(parameter, "Ports")) {
            const auto [in, out] = m.portCounts(*b);
            // A subsystem with two Inports, one Outport and an enable port gives [2 1 1 0 0 0 0
            // 0]. The last four elements are always zero here.
            return doubleRow({double(in), double(out), double(b->hasEnable()), double(b->hasTrigger()), 0, 0, 0, 0});
        }
    }
    for (const auto& [key, value] : isModel ? m.modelParams : b->params)
        if (sameName(key, parameter)) return persistent(mxDuplicateArray(value.get()));
    // Every block has these two; they are empty on a block that is no
    // library link, respectively has no mask.
    if (!isModel && (sameName(parameter, "ReferenceBlock") || sameName(parameter, "MaskType")))
        return persistent(mxCreateString(""));
    throw MatlabError("get_param: '" + object + "' has no parameter named '" + parameter + "'.");
}

void Model::setParam(const std::string& object, const std::string& parameter, const std::string& value) {
    Impl& m = *mImpl;
    const bool isModel = object == m.name;
    Block* b = isModel ? nullptr : m.find(object);
    if (!isModel && !b) throw MatlabError("set_param: there is no block named '" + object + "'.");
    auto& params = isModel ? m.modelParams : b->params;
    // A parameter can be set if it is already stored or, for blocks only, if allowSetting named
    // it. A model parameter must therefore exist before it can be changed this way.
    auto known =
        std::find_if(params.begin(), params.end(), [&](const auto& p) { return sameName(p.first, parameter); });
    const bool settable = b && std::any_of(b->settable.begin(), b->settable.end(),
                                           [&](const std::string& s) { return sameName(s, parameter); });
    if (known == params.end() && !settable)
        throw MatlabError("set_param: '" + object + "' has no parameter named '" + parameter + "'.");
    // The stored spelling is passed on because setParamValue compares exactly: setting "gain"
    // where "Gain" is stored replaces it rather than adding a second entry. The value is kept as
    // text, even if it was numeric before.
    setParamValue(params, known == params.end() ? parameter : known->first, persistent(mxCreateString(value.c_str())));
    // Reached only when the change succeeded. The history records the parameter name as the caller
    // wrote it, not the stored spelling.
    m.history.push_back({object, parameter, value});
}

std::vector<std::string> Model::findSystem(const std::string& system,
                                           const std::vector<std::pair<std::string, std::string>>& conditions) {
    Impl& m = *mImpl;
    const bool fromModel = system == m.name;
    const Block* start = fromModel ? nullptr : m.find(system);
    if (!fromModel && !start) throw MatlabError("find_system: there is no system named '" + system + "'.");
    // Climbs from the block through its parents, so the start system itself counts as within. When
    // the search begins at the model, start is nullptr, the loop never matches, and the final
    // return accepts every block.
    auto within = [start](const Block* b) {
        for (; b; b = b->parent)
            if (b == start) return true;
        return start == nullptr;
    };
    // All conditions must hold, and an empty list matches everything. Names ignore case through
    // getParam, but values must be equal character for character.
    auto matches = [&](const std::string& object) {
        for (const auto& [name, value] : conditions) {
            mxArray* raw = nullptr;
            try {
                raw = getParam(object, name).release();
            } catch (const MatlabError&) {
                // An object that lacks the parameter simply does not match; the search goes on.
                return false;
            }
            const ArrayPtr actual(raw);
            // Parameters that are not text never match, so a numeric 5 is not found by the value
            // "5".
            if (!mxIsChar(actual.get()) || detail::textOf(actual.get()) != value) return false;
        }
        return true;
    };
    std::vector<std::string> found;
    // The model comes first, then the blocks in depth-first order, so a system precedes its
    // contents in the result.
    if (fromModel && matches(m.name)) found.push_back(m.name);
    for (const Block* b : m.depthFirst())
        if (within(b) && matches(b->path)) found.push_back(b->path);
    return found;
}

}  // namespace slhost
