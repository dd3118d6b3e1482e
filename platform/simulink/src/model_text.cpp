// The text form of a harness model (slhost/model.h, parseModel).
#include "slhost/model.h"

#include "tree.h"

#include <cctype>
#include <cmath>

namespace slhost {
namespace {

// Builds a Model by carrying out the statements of a text in the order they are written. The
// source is first cut into logical lines, each logical line into words, and the first word picks
// the Reader method that handles it. That method evaluates expressions through the host and passes
// the results to the model under construction. The model statement has to come first, since the
// other handlers work on the model it creates. Errors from the host or the model are thrown again
// as ModelError with the line where the statement starts.
struct Statement {
    int line;  // where it starts, 1-based
    std::string text;
};

std::vector<Statement> statements(const std::string& source) {
    std::vector<Statement> found;
    std::string pending;
    int start = 0;
    int number = 0;
    size_t at = 0;
    // The test includes source.size(), so a last line without a newline is read too; a text that
    // ends in a newline yields one more empty line, which is skipped.
    while (at <= source.size()) {
        // Without a further newline find gives npos, the largest size_t, and the minimum turns
        // that into the end of the text.
        const size_t end = std::min(source.find('\n', at), source.size());
        std::string line = source.substr(at, end - at);
        at = end + 1;
        ++number;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        // Trailing blanks are already gone, so a backslash followed by blanks still continues the
        // line.
        const bool continues = !line.empty() && line.back() == '\\';
        if (continues) line.pop_back();
        // Comments and blank lines are recognised only where a statement would begin. Inside a
        // continued statement a line starting with # is ordinary text.
        if (pending.empty()) {
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#' || line[first] == '%') {
                if (!continues) continue;
                // A comment that ends in a backslash leaves just a blank in pending, so the next
                // line is joined to it and the statement counts from the comment's line.
                line.clear();
            }
            start = number;
        }
        // The added blank keeps the last word of one line apart from the first word of the next.
        // It also makes pending non-empty, which is how the next round knows that a statement is
        // open.
        pending += line + " ";
        if (!continues) {
            found.push_back({start, pending});
            pending.clear();
        }
    }
    // A backslash on the very last line has nothing to join, and what was gathered still counts as
    // a statement.
    if (!pending.empty()) found.push_back({start, pending});
    return found;
}

// Words split at blanks outside quotes and brackets.
std::vector<std::string> words(const std::string& text, int line) {
    // Quotes and brackets stay in the words, because an expression needs them when it is
    // evaluated; a path loses its quotes later in unquote.
    std::vector<std::string> found;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::string word;
        int depth = 0;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                // A doubled quote inside a text does not end it. The first quote is added here and
                // the second by the common line below, so both stay in the word.
                if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'')
                    word += text[i++];
                else if (c == '\'')
                    quoted = false;
            } else if (c == '\'') {
                quoted = true;
            } else if (c == '(' || c == '[' || c == '{') {
                // All three kinds of bracket share one depth count. Gain=[1 2] stays one word
                // because its blank is met at depth 1.
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth < 0) throw ModelError("", "line " + std::to_string(line) + ": '" + c + "' closes nothing");
            } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
                break;
            }
            word += c;
        }
        // The inner loop also ends when the text runs out, so an open quote or bracket shows up
        // here.
        if (quoted || depth != 0)
            throw ModelError("", "line " + std::to_string(line) + ": a text or a bracket is not closed");
        found.push_back(word);
    }
    return found;
}

// A bare path, or a quoted text with '' for a quote.
std::string unquote(const std::string& word) {
    // A word that lacks a quote at either end is returned unchanged.
    if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return word;
    std::string text;
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        text += word[i];
        // The first quote of a pair has been taken and the second is stepped over: 'a''b' gives
        // a'b.
        if (word[i] == '\'') ++i;
    }
    return text;
}

// Reads one description. It holds the model while it is built and the line being handled, which
// fail puts into its messages.
class Reader {
public:
    Reader(mexhost::Host& host, Options options) : mHost(host), mOptions(std::move(options)) {}

