// Native side of the Java bridge test: shows the dossiers that the Java
// Block natives made, runs their requests (which call back into Java), and
// hosts the MATLAB functions the bridge calls.
#include <blockdossier/BlockDossier.h>

#include "NoParameters.h"

#include "mexhost/host.hpp"
#include "mexhost/scope.hpp"

#include <jni.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// Lets a Java test look into and drive the dossiers that its own Block objects made. Both describe
// and request look a dossier up by path in block_factory, so the Java block must exist first;
// run_request then maps a keyword to one dossier operation and its outcome to text. `host` and
// `calls` are shared between the native calls: startHost has to run before a request that reaches
// MATLAB, and matlabLog hands out what the registered functions noted in `calls`. A null Java
// string is read as empty text.
std::string text_of(JNIEnv* env, jstring s)
{
    if (!s)
        return std::string();
    // The characters belong to the JVM until they are released, so the text is copied before the
    // release.
    char const* chars = env->GetStringUTFChars(s, nullptr);
    std::string text(chars);
    env->ReleaseStringUTFChars(s, chars);
    return text;
}

std::string matlab_text(mxArray const* a)
{
    // One character more than the array has, for the null that mxGetString writes: "abc" is read
    // into 4 characters and cut back to 3.
    std::string text(mxGetNumberOfElements(a) + 1, '\0');
    mxGetString(a, text.data(), text.size());
    text.resize(text.find('\0'));
    return text;
}

void describe_ports(std::ostream& out, char const* label, std::vector<BlockDossier::PortInfo> const& ports)
{
    for (std::size_t k = 0; k < ports.size(); ++k) {
        BlockDossier::PortInfo const& p = ports[k];
        out << label << ' ' << k << " bwl=" << p.bwl << " bwr=" << p.bwr << " signed=" << p.is_signed
            << " complex=" << p.is_complex << " nofeed=" << p.no_feedthrough << " sltyped=" << p.simulink_typed
            << " st=" << p.sample_time << " name=" << p.name << " o=" << p.overflow_mode << " q=" << p.quantisation_mode
            << " double=" << p.is_double << " typeset=" << p.type_set << " logged=" << p.logged << '\n';
    }
}

// Operations with a result return it as text, and the others end at "done". Exceptions, including
// the one std::stod throws for an argument that is no number, pass to the caller, which turns them
// into an "error: " reply.
std::string run_request(BlockDossier& d, std::string const& what, std::string const& argument)
{
    // "complete" and "reload" differ only in the flag: with true the dossier asks its peer for the
    // parameter names again before the port information.
    if (what == "static")
        d.load_static_port_information();
    else if (what == "complete")
        d.prepare_for_simulation(false);
    else if (what == "reload")
        d.prepare_for_simulation(true);
    else if (what == "params")
        d.initialise_param_names();
    else if (what == "io")
        return d.prepare_io_for_simulation() ? "true" : "false";
    else if (what == "logs")
        return d.prepare_log_files() ? "true" : "false";
    else if (what == "sample")
        return d.register_sample_time(std::stod(argument)) ? "true" : "false";
    else if (what == "simdata")
        d.output_simdata(std::stod(argument), 2.5);
    else if (what == "hasdyn")
        return d.has_dynamic_param(argument) ? "true" : "false";
    else if (what == "getdyn")
        return d.get_dynamic_param(argument);
    else if (what == "model") {
        NoParameters params;
        std::unique_ptr<Model> model;
        std::string failure;
        // A C++ exception is caught inside the guarded call and its text kept in `failure`,
        // whereas a MATLAB error comes back as the result of runGuarded. Both end in the same
        // "error: " form.
        auto error = mexhost::runGuarded("probe", [&] {
            try {
                model.reset(d.create_model(params));
            } catch (std::exception const& e) {
                failure = e.what();
            }
        });
        if (error || !failure.empty())
            return "error: " + (error ? *error : failure);
        // The model is only tested for existence; `model` deletes it when this branch returns.
        return model ? "created" : "null";
    } else
        return "error: unknown request " + what;
    return "done";
}

std::unique_ptr<mexhost::Host> host;
std::string calls;

