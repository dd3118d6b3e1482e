// The netlist grammar: module structure, declarations, cell instances,
// expressions and assignments, and the finalisation that turns what was read
// into database ports and bit slices.
#include "cyclar/vo_grammar.h"

#include "cyclar/messages.h"
#include "cyclar/port_limits.h"
#include "cyclar/vo_errors.h"

#include <algorithm>
#include <climits>

namespace Parser {

X_Grammar::X_Grammar(const Tokenizer* tokenizer) : mLine(tokenizer ? tokenizer->Line() : -1)
{
}

namespace {

// Concatenations nest at most this deep; deeper input is refused rather
// than recursed into.
constexpr int32_t kMaxNesting = 256;

bool is(Tokenizer& tok, int32_t kind)
{
    return tok.Current().Kind() == kind;
}

// One item, then one more after each comma.
template <class F>
void commaList(Tokenizer& tok, F parseItem)
{
    parseItem();
    while (is(tok, kSymComma)) {
        tok.Advance();
        parseItem();
    }
}

// The current token must be of kind (else E); it is passed.
template <class E>
void expect(Tokenizer& tok, int32_t kind)
{
    if (!is(tok, kind))
        throw E(&tok);
    tok.Advance();
}

// The current token must be an identifier (else E); its name, passed.
template <class E>
std::string expectIdent(Tokenizer& tok)
{
    if (!is(tok, kIdent))
        throw E(&tok);
    std::string name = static_cast<const Tok_Ident&>(tok.Current()).Name();
    tok.Advance();
    return name;
}

// Passes over every token before the next "module"; false when the input
// ends first.
bool toNextModule(Tokenizer& tok)
{
    while (!is(tok, kKwModule) && !is(tok, kEof))
        tok.Advance();
    return is(tok, kKwModule);
}

int32_t numberValue(Tokenizer& tok)
{
    return static_cast<const Tok_Number&>(tok.Current()).Value();
}

// A based constant the netlists do not use is refused by name, after its
// count when it has one (`count`, empty when not); 'b0 and 'b1 too, which
// only a connection's count may precede.
void refuseConstant(Tokenizer& tok, const std::string& count, const char* taken)
{
    if (is(tok, kConstant))
        throw X_UnsupportedConstant(count + static_cast<const Tok_Constant&>(tok.Current()).Text(), taken, tok.Line());
    if (is(tok, kKwBit0) || is(tok, kKwBit1))
        throw X_UnsupportedConstant(count + (is(tok, kKwBit1) ? "'b1" : "'b0"), taken, tok.Line());
}

// Bits and widths beyond the widest port are refused before anything is
// made of them.
void checkWidth(int64_t width, Tokenizer* tok = nullptr)
{
    if (width > cyclar::kMaxPortWidth)
        throw X_ConnectionTooWide(tok);
}

static_assert(cyclar::kMaxPortWidth == 1048576, "text::ConnectionConstants names the widest port");

SignalRef constant(int32_t bit, int64_t width)
{
    SignalRef c;
    c.kind = bit;
    c.high = static_cast<int32_t>(width - 1);
    c.low = 0;
    c.rangeWritten = true;
    c.unit = static_cast<int32_t>(width);
    return c;
}

// The constant as written, such as 8'b1.
std::string constantText(const SignalRef& c)
{
    return std::to_string(c.unit) + (c.kind == SignalRef::kOnes ? "'b1" : "'b0");
}

// The sized constant N'b0 or N'b1 whose count N (written on `line`) was
// read; N runs from 1 to the widest port.
SignalRef sizedConstant(Tokenizer& tok, int64_t count, int32_t line)
{
    const std::string written = std::to_string(count);
    if (!is(tok, kKwBit0) && !is(tok, kKwBit1)) {
        refuseConstant(tok, written, text::ConnectionConstants);
        throw X_UnsupportedConstant(written, text::ConnectionConstants, line);  // a number alone
    }
    const SignalRef c = constant(is(tok, kKwBit1) ? 1 : 0, count);
    if (count < 1 || count > cyclar::kMaxPortWidth)
        throw X_UnsupportedConstant(written + (c.kind ? "'b1" : "'b0"), text::ConnectionConstants, line);
    tok.Advance();
    return c;
}

}  // namespace

GrammarParser::GrammarParser(QZC::SimDB& database, std::string mapPath) : mDb(database), mMapPath(std::move(mapPath))
{
}

std::string GrammarParser::IdentName(Tokenizer& tok)
{
    return static_cast<const Tok_Ident&>(tok.Current()).Name();
}

void GrammarParser::ParseModule(Tokenizer& tok)
{
    try {
        mMap = std::make_unique<XmlMapCmc>(mMapPath);
        if (mMap->Load() < 1)
            throw X_XmlErr();
        ParseBody(tok);
        RefuseSecondModule(tok);
        SeparateClocks();
        CreateDesignPorts();
        ResolveWireDrivers();
        for (const PendingConnection& c : mPending)
            ConnectPending(c);
    } catch (const X_Grammar& e) {
        mMap.reset();
        throw GrammarParserError(e.what());
    } catch (const X_XmlErr&) {
        mMap.reset();
        throw GrammarParserError("Unable to load XML map file", true);
    }
    mModule = nullptr;
    mMap.reset();
    mPending.clear();
}

// ---- Module structure and declarations -------------------------------------

void GrammarParser::ParseBody(Tokenizer& tok)
{
    ParseHeader(tok);
    for (;;) {
        while (is(tok, kKwWire))
            ParseWireDecl(tok);
        while (is(tok, kIdent))
            ParseInstance(tok);
        // Declarations and instances may follow only assign statements whose
        // last assignment made a wire alias.
        if (!is(tok, kKwAssign) || !ParseAssigns(tok))
            break;
    }
    expect<X_ExpectedEndModule>(tok, kKwEndmodule);
}

// Whatever else follows "endmodule" is passed over.
void GrammarParser::RefuseSecondModule(Tokenizer& tok)
{
    if (!toNextModule(tok))
        return;
    const int32_t line = tok.Line();
    tok.Advance();
    throw X_SecondModule(is(tok, kIdent) ? IdentName(tok) : std::string(), line);
}

void GrammarParser::ParseHeader(Tokenizer& tok)
{
    if (!toNextModule(tok))
        throw X_NoModuleFound(&tok);
    tok.Advance();
    mModuleName = expectIdent<X_ExpectedModuleName>(tok);
    if (!is(tok, kSymLParen))
        throw X_ExpectedLParen(&tok);
    do {
        tok.Advance();
        // A repeated name keeps its first index.
        mHeaderOrder.emplace(expectIdent<X_ExpectedModIoName>(tok), mNextHeaderIndex);
        ++mNextHeaderIndex;
    } while (is(tok, kSymComma));
    expect<X_ExpectedRParen>(tok, kSymRParen);
    expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
    do
        ParsePortDecl(tok);
    while (is(tok, kKwInput) || is(tok, kKwOutput) || is(tok, kKwInout));
    // Declarations missing from the header go after the others, in written
    // order, so the sort has one defined result.
    auto index = [this](const IoDecl& d) {
        auto it = mHeaderOrder.find(d.name);
        return it == mHeaderOrder.end() ? INT32_MAX : it->second;
    };
    std::stable_sort(mIoDecls.begin(), mIoDecls.end(),
                     [&index](const IoDecl& a, const IoDecl& b) { return index(a) < index(b); });
}

void GrammarParser::ParsePortDecl(Tokenizer& tok)
{
    IoDecl decl;
    if (is(tok, kKwInout))
        throw X_BidirsNotSupported(&tok);
    if (!is(tok, kKwInput) && !is(tok, kKwOutput))
        throw X_InputOutputNeeded(&tok);
    decl.isInput = is(tok, kKwInput);
    tok.Advance();
    BitRange range;
    ParseBitRange(tok, range);
    if (range.low != 0)
        throw X_IoLowBitShouldBeZero(&tok);
    decl.high = range.high;
    decl.low = range.low;
    decl.rangeWritten = range.written;
    decl.name = expectIdent<X_ExpectedModIoName>(tok);
    expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
    mIoDecls.push_back(std::move(decl));
}

void GrammarParser::ParseWireDecl(Tokenizer& tok)
{
    tok.Advance();
    BitRange range;
    ParseBitRange(tok, range);
    WireInfo wire;
    const int32_t line = tok.Line();
    wire.name = expectIdent<X_ExpectedWireName>(tok);
    wire.width = range.high - range.low + 1;
    wire.low = range.low;
    expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
    // A second declaration would lose what the first has recorded.
    if (mWires.count(wire.name))
        throw X_WireDeclaredTwice(wire.name, line);
    std::string key = wire.name;
    mWires[key] = std::move(wire);
}

void GrammarParser::ParseBitRange(Tokenizer& tok, BitRange& range)
{
    if (!is(tok, kSymLBracket))
        return;
    range.written = true;
    tok.Advance();
    if (!is(tok, kNumber))
        throw X_BitSliceNotANumber(&tok);
    range.high = range.low = numberValue(tok);
    checkWidth(int64_t(range.high) + 1, &tok);
    tok.Advance();
    if (is(tok, kSymColon)) {
        tok.Advance();
        if (!is(tok, kNumber))
            throw X_BitSliceNotANumber(&tok);
        range.low = numberValue(tok);
        checkWidth(int64_t(range.low) + 1, &tok);
        tok.Advance();
    }
    expect<X_ExpectedRBracket>(tok, kSymRBracket);
    if (range.high < range.low)
        throw X_BitOrderBackwards(&tok);
}

void GrammarParser::SeparateClocks()
{
    // A clock that is a design port does not become a database port.
    for (const std::string& clock : mClockNames) {
        auto it = std::find_if(mIoDecls.begin(), mIoDecls.end(), [&clock](const IoDecl& d) { return d.name == clock; });
        if (it != mIoDecls.end())
            mIoDecls.erase(it);
        else
            mInternalClockNames.push_back(clock);
    }
}

void GrammarParser::CreateDesignPorts()
{
    for (const IoDecl& d : mIoDecls) {
        QZC::Port* port = d.isInput ? mDb.NewDesignInput(d.name) : mDb.NewDesignOutput(d.name);
        if (port)
            port->width = d.Width();
    }
}

const IoDecl* GrammarParser::FindIoDecl(const std::string& name) const
{
    for (const IoDecl& d : mIoDecls)
        if (d.name == name)
            return &d;
    return nullptr;
}

bool GrammarParser::IsDeclaredWire(const std::string& name) const
{
    auto it = mWires.find(name);
    return it != mWires.end() && it->second.name == name;
}

// ---- Cell instances ---------------------------------------------------------

void GrammarParser::ParseInstance(Tokenizer& tok)
{
    mCellType = IdentName(tok);
    tok.Advance();
    mInstanceName = expectIdent<X_ExpectedNodeName>(tok);
    if (!mMap->HasModule(mCellType))
        throw X_UnknownNodeType(mCellType, &tok);
    mModule = mMap->GetModule(mCellType);
    // A repeated instance name is reported by the database, which hands
    // back the existing node; this instance then updates it.
    mNode = mDb.NewNode(mInstanceName);
    mNode->type_code = static_cast<int32_t>(mModule->TypeCode());
    mNode->origin = 1;
    mConnectedInputs.clear();
    expect<X_ExpectedLParen>(tok, kSymLParen);
    commaList(tok, [&] { ParseConnection(tok); });
    expect<X_ExpectedRParen>(tok, kSymRParen);
    expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
    ParseDefparam(tok);
}

void GrammarParser::ParseConnection(Tokenizer& tok)
{
    const int32_t line = tok.Line();
    expect<X_ExpectedPortPeriod>(tok, kSymPeriod);
    mPortName = expectIdent<X_ExpectedPortName>(tok);
    expect<X_ExpectedLParen>(tok, kSymLParen);
    if (!is(tok, kSymRParen)) {  // an empty connection leaves the port open
        mCurrent = PendingConnection{mInstanceName, mPortName, {}};
        mCurrentWidth = 0;
        ParseElement(tok);
        if (!mCurrent.elements.empty())
            ClassifyConnection(tok, line);
    }
    expect<X_ExpectedRParen>(tok, kSymRParen);
}

void GrammarParser::ClassifyConnection(Tokenizer& tok, int32_t line)
{
    const SignalRef& first = mCurrent.elements.front();
    if (mModule->IsClockPort(mPortName)) {
        // Clocks are collected, not connected: the design runs on one clock.
        if (first.kind == SignalRef::kNamed &&
            std::find(mClockNames.begin(), mClockNames.end(), first.name) == mClockNames.end())
            mClockNames.push_back(first.name);
        return;
    }
    if (mModule->IsInputPort(mPortName)) {
        mCurrent.port = mModule->MapInputPort(mPortName);
        if (!mConnectedInputs.insert(mCurrent.port).second)
            throw X_InputDrivenTwice(mPortName, mInstanceName, line);
        // Slices are made at the end, once every driver is known.
        mPending.push_back(mCurrent);
        mNode->NewPort(mCurrent.port, QZC::Node::kInput)->width = TotalWidth();
        return;
    }
    if (mModule->IsOutputPort(mPortName)) {
        ConnectOutput(mModule->MapOutputPort(mPortName), tok);
        return;
    }
    throw X_UnknownPortName(mPortName, &tok);
}

void GrammarParser::ConnectOutput(const std::string& port, Tokenizer& tok)
{
    for (const SignalRef& element : mCurrent.elements) {
        if (element.kind != SignalRef::kNamed)
            throw X_OutputAssignedLiteral(&tok);
        if (element.inverted)
            throw X_OutputInverted(mPortName, mInstanceName, element.name, element.line);
        if (!IsDeclaredWire(element.name)) {
            // A wire assigned another wire is driven by that assignment.
            if (mWires.count(element.name))
                throw X_WireDrivenTwice(element.name, element.line);
            throw X_OutputAssignedUnknown(&tok);
        }
    }
    const int32_t width = TotalWidth();
    // In written order, so that of two elements naming one bit the later
    // is the second driver; the last element drives from bit 0.
    int32_t portBit = width;
    for (const SignalRef& element : mCurrent.elements) {
        const WireInfo& wire = mWires.at(element.name);
        WireDriver driver;
        driver.bit = element.rangeWritten ? element.low - wire.low : 0;
        driver.count = element.rangeWritten ? element.high - element.low + 1 : wire.width;
        driver.node = mInstanceName;
        driver.port = port;
        portBit -= driver.count;
        driver.portBit = portBit;
        AddWireDriver(element.name, driver, element.line);
    }
    mNode->NewPort(port, QZC::Node::kOutput)->width = width;
}

void GrammarParser::AddWireDriver(const std::string& wireName, WireDriver driver, int32_t line)
{
    WireInfo& wire = mWires.at(wireName);
    if (!wire.expression.empty())
        throw X_WireDrivenTwice(wireName, line);
    auto next = wire.drivers.upper_bound(driver.bit);
    const bool overlapsNext = next != wire.drivers.end() && next->first < int64_t(driver.bit) + driver.count;
    const bool overlapsPrevious =
        next != wire.drivers.begin() && int64_t(std::prev(next)->first) + std::prev(next)->second.count > driver.bit;
    if (overlapsNext || overlapsPrevious)
        throw X_WireDrivenTwice(wireName, line);
    wire.drivers.emplace(driver.bit, std::move(driver));
}

void GrammarParser::ParseDefparam(Tokenizer& tok)
{
    if (!is(tok, kKwDefparam))
        return;
    tok.Advance();
    commaList(tok, [&] { ParseDefparamAssignment(tok); });
    expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
}

void GrammarParser::ParseDefparamAssignment(Tokenizer& tok)
{
    if (!is(tok, kIdent))
        throw X_ExpectedNodeName(&tok);
    if (IdentName(tok) != mInstanceName)
        throw X_NonlocalDefparam(&tok);
    tok.Advance();
    expect<X_MalformedParamName>(tok, kSymPeriod);
    if (!is(tok, kIdent))
        throw X_ExpectedParamName(&tok);
    const std::string param = IdentName(tok);
    mParamName = mModule->MapParam(param);
    if (mParamName.empty()) {
        mModule->PrintParams();
        throw X_UnknownParameter(param, &tok);
    }
    tok.Advance();
    expect<X_ExpectedEquals>(tok, kSymEquals);
    refuseConstant(tok, "", text::ParameterConstants);
    if (is(tok, kNumber)) {
        const int32_t number = numberValue(tok);
        mNode->SetParam(mParamName, QZC::ParamValue(number));
        tok.Advance();
        refuseConstant(tok, std::to_string(number), text::ParameterConstants);
        return;
    }
    if (!is(tok, kString))
        throw X_ExpectedParamVal(&tok);
    mNode->SetParam(mParamName, QZC::ParamValue(0, static_cast<const Tok_String&>(tok.Current()).Text()));
    tok.Advance();
}

// ---- Expressions --------------------------------------------------------------

void GrammarParser::AppendElement(const SignalRef& element, int64_t copies)
{
    // Named elements without a range count one bit here; their full width is
    // checked when the connection's width is taken.
    const int64_t bits = element.rangeWritten ? int64_t(element.high) - element.low + 1 : 1;
    mCurrentWidth += bits * copies;
    checkWidth(mCurrentWidth);
    for (int64_t i = 0; i < copies; ++i)
        mCurrent.elements.push_back(element);
}

void GrammarParser::ParseElement(Tokenizer& tok)
{
    if (is(tok, kSymLBrace)) {
        ParseConcatenation(tok);
        return;
    }
    if (!is(tok, kNumber)) {
        AppendElement(ParseSignalRef(tok));
        return;
    }
    const int32_t line = tok.Line();
    const int64_t count = numberValue(tok);
    tok.Advance();
    if (!is(tok, kSymLBrace)) {
        AppendElement(sizedConstant(tok, count, line));
        return;
    }
    // A replication.
    checkWidth(count, &tok);
    tok.Advance();
    SignalRef ref = ParseSignalRef(tok);
    expect<X_ExpectedBusClosure>(tok, kSymRBrace);
    if (ref.kind == SignalRef::kZeros || ref.kind == SignalRef::kOnes) {
        // One element: the constant's bits, count times over.
        if (count == 0)
            throw X_UnsupportedConstant("0{" + constantText(ref) + "}", text::ReplicatedConstants, line);
        const int64_t width = count * ref.unit;
        checkWidth(width, &tok);
        ref.high = static_cast<int32_t>(width - 1);
        AppendElement(ref);
        return;
    }
    // Copies of a name cost memory per copy: a parse makes few.
    mReplicated += count;
    checkWidth(mReplicated, &tok);
    AppendElement(ref, count);
}

void GrammarParser::ParseConcatenation(Tokenizer& tok)
{
    if (!is(tok, kSymLBrace))
        throw X_ExpectedLBrace(&tok);
    if (++mNesting > kMaxNesting)
        throw X_NestingTooDeep(&tok);
    tok.Advance();
    commaList(tok, [&] { ParseElement(tok); });
    expect<X_ExpectedBusClosure>(tok, kSymRBrace);
    --mNesting;
}

SignalRef GrammarParser::ParseSignalRef(Tokenizer& tok)
{
    if (is(tok, kNumber)) {  // a sized constant
        const int32_t line = tok.Line();
        const int64_t count = numberValue(tok);
        tok.Advance();
        return sizedConstant(tok, count, line);
    }
    SignalRef ref;
    const bool paren = is(tok, kSymLParen);
    if (paren)
        tok.Advance();
    if (is(tok, kSymTilde)) {
        ref.inverted = true;
        tok.Advance();
    }
    refuseConstant(tok, "", text::ConnectionConstants);
    if (!is(tok, kIdent))
        throw X_ExpectedSrcName(&tok);
    ref.name = IdentName(tok);
    ref.kind = SignalRef::kNamed;
    ref.line = tok.Line();
    tok.Advance();
    BitRange range;
    ParseBitRange(tok, range);
    ref.high = range.high;
    ref.low = range.low;
    ref.rangeWritten = range.written;
    CheckSelect(ref);
    if (paren) {
        expect<X_MismatchedParens>(tok, kSymRParen);
    }
    return ref;
}

// ---- Assignments ----------------------------------------------------------------

bool GrammarParser::ParseAssigns(Tokenizer& tok)
{
    for (;;) {
        tok.Advance();
        bool alias = false;
        commaList(tok, [&] { alias = ParseAssignment(tok); });
        expect<X_ExpectedSemicolon>(tok, kSymSemicolon);
        if (!is(tok, kKwAssign))
            return alias;
    }
}

bool GrammarParser::ParseAssignment(Tokenizer& tok)
{
    const int32_t targetLine = tok.Line();
    const std::string target = expectIdent<X_ExpectedModIoName>(tok);
    expect<X_ExpectedEquals>(tok, kSymEquals);
    mCurrent = PendingConnection{"(top)", target, {}};
    mCurrentWidth = 0;
    const bool braced = is(tok, kSymLBrace);
    ParseElement(tok);
    mCurrent.extendsOnes = !braced && mCurrent.elements.size() == 1 && mCurrent.elements.front().inverted;
    if (!IsDeclaredWire(target)) {
        // A wire assigned another wire is driven by that assignment.
        if (mWires.count(target))
            throw X_WireDrivenTwice(target, targetLine);
        // Taken as a design output; finalisation checks that it is one.
        const IoDecl* output = FindIoDecl(target);
        if (output && !output->isInput && !mAssignedOutputs.insert(target).second)
            throw X_OutputDrivenTwice(target, targetLine);
        mPending.push_back(mCurrent);
        return false;
    }
    WireInfo& wire = mWires[target];
    if (!wire.drivers.empty() || !wire.expression.empty())
        throw X_WireDrivenTwice(target, targetLine);
    if (mCurrent.elements.empty())
        throw X_WireAssignedNoBits(target, targetLine);
    const SignalRef& source = mCurrent.elements.front();
    const bool wholeName =
        mCurrent.elements.size() == 1 && source.kind == SignalRef::kNamed && !source.rangeWritten && !source.inverted;
    if (wholeName && IsDeclaredWire(source.name)) {
        // An alias: from here on the target reads the source's driver.
        wire = mWires[source.name];
        wire.alias = true;
        wire.aliasTarget = source.name;
        return true;
    }
    if (wholeName) {
        // A design input drives the wire.
        WireDriver driver;
        driver.count = wire.width;
        driver.node = "(top)";
        driver.port = source.name;
        wire.drivers.emplace(0, std::move(driver));
        return false;
    }
    wire.expression = mCurrent.elements;
    wire.extendsOnes = mCurrent.extendsOnes;
    wire.line = targetLine;
    return false;
}

// ---- Widths and finalisation -------------------------------------------------------

bool GrammarParser::DeclaredBits(const std::string& name, int32_t& high, int32_t& low) const
{
    std::string current = name;
    // Alias chains follow declaration order and cannot loop; the bound
    // only guards against a damaged table.
    for (size_t step = 0; step <= mWires.size(); ++step) {
        if (IsDeclaredWire(current)) {
            const WireInfo& wire = mWires.at(current);
            low = wire.low;
            high = wire.low + wire.width - 1;
            return true;
        }
        if (const IoDecl* d = FindIoDecl(current)) {
            high = d->high;
            low = d->low;
            return true;
        }
        auto it = mWires.find(current);
        if (it == mWires.end() || !it->second.alias || it->second.aliasTarget.empty() ||
            it->second.aliasTarget == current)
            break;
        current = it->second.aliasTarget;
    }
    return false;
}

int32_t GrammarParser::WidthOf(const std::string& name) const
{
    int32_t high = 0, low = 0;
    if (!DeclaredBits(name, high, low))
        throw X_WireNameNotFound(name);
    return high - low + 1;
}

void GrammarParser::CheckSelect(const SignalRef& element) const
{
    int32_t high = 0, low = 0;
    if (element.kind == SignalRef::kNamed && element.rangeWritten && DeclaredBits(element.name, high, low) &&
        (element.high > high || element.low < low))
        throw X_BitSelectOutside(element.name, element.high, element.low, high, low, element.line);
}

int32_t GrammarParser::ElementWidth(const SignalRef& element) const
{
    if (element.rangeWritten || element.kind != SignalRef::kNamed)
        return element.high - element.low + 1;
    return WidthOf(element.name);
}

int32_t GrammarParser::TotalWidth() const
{
    int64_t total = 0;
    for (const SignalRef& e : mCurrent.elements) {
        total += ElementWidth(e);
        checkWidth(total);
    }
    return static_cast<int32_t>(total);
}

void GrammarParser::ResolveWireDrivers()
{
    for (auto& entry : mWires) {
        if (entry.second.name != entry.first)
            continue;
        for (auto& bits : entry.second.drivers) {
            WireDriver& driver = bits.second;
            if (driver.node == "(top)") {
                // A design input assigned to a wire drives it.
                QZC::Port* port = mDb.FindTopPort(driver.port);
                if (!port || !port->IsOutput())
                    throw X_PortNotFound(driver.port);
                driver.source = port;
                continue;
            }
            QZC::Node* node = mDb.FindNode(driver.node);
            if (!node)
                throw X_NodeNotFound(driver.node);
            driver.source = node->FindPort(driver.port);
            if (!driver.source)
                throw X_PortNotFound(driver.port);
        }
    }
}

QZC::Port* GrammarParser::ResolvePort(const std::string& name)
{
    if (QZC::Port* port = mDb.FindTopPort(name))
        return port;
    throw X_WireNameNotFound(name);
}

void GrammarParser::ConnectPending(const PendingConnection& connection)
{
    QZC::Input* input = nullptr;
    if (connection.node == "(top)") {
        QZC::Port* port = mDb.FindTopPort(connection.port);
        if (!port || port->IsOutput())
            throw X_OutputNotFound(connection.port);
        input = static_cast<QZC::Input*>(port);
    } else {
        QZC::Node* node = mDb.FindNode(connection.node);
        if (!node)
            throw X_NodeNotFound(connection.node);
        QZC::Port* port = node->FindPort(connection.port);
        if (!port || port->IsOutput())
            throw X_PortNotFound(connection.port);
        input = static_cast<QZC::Input*>(port);
    }
    // The last written element lands on bit 0.
    int32_t position = 0;
    for (auto it = connection.elements.rbegin(); it != connection.elements.rend(); ++it)
        MakeSlice(input, *it, position);
    if (connection.extendsOnes && position < input->width)
        SliceRun(input, true, position, input->width - position);
}

void GrammarParser::MakeSlice(QZC::Input* input, const SignalRef& element, int32_t& position)
{
    // A name written without a range connects all of its bits.
    const int32_t width = ElementWidth(element);
    checkWidth(int64_t(position) + width);
    std::vector<std::string> through;
    if (width > 0)
        SliceBits(input, element, 0, width, false, position, through);
    position += width;
}

void GrammarParser::SliceBits(QZC::Input* input, const SignalRef& element, int32_t offset, int32_t count, bool inverted,
                              int32_t position, std::vector<std::string>& through)
{
    if (element.kind == SignalRef::kZeros || element.kind == SignalRef::kOnes) {
        SliceConstant(input, element, offset, count, inverted, position);
        return;
    }
    if (element.kind != SignalRef::kNamed)
        throw X_Fault("Source of a connection had undefined type");
    // Names declared after the select was read are known by now.
    CheckSelect(element);
    // A bit select counts from the low bit the name is declared with.
    int32_t sourceLow = 0;
    int32_t high = 0, low = 0;
    if (element.rangeWritten && DeclaredBits(element.name, high, low))
        sourceLow = element.low - low;
    inverted = inverted != element.inverted;
    std::string key;
    if (const WireInfo* wire = FindWire(element.name, key)) {
        if (!wire->expression.empty())
            SliceAssigned(input, key, *wire, sourceLow + offset, count, inverted, position, through);
        else
            SliceDriven(input, element, *wire, sourceLow + offset, count, inverted, position, !through.empty());
        return;
    }
    QZC::Port* source = ResolvePort(element.name);
    if (!through.empty())
        CountExpandedSlice();
    input->NewSlice(position, count, source, sourceLow + offset, inverted);
}

void GrammarParser::SliceDriven(QZC::Input* input, const SignalRef& element, const WireInfo& wire, int32_t offset,
                                int32_t count, bool inverted, int32_t position, bool counted)
{
    const int64_t end = int64_t(offset) + count;
    int64_t undriven = count;
    auto it = wire.drivers.upper_bound(offset);
    if (it != wire.drivers.begin())
        --it;
    for (; it != wire.drivers.end() && it->first < end; ++it) {
        const WireDriver& driver = it->second;
        const int64_t lo = std::max<int64_t>(offset, driver.bit);
        const int64_t hi = std::min<int64_t>(end, int64_t(driver.bit) + driver.count);
        if (lo >= hi)
            continue;
        if (counted)
            CountExpandedSlice();
        input->NewSlice(int32_t(position + lo - offset), int32_t(hi - lo), driver.source,
                        int32_t(driver.portBit + lo - driver.bit), inverted);
        undriven -= hi - lo;
    }
    // Undriven bits make no slice: the input's bits stay unconnected.
    if (undriven > 0)
        postMessage(MessageSeverity::Warning,
                    "Wire '" + element.name + "' read at line " + std::to_string(element.line) +
                        (wire.drivers.empty() ? " has no driver; the bits it feeds stay unconnected"
                                              : " has bits without a driver; the bits they feed stay unconnected"));
}

void GrammarParser::SliceAssigned(QZC::Input* input, const std::string& wireName, const WireInfo& wire, int32_t offset,
                                  int32_t count, bool inverted, int32_t position, std::vector<std::string>& through)
{
    if (std::find(through.begin(), through.end(), wireName) != through.end())
        throw X_WireAssignedFromItself(wireName, wire.line);
    if (through.size() >= size_t(kMaxNesting))
        throw X_AssignmentsTooDeep();
    through.push_back(wireName);
    // The expression's last element holds bit 0; bits past its width are
    // zeros.
    int64_t at = 0;
    const int64_t end = int64_t(offset) + count;
    for (auto it = wire.expression.rbegin(); it != wire.expression.rend() && at < end; ++it) {
        const int64_t width = ElementWidth(*it);
        const int64_t lo = std::max<int64_t>(offset, at), hi = std::min(end, at + width);
        if (lo < hi)
            SliceBits(input, *it, int32_t(lo - at), int32_t(hi - lo), inverted, int32_t(position + lo - offset),
                      through);
        at += width;
    }
    if (at < end) {
        const int64_t lo = std::max<int64_t>(offset, at);
        SliceRun(input, inverted != wire.extendsOnes, int32_t(position + lo - offset), int32_t(end - lo));
    }
    through.pop_back();
}

// Each copy of the constant holds its bit at the copy's low bit, zeros
// above: runs of equal bits, one slice each.
void GrammarParser::SliceConstant(QZC::Input* input, const SignalRef& constant, int32_t offset, int32_t count,
                                  bool inverted, int32_t position)
{
    const bool ones = constant.kind == SignalRef::kOnes;
    const int64_t end = int64_t(offset) + count;
    for (int64_t bit = offset; bit < end;) {
        const bool lowBit = bit % constant.unit == 0;
        // All bits alike unless copies of two or more bits hold a one.
        int64_t next = end;
        if (ones && constant.unit > 1)
            next = std::min(end, lowBit ? bit + 1 : (bit / constant.unit + 1) * constant.unit);
        SliceRun(input, (ones && lowBit) != inverted, int32_t(position + bit - offset), int32_t(next - bit));
        bit = next;
    }
}

void GrammarParser::SliceRun(QZC::Input* input, bool one, int32_t position, int32_t count)
{
    CountExpandedSlice();
    input->NewSlice(position, count, one ? mDb.OnePort() : mDb.ZeroPort(), 0);
}

void GrammarParser::CountExpandedSlice()
{
    // A replicated constant, or a wire read many times, makes many slices
    // from a few bytes of netlist.
    if (++mExpandedSlices > 4 * int64_t(cyclar::kMaxPortWidth))
        throw X_TooManyExpandedSlices();
}

const WireInfo* GrammarParser::FindWire(const std::string& name, std::string& key) const
{
    auto it = mWires.find(name);
    if (it == mWires.end())
        return nullptr;
    if (it->second.alias) {
        auto target = mWires.find(it->second.aliasTarget);
        if (target != mWires.end())
            it = target;
    }
    key = it->first;
    return &it->second;
}

}  // namespace Parser