    std::unique_ptr<Model> read(const std::string& source) {
        for (const Statement& s : statements(source)) {
            mLine = s.line;
            // A base statement is split too, although its handler takes the raw text, so its
            // quotes and brackets must balance as well.
            const std::vector<std::string> w = words(s.text, s.line);
            // A statement can consist of blanks alone, for instance a lone backslash followed by
            // an empty line.
            if (w.empty()) continue;
            // The model keyword is tested before the check for an existing model; any other
            // statement that comes earlier fails there.
            if (w[0] == "model")
                model(w);
            else if (!mModel)
                fail("", "the description must start with a model statement");
            else if (w[0] == "option")
                option(w);
            else if (w[0] == "base")
                base(s.text);
            else if (w[0] == "block")
                block(w);
            else if (w[0] == "line")
                line(w);
            else if (w[0] == "settable")
                settable(w);
            else
                fail("", "unknown statement '" + w[0] + "'");
        }
        if (!mModel) fail("", "the description has no model statement");
        // mModel is a member, so it must be moved explicitly; the reader has no model afterwards.
        return std::move(mModel);
    }

private:
    [[noreturn]] void fail(const std::string& block, const std::string& message) const {
        throw ModelError(block, "line " + std::to_string(mLine) + ": " + message);
    }

    mexhost::ArrayPtr evaluate(const std::string& block, const std::string& key, const std::string& expression) {
        try {
            return mHost.value(expression);
        } catch (const mexhost::MatlabError& e) {
            // fail does not return, so no value is needed after the catch.
            fail(block, key + ": " + e.what());
        }
    }

    // Key=value words from `first` on.
    std::vector<std::pair<std::string, std::string>> pairs(const std::vector<std::string>& w, size_t first,
                                                           const std::string& block) const {
        // Pairs keep their written order, and a repeated key appears once for each time it was
        // written.
        std::vector<std::pair<std::string, std::string>> found;
        for (size_t k = first; k < w.size(); ++k) {
            // The split is at the first equals sign, so the expression may hold more: Flag=a==1
            // gives the key Flag and the expression a==1.
            const size_t eq = w[k].find('=');
            const std::string key = w[k].substr(0, eq);
            if (eq == std::string::npos || !mexhost::isValidName(key) || eq + 1 == w[k].size())
                fail(block, "'" + w[k] + "' is no Key=value");
            found.emplace_back(key, w[k].substr(eq + 1));
        }
        return found;
    }

    void model(const std::vector<std::string>& w) {
        if (mModel) fail("", "a second model statement");
        if (w.size() < 2) fail("", "the model has no name");
        try {
            // Options given by the caller go in here; option statements change them afterwards
            // through mModel->options().
            mModel = std::make_unique<Model>(mHost, w[1], mOptions);
        } catch (const ModelError& e) {
            fail("", e.message());
        }
        for (const auto& [key, value] : pairs(w, 2, "")) mModel->setModelParam(key, evaluate("", key, value));
    }

    void option(const std::vector<std::string>& w) {
        Options& o = mModel->options();
        for (const auto& entry : pairs(w, 1, "")) {
            // Named, not bound: the lambdas below use it.
            const std::string& key = entry.first;
            // Values are expressions for the host, so a text needs its quotes, as in
            // RunMode='start'.
            const mexhost::ArrayPtr value = evaluate("", key, entry.second);
            const std::string text = detail::textOf(value.get());
            // Gives the position of the text in the list. Callers cast it to an enum, so the names
            // must stand in the order of the enumerators: 'start' is 1 in the RunMode list.
            auto choose = [&](std::initializer_list<const char*> names) {
                int k = 0;
                for (const char* n : names) {
                    if (text == n) return k;
                    ++k;
                }
                fail("", key + " cannot be '" + text + "'");
            };
            // Collects the values as a set, so repeats collapse and an empty array gives an empty
            // set.
            auto numbers = [&]() {
                std::set<int> found;
                if (!mxIsDouble(value.get()) || mxIsComplex(value.get())) fail("", key + " must be whole numbers");
                for (size_t k = 0; k < mxGetNumberOfElements(value.get()); ++k) {
                    const double v = mxGetPr(value.get())[k];
                    // Written as a negated comparison so that NaN fails too; the bound also keeps
                    // the cast to int in range.
                    if (!(std::fabs(v) < 1e9) || std::trunc(v) != v) fail("", key + " must be whole numbers");
                    found.insert(static_cast<int>(v));
                }
                return found;
            };
            if (key == "RunMode")
                o.runMode = static_cast<RunMode>(choose({"compile", "start", "run"}));
            else if (key == "MinorSteps")
                o.minorSteps = mxGetNumberOfElements(value.get()) == 1 && mxGetScalar(value.get()) != 0.0;
            else if (key == "WideStorage")
                o.wideStorage = static_cast<WideStorage>(choose({"multiword", "chunk", "single"}));
            else if (key == "FirstCustomTypeId") {
                const std::set<int> id = numbers();
                // The size is that of the set, so [12 12] passes as the one number 12.
                if (id.size() != 1 || *id.begin() < 9) fail("", "FirstCustomTypeId must be one number from 9 on");
                o.firstCustomTypeId = *id.begin();
            } else if (key == "RefuseInputPorts")
                o.refusedInputPortCounts = numbers();
            else if (key == "RefuseOutputPorts")
                o.refusedOutputPortCounts = numbers();
            else if (key == "SimMode")
                o.simMode = choose({"normal", "sizes"}) == 0 ? SS_SIMMODE_NORMAL : SS_SIMMODE_SIZES_CALL_ONLY;
            else if (key == "TerminateOrder")
                o.terminateOrder = static_cast<TerminateOrder>(choose({"sorted", "reverse", "model"}));
            else
                fail("", "unknown option '" + key + "'");
        }
    }