mexhost::Results none() { return {}; }

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_bridgetest_DossierProbe_describe(JNIEnv* env, jclass, jstring path)
{
    // The path is a temporary string that lives until the end of this statement, long enough for
    // the lookup. An unknown path gives Java a null instead of an empty description.
    BlockDossier const* d = block_factory.find_block(text_of(env, path).c_str());
    if (!d)
        return nullptr;
    std::ostringstream out;
    out << "name=" << d->name << " params=" << d->num_params << " in=" << d->num_inputs << " out=" << d->num_outputs
        << " extra=" << d->num_extras << " feedthrough=" << d->direct_feedthrough << " error=" << d->get_error()
        << " library=" << d->library_name << " model=" << d->model_name << " peer=" << (d->peer ? "yes" : "none")
        << '\n';
    for (std::string const& n : d->param_names)
        out << "param " << n << '\n';
    describe_ports(out, "in", d->input_ports);
    describe_ports(out, "out", d->output_ports);
    describe_ports(out, "extra", d->extra_ports);
    for (auto const& [name, value] : d->dynamic_params)
        out << "dyn " << name << '=' << value << '\n';
    return env->NewStringUTF(out.str().c_str());
}

JNIEXPORT jstring JNICALL Java_bridgetest_DossierProbe_request(JNIEnv* env, jclass, jstring path, jstring what,
                                                               jstring argument)
{
    BlockDossier* d = block_factory.find_block(text_of(env, path).c_str());
    std::string result;
    if (!d) {
        result = "error: no dossier";
    } else {
        // A C++ exception must not leave a native method and unwind into the JVM, so it becomes
        // reply text here.
        try {
            result = run_request(*d, text_of(env, what), text_of(env, argument));
        } catch (std::exception const& e) {
            result = std::string("error: ") + e.what();
        }
    }
    // A Java exception that an unchecked request left pending is thrown
    // when this method returns; nothing else may be called meanwhile.
    if (env->ExceptionCheck())
        return nullptr;
    return env->NewStringUTF(result.c_str());
}

JNIEXPORT void JNICALL Java_bridgetest_DossierProbe_startHost(JNIEnv*, jclass)
{
    // A repeated call puts a new host in place of the old one, but lines already in `calls` stay
    // until matlabLog takes them.
    host = std::make_unique<mexhost::Host>();
    // Captures nothing and writes to the global `calls`, so the copies inside the registered
    // functions remain valid after this method returns.
    auto log = [](std::string const& line) { calls += line + "\n"; };
    host->registerFunction("blockScript", [log](int, mexhost::Args const& args) {
        log("blockScript " + matlab_text(args.at(0)));
        mexhost::Results r;
        // A fraction shows how a caller makes an integer of the result: truncation gives 2,
        // rounding 3.
        r.emplace_back(mxCreateDoubleScalar(2.9));
        return r;
    });
    host->registerFunction("negativeScript", [](int, mexhost::Args const&) {
        mexhost::Results r;
        // For a negative value, truncation towards zero gives -3, while rounding down or to
        // nearest gives -4.
        r.emplace_back(mxCreateDoubleScalar(-3.7));
        return r;
    });
    host->registerFunction("nanScript", [](int, mexhost::Args const&) {
        mexhost::Results r;
        r.emplace_back(mxCreateDoubleScalar(std::nan("")));
        return r;
    });
    host->registerFunction("emptyScript", [](int, mexhost::Args const&) {
        mexhost::Results r;
        // A result is present but has no elements, which is a different case from returning no
        // result.
        r.emplace_back(mxCreateDoubleMatrix(0, 0, mxREAL));
        return r;
    });
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the Results a registered function returns.
    host->registerFunction("failingScript", [](int, mexhost::Args const&) -> mexhost::Results {
        throw mexhost::MatlabError("script failed");
    });
    host->registerFunction("hilite_system", [log](int, mexhost::Args const& args) {
        log("hilite_system " + matlab_text(args.at(0)));
        return none();
    });
    host->registerFunction("errordlg", [log](int, mexhost::Args const& args) {
        log("errordlg " + matlab_text(args.at(0)) + " | " + matlab_text(args.at(1)));
        return none();
    });
    host->registerFunction("nrv_fennick_internal_get_connectivity", [log](int, mexhost::Args const& args) {
        std::string const argument = matlab_text(args.at(0));
        log("connectivity " + argument);
        // The call is logged before it fails, so the log shows failed requests too.
        if (argument == "fail")
            throw mexhost::MatlabError("no connectivity for " + argument);
        return none();
    });
}

JNIEXPORT jstring JNICALL Java_bridgetest_DossierProbe_matlabLog(JNIEnv* env, jclass)
{
    // NewStringUTF copies the text, so clearing comes after it; each call returns only the lines
    // added since the one before.
    jstring result = env->NewStringUTF(calls.c_str());
    calls.clear();
    return result;
}

} // extern "C"