    void base(const std::string& text) {
        // The keyword is the first word of the statement, so the first match is the keyword itself
        // and not part of a name.
        const size_t keyword = text.find("base");
        const size_t eq = text.find('=', keyword);
        if (eq == std::string::npos) fail("", "base needs 'name = expression'");
        std::string name = text.substr(keyword + 4, eq - keyword - 4);
        // For a name of blanks alone find_first_not_of gives npos and everything is erased; below,
        // npos + 1 wraps to 0, which is harmless on the empty string.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        mexhost::ArrayPtr value = evaluate("", name, text.substr(eq + 1));
        try {
            mHost.base().put(name, std::move(value));
        } catch (const mexhost::MatlabError& e) {
            fail("", e.what());
        }
    }

    void block(const std::vector<std::string>& w) {
        if (w.size() < 3) fail("", "a block needs a path and a block type");
        const std::string path = unquote(w[1]);
        Model::Params params;
        std::vector<mexhost::ArrayPtr> dialog;
        // Tells Parameters={} , which sets an empty list, from a block without the key, for which
        // setDialogParameters is not called.
        bool hasDialog = false;
        for (const auto& [key, expression] : pairs(w, 3, path)) {
            mexhost::ArrayPtr value = evaluate(path, key, expression);
            if (key != "Parameters") {
                params.emplace_back(key, std::move(value));
                continue;
            }
            if (!mxIsCell(value.get())) fail(path, "Parameters must be a cell of the dialog parameters");
            for (size_t k = 0; k < mxGetNumberOfElements(value.get()); ++k) {
                const mxArray* element = mxGetCell(value.get(), k);
                // mxGetCell lends an element that belongs to the cell, and the cell is freed with
                // value at the end of the round, hence the copy. A cell element that was never
                // filled comes back null and becomes an empty 0-by-0 double.
                dialog.emplace_back(element ? mxDuplicateArray(element) : mxCreateDoubleMatrix(0, 0, mxREAL));
            }
            hasDialog = true;
        }
        try {
            // The block has to exist before its dialog parameters can be set by path.
            mModel->addBlock(path, w[2], std::move(params));
            if (hasDialog) mModel->setDialogParameters(path, std::move(dialog));
        } catch (const ModelError& e) {
            // The block named by the error is kept, with the line number added to the message.
            fail(e.block(), e.message());
        }
    }

    // path:port, the path bare or quoted.
    std::pair<std::string, std::string> port(const std::string& word) const {
        // The last colon separates the port, so a path may contain colons itself: a:b:2 is port 2
        // of a:b.
        const size_t colon = word.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == word.size())
            fail("", "'" + word + "' is no path:port");
        return {unquote(word.substr(0, colon)), word.substr(colon + 1)};
    }

    void line(const std::vector<std::string>& w) {
        // The arrow must stand between blanks; a:1->b:1 would be a single word and is refused
        // here.
        if (w.size() != 4 || w[2] != "->") fail("", "a line reads 'line <path>:<port> -> <path>:<port>'");
        const auto [source, out] = port(w[1]);
        const auto [destination, in] = port(w[3]);
        try {
            mModel->connect(source, out, destination, in);
        } catch (const ModelError& e) {
            fail(e.block(), e.message());
        }
    }

    void settable(const std::vector<std::string>& w) {
        if (w.size() < 3) fail("", "settable needs a path and parameter names");
        const std::string path = unquote(w[1]);
        try {
            // Parameter names are passed on as written; only the path is unquoted.
            for (size_t k = 2; k < w.size(); ++k) mModel->allowSetting(path, w[k]);
        } catch (const ModelError& e) {
            fail(e.block(), e.message());
        }
    }

    mexhost::Host& mHost;
    Options mOptions;
    // Null until the model statement has run, which is what read tests.
    std::unique_ptr<Model> mModel;
    int mLine = 0;
};

}  // namespace

// The reader is a temporary used for this one text, and the model leaves it by move.
std::unique_ptr<Model> parseModel(mexhost::Host& host, const std::string& text, Options options) {
    return Reader(host, std::move(options)).read(text);
}

}  // namespace slhost
