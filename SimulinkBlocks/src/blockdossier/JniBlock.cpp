// The 14 native methods of com/norvane/fennick/simulation/Block and the
// dossier's requests to the Java object.
//
// No C++ exception crosses into the JVM: a native method that fails raises a
// java.lang.RuntimeException carrying the error's text.
#include <blockdossier/JniBlock.h>

#include <blockdossier/BlockDossier.h>
#include <blockdossier/MatlabHelpers.h>

#include "mex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The environment of the latest native call.
JNIEnv* jni_env = nullptr;

// A Java string that could not be read (the JVM is out of memory): the
// native method then does nothing.
struct ConversionFailed {};

// Copies a Java string into a std::string as modified UTF-8; null gives empty text. The copy has
// to be complete before ReleaseStringUTFChars, since chars is invalid after it.
std::string java_text(JNIEnv* env, jstring s)
{
    if (!s)
        return std::string();
    char const* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) {
        // GetStringUTFChars leaves an OutOfMemoryError pending; it is cleared so that native_call
        // can return its failure value with no Java exception.
        env->ExceptionClear();
        throw ConversionFailed();
    }
    std::string text(chars, env->GetStringUTFLength(s));
    env->ReleaseStringUTFChars(s, chars);
    return text;
}

} // namespace

// A bound Java class, held by a global reference for the life of the
// library. Release deletes only the reference; destruction at unload does
// not touch the JVM, which may be gone by then.
class jni_static : public jni_base_always_release {
public:
    jni_static() : jni_base_always_release(nullptr) {}
    // With global_ref null, the base destructor has nothing to delete and makes no JNI call.
    ~jni_static() override { global_ref = nullptr; }

    // The base version deletes the object itself, which must not happen to the static objects
    // derived from this class.
    void release() override
    {
        if (global_ref && jni_env)
            jni_env->DeleteGlobalRef(global_ref);
        global_ref = nullptr;
    }
    bool bound() const { return global_ref != nullptr; }

protected:
    // Keeps a global reference to the class; deletes the local one.
    void hold(JNIEnv* env, jclass local)
    {
        // The global reference is made while the local one still exists. If NewGlobalRef fails it
        // returns null, so bound() stays false and the next use binds again.
        global_ref = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
    }
};

// Binding of class Block: its callback methods and its field tracker.
class jni_class : public jni_static {
public:
    bool bind(JNIEnv* env);

    // Method and field IDs hold as long as the class stays loaded, which the global reference sees
    // to. They are filled by bind and must not be used before it succeeds.
    jmethodID loadCompletePortInformation = nullptr;
    jmethodID loadSFunctionParameters = nullptr;
    jmethodID loadSimulationModelInformation = nullptr;
    jmethodID loadStaticPortInformation = nullptr;
    jmethodID outputSimData = nullptr;
    jmethodID prepareIOBlockForSimulation = nullptr;
    jmethodID prepareLogFiles = nullptr;
    jmethodID registerSampleTime = nullptr;
    jmethodID requestDynamicParam = nullptr;
    // The int field in the Java object that leads to its wrapper: 0 means none, n means wrappers[n
    // - 1].
    jfieldID tracker = nullptr;
};

// A Java enumeration read by the name of its constant; a null object, a class
// that cannot be bound or an unknown name give -1.
class jni_enum : public jni_static {
public:
    // The order of constants_ is the meaning of the result, as convert returns the position of the
    // name in it.
    jni_enum(char const* class_name_, std::vector<char const*> constants_)
        : class_name(class_name_), constants(std::move(constants_))
    {}

    // Calls name() on the constant and looks the text up in constants. In the overflow list
    // SC_WRAP is found at index 3, which is also the value of sc_dt::SC_WRAP. A java_text failure
    // passes through as ConversionFailed.
    int convert(JNIEnv* env, jobject value)
    {
        // The class is bound on first use. That has to come before IsInstanceOf, which needs
        // global_ref, and the type test has to come before name_method is called on the object.
        if (!value || (!bound() && !bind(env)) || !env->IsInstanceOf(value, static_cast<jclass>(global_ref)))
            return -1;
        auto name = static_cast<jstring>(env->CallObjectMethod(value, name_method));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return -1;
        }
        std::string const text = java_text(env, name);
        env->DeleteLocalRef(name);
        for (std::size_t i = 0; i < constants.size(); ++i)
            if (text == constants[i])
                return static_cast<int>(i);
        return -1;
    }

private:
    bool bind(JNIEnv* env)
    {
        jclass local = env->FindClass(class_name);
        if (!local) {
            env->ExceptionClear();
            return false;
        }
        name_method = env->GetMethodID(local, "name", "()Ljava/lang/String;");
        if (!name_method) {
            env->ExceptionClear();
            env->DeleteLocalRef(local);
            return false;
        }
        hold(env, local);
        return bound();
    }

    char const* class_name;
    std::vector<char const*> constants;
    jmethodID name_method = nullptr;
};

// direction casts the index straight to InOut, so these names must stay in the order of that
// enumeration.
class jnie_com_norvane_fennick_simulation_ExtendedDirection : public jni_enum {
public:
    jnie_com_norvane_fennick_simulation_ExtendedDirection()
        : jni_enum("com/norvane/fennick/simulation/ExtendedDirection", {"INPORT", "OUTPORT", "EXTRAPORT"})
    {}
};

// The index reaches the fixed-point constructors unchanged and is cast to sc_o_mode there, so the
// order has to be SystemC's: SC_SAT 0 to SC_WRAP_SM 4.
class jnie_com_norvane_fennick_systemc_OverflowMode : public jni_enum {
public:
    jnie_com_norvane_fennick_systemc_OverflowMode()
        : jni_enum("com/norvane/fennick/systemc/OverflowMode",
                   {"SC_SAT", "SC_SAT_ZERO", "SC_SAT_SYM", "SC_WRAP", "SC_WRAP_SM"})
    {}
};

// The same rule holds for sc_q_mode, where SC_RND is 0 and SC_TRN_ZERO is 6.
class jnie_com_norvane_fennick_systemc_QuantizationMode : public jni_enum {
public:
    jnie_com_norvane_fennick_systemc_QuantizationMode()
        : jni_enum("com/norvane/fennick/systemc/QuantizationMode",
                   {"SC_RND", "SC_RND_ZERO", "SC_RND_MIN_INF", "SC_RND_INF", "SC_RND_CONV", "SC_TRN", "SC_TRN_ZERO"})
    {}
};

namespace {

jni_class block_class;
jnie_com_norvane_fennick_simulation_ExtendedDirection direction_enum;
jnie_com_norvane_fennick_systemc_OverflowMode overflow_enum;
jnie_com_norvane_fennick_systemc_QuantizationMode quantization_enum;

// Position tracker - 1 of a Java Block object's wrapper; never shrinks, a
// released wrapper leaves a null entry.
std::vector<jni_Block_c*> wrappers;

// Finds the wrapper of a Java object or makes one. The first object gets tracker 1 and uses index
// 0. A tracker of 0, one past the end or one whose slot was released leads to a new wrapper in a
// new slot.
jni_Block_c* wrapper_of(JNIEnv* env, jobject self)
{
    jint const tracker = env->GetIntField(self, block_class.tracker);
    if (tracker > 0 && static_cast<std::size_t>(tracker) <= wrappers.size() && wrappers[tracker - 1])
        return wrappers[tracker - 1];
    // The wrapper must outlive this native call, and a local reference would end with it.
    jobject global = env->NewGlobalRef(self);
    if (!global)
        return nullptr;
    wrappers.push_back(new jni_Block_c(global));
    // Storing the new size, not the index, keeps 0 free to mean no wrapper.
    env->SetIntField(self, block_class.tracker, static_cast<jint>(wrappers.size()));
    return wrappers.back();
}

void raise_java(JNIEnv* env, char const* message)
{
    // FindClass must not be called with an exception pending. ThrowNew only marks the exception;
    // Java sees it when the native method returns, so the caller should return without further JNI
    // work.
    env->ExceptionClear();
    jclass runtime = env->FindClass("java/lang/RuntimeException");
    if (runtime) {
        env->ThrowNew(runtime, message);
        env->DeleteLocalRef(runtime);
    }
}

// The frame of every native method: binds the class, finds the wrapper and
// runs the body, turning whatever it throws into a Java exception.
template <class Result, class Body>
Result native_call(JNIEnv* env, jobject self, Result failure, Body body)
{
    // call_java works with this pointer, because the dossier's requests carry no environment of
    // their own. A JNIEnv belongs to one thread, so a request has to come on the thread of the
    // latest native call.
    jni_env = env;
    try {
        if (!block_class.bound() && !block_class.bind(env))
            return failure;
        jni_Block_c* wrapper = wrapper_of(env, self);
        if (!wrapper)
            return failure;
        return body(*wrapper);
    } catch (ConversionFailed const&) {
    } catch (std::exception const& e) {
        raise_java(env, e.what());
    } catch (...) {
        raise_java(env, "Internal error: unexpected exception in a native method of Block");
    }
    return failure;
}

InOut direction(JNIEnv* env, jobject value) { return static_cast<InOut>(direction_enum.convert(env, value)); }

// Asks the Java exception for toString(). It must run with no exception pending; a failing lookup
// or call gives empty text, so the first error is still reported.
std::string throwable_text(JNIEnv* env, jthrowable thrown)
{
    jclass cls = env->GetObjectClass(thrown);
    jmethodID to_string = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
    env->DeleteLocalRef(cls);
    if (!to_string) {
        env->ExceptionClear();
        return std::string();
    }
    auto text = static_cast<jstring>(env->CallObjectMethod(thrown, to_string));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return std::string();
    }
    std::string result = java_text(env, text);
    env->DeleteLocalRef(text);
    return result;
}

// Turns a pending Java exception into std::logic_error. ExceptionClear comes before
// throwable_text, since toString() cannot be called while the exception is pending, and thrown
// keeps the object reachable meanwhile.
void check_java_exception(JNIEnv* env)
{
    if (!env->ExceptionCheck())
        return;
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string const text = throwable_text(env, thrown);
    env->DeleteLocalRef(thrown);
    throw std::logic_error("Exception thrown by JniStubs : " + text);
}

// java_exception makes call_java report a Java exception right after the call; none leaves it
// pending.
enum class Check { none, java_exception };

// Calls into the Java object behind a global reference through a local one.
template <class Call>
auto call_java(jobject global, Check check, Call call)
{
    JNIEnv* env = jni_env;
    // An exception that an unchecked request left pending must not meet the
    // next JNI call: it is reported here, as the checked requests do.
    if (env)
        check_java_exception(env);
    // The local reference is null when there is no environment, no global reference or no memory,
    // and all of these give the same error.
    jobject local = env && global ? env->NewLocalRef(global) : nullptr;
    if (!local)
        throw std::runtime_error("Attempt to call a method on an object that has been garbage collected");
    auto result = call(env, local);
    // DeleteLocalRef is one of the few JNI functions allowed while an exception is pending, so it
    // can come before the check.
    env->DeleteLocalRef(local);
    if (check == Check::java_exception)
        check_java_exception(env);
    return result;
}

template <class... Args>
void call_void(jobject global, Check check, jmethodID method, Args... args)
{
    call_java(global, check, [&](JNIEnv* env, jobject object) {
        // args go through C varargs, so their types have to match the signature given in
        // jni_class::bind, such as two doubles for (DD)V.
        env->CallVoidMethod(object, method, args...);
        return true;
    });
}

template <class... Args>
bool call_bool(jobject global, jmethodID method, Args... args)
{
    return call_java(global, Check::none, [&](JNIEnv* env, jobject object) {
        return env->CallBooleanMethod(object, method, args...) == JNI_TRUE;
    });
}

struct ArrayDestroyer {
    void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using OwnedArray = std::unique_ptr<mxArray, ArrayDestroyer>;

// Several wrappers can point to one dossier, because get_block returns the same dossier for the
// same path. All of them must let go before it is deleted.
void forget_dossier(BlockDossier* dossier)
{
    for (jni_Block_c* w : wrappers)
        if (w && w->dossier == dossier)
            w->dossier = nullptr;
}

} // namespace

jni_base::~jni_base() = default;

// Deletes the reference unless a derived destructor has cleared it, as jni_static does, or no
// native call has yet supplied an environment.
jni_base_always_release::~jni_base_always_release()
{
    if (global_ref && jni_env)
        jni_env->DeleteGlobalRef(global_ref);
}

// The object has to come from new, as in wrapper_of, and must not be touched after this call.
void jni_base_always_release::release() { delete this; }

void jni_Block_c::loadCompletePortInformation()
{
    call_void(global_ref, Check::java_exception, block_class.loadCompletePortInformation);
}

// With Check::none a Java exception from this call stays pending; the next call_java reports it,
// or Java sees it when control returns there.
void jni_Block_c::loadSFunctionParameters() { call_void(global_ref, Check::none, block_class.loadSFunctionParameters); }

void jni_Block_c::loadSimulationModelInformation()
{
    call_void(global_ref, Check::java_exception, block_class.loadSimulationModelInformation);
}

void jni_Block_c::loadStaticPortInformation()
{
    call_void(global_ref, Check::none, block_class.loadStaticPortInformation);
}

void jni_Block_c::outputSimData(double first, double second)
{
    call_void(global_ref, Check::java_exception, block_class.outputSimData, first, second);
}

bool jni_Block_c::prepareIOBlockForSimulation()
{
    return call_bool(global_ref, block_class.prepareIOBlockForSimulation);
}

bool jni_Block_c::prepareLogFiles() { return call_bool(global_ref, block_class.prepareLogFiles); }

bool jni_Block_c::registerSampleTime(double sample_time)
{
    return call_bool(global_ref, block_class.registerSampleTime, sample_time);
}

// The name has to become a Java string first, so this cannot go through call_bool. If the string
// cannot be made, the answer is false and no exception stays pending.
bool jni_Block_c::requestDynamicParam(std::string const& name)
{
    return call_java(global_ref, Check::none, [&](JNIEnv* env, jobject object) {
        jstring java_name = env->NewStringUTF(name.c_str());
        if (!java_name) {
            env->ExceptionClear();
            return false;
        }
        bool const answer = env->CallBooleanMethod(object, block_class.requestDynamicParam, java_name) == JNI_TRUE;
        env->DeleteLocalRef(java_name);
        return answer;
    });
}

// The native methods, exported under their JNI long names.

#define BLOCK_NATIVE(name) Java_com_norvane_fennick_simulation_Block_##name

extern "C" {

// Connects the Java block to its dossier, created or found by path, and stores the counts. Returns
// params on success and -1 on failure. Once a wrapper has a dossier, path no longer selects one.
JNIEXPORT jint JNICALL BLOCK_NATIVE(setupCSide__Ljava_lang_String_2IIIIZ)(JNIEnv* env, jobject self, jstring path,
                                                                          jint params, jint inputs, jint outputs,
                                                                          jint extras, jboolean feedthrough)
{
    return native_call(env, self, jint(-1), [&](jni_Block_c& w) {
        std::string const block_path = java_text(env, path);
        if (!w.dossier)
            w.dossier = block_factory.get_block(block_path.c_str(), &w);
        w.dossier->setup(params, inputs, outputs, extras, feedthrough == JNI_TRUE);
        return params;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(setupCSideParameters___3Ljava_lang_String_2)(JNIEnv* env, jobject self,
                                                                                 jobjectArray names)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        if (!w.dossier)
            return 0;
        // An array shorter than the parameter count, or a null element,
        // gives empty names rather than reads past the array.
        jsize const given = names ? env->GetArrayLength(names) : 0;
        // set_param_names reads num_params pointers without a length, so the list must be at least
        // that long: 3 parameters and 1 given name make one name and two empty ones.
        std::vector<std::string> texts(std::max(0, std::max(w.dossier->num_params, static_cast<int>(given))));
        for (jsize i = 0; i < given; ++i) {
            auto element = static_cast<jstring>(env->GetObjectArrayElement(names, i));
            texts[i] = java_text(env, element);
            // Local references otherwise pile up until the native method returns, and a long array
            // could exceed the JVM's room for them.
            env->DeleteLocalRef(element);
        }
        // The pointers are taken after texts has its final contents, since changing a string may
        // move its characters.
        std::vector<char const*> pointers;
        for (std::string const& t : texts)
            pointers.push_back(t.c_str());
        w.dossier->set_param_names(pointers.data());
        return 0;
    });
}

// Arrives while BlockDossier::create_model waits in loadSimulationModelInformation, and delivers
// the names it looks up next.
JNIEXPORT void JNICALL BLOCK_NATIVE(setupCSideModel__Ljava_lang_String_2Ljava_lang_String_2Ljava_lang_String_2)(
    JNIEnv* env, jobject self, jstring library, jstring model, jstring directory)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const l = java_text(env, library), m = java_text(env, model), d = java_text(env, directory);
        if (w.dossier)
            w.dossier->set_model(l.c_str(), m.c_str(), d.c_str());
        return 0;
    });
}

// Needs the port lists sized by load_static_port_information. A port outside them makes at()
// throw, which reaches Java as a RuntimeException.
JNIEXPORT void JNICALL
BLOCK_NATIVE(addCSideStaticPort__Lcom_norvane_fennick_simulation_ExtendedDirection_2IZZZLjava_lang_String_2DZZ)(
    JNIEnv* env, jobject self, jobject dir, jint port, jboolean is_complex, jboolean no_feedthrough,
    jboolean simulink_typed, jstring name, jdouble sample_time, jboolean is_double, jboolean logged)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        InOut const list = direction(env, dir);
        std::string const port_name = java_text(env, name);
        if (w.dossier)
            w.dossier->set_static_port(list, port, is_complex == JNI_TRUE, no_feedthrough == JNI_TRUE,
                                       simulink_typed == JNI_TRUE, port_name, sample_time, is_double == JNI_TRUE,
                                       logged == JNI_TRUE);
        return 0;
    });
}

// Has to follow addCSideStaticPort for the same port, which resets both widths to -1 and also
// writes is_double.
JNIEXPORT void JNICALL
BLOCK_NATIVE(addCSideStaticPortExtraInfo__Lcom_norvane_fennick_simulation_ExtendedDirection_2IIIZZ)(
    JNIEnv* env, jobject self, jobject dir, jint port, jint bwl, jint bwr, jboolean is_signed, jboolean is_double)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        InOut const list = direction(env, dir);
        if (w.dossier)
            w.dossier->set_port_format(list, port, bwl, bwr, is_signed == JNI_TRUE, is_double == JNI_TRUE);
        return 0;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(
    addCSidePort__Lcom_norvane_fennick_simulation_ExtendedDirection_2IIIZLjava_lang_String_2DLcom_norvane_fennick_systemc_OverflowMode_2Lcom_norvane_fennick_systemc_QuantizationMode_2ZZ)(
    JNIEnv* env, jobject self, jobject dir, jint port, jint bwl, jint bwr, jboolean is_signed, jstring name,
    jdouble sample_time, jobject overflow, jobject quantization, jboolean is_double, jboolean logged)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        InOut const list = direction(env, dir);
        std::string const port_name = java_text(env, name);
        // An unknown mode is stored as -1 and refused later, when add_port_types builds a
        // fixed-point object; a double port never reads it.
        int const o_mode = overflow_enum.convert(env, overflow);
        int const q_mode = quantization_enum.convert(env, quantization);
        if (w.dossier)
            w.dossier->set_port(list, port, bwl, bwr, is_signed == JNI_TRUE, port_name, sample_time, o_mode, q_mode,
                                is_double == JNI_TRUE, logged == JNI_TRUE);
        return 0;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(setCSideError__Ljava_lang_String_2Ljava_lang_String_2)(JNIEnv* env, jobject self,
                                                                                           jstring path, jstring text)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const block_path = java_text(env, path), message = java_text(env, text);
        // An error may come before setupCSide, so the dossier is made here if needed. A later
        // setupCSide clears the error again.
        if (!w.dossier)
            w.dossier = block_factory.get_block(block_path.c_str(), &w);
        w.dossier->set_error(message);
        return 0;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(storeDynamicParam__Ljava_lang_String_2Ljava_lang_String_2)(JNIEnv* env,
                                                                                               jobject self,
                                                                                               jstring name,
                                                                                               jstring value)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const n = java_text(env, name), v = java_text(env, value);
        if (w.dossier)
            w.dossier->store_dynamic_param(n.c_str(), v.c_str());
        return 0;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(rename__Ljava_lang_String_2)(JNIEnv* env, jobject self, jstring new_path)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const path = java_text(env, new_path);
        if (w.dossier)
            w.dossier->rename_block(path.c_str());
        return 0;
    });
}

// Deletes the dossier of this wrapper while the wrapper itself lives on until nativeDispose. A
// later setupCSide then fetches a dossier by path again.
JNIEXPORT void JNICALL BLOCK_NATIVE(removeCSide__Ljava_lang_String_2)(JNIEnv* env, jobject self, jstring path)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const block_path = java_text(env, path);
        if (BlockDossier* dossier = w.dossier) {
            // No registry entry and no other wrapper may keep the deleted dossier.
            if (block_factory.find_block(dossier->name.c_str()) == dossier)
                block_factory.remove(dossier->name);
            // The registry entry went first because it is found by dossier->name, which dies with
            // the dossier.
            forget_dossier(dossier);
            delete dossier;
        }
        // path can differ from the dossier's own name, or there may be no dossier, so its entry is
        // dropped too. Only the map entry goes; no object is deleted by this call.
        block_factory.remove(block_path);
        return 0;
    });
}

// Calls a MATLAB function with the block's name and returns the first element of its result as an
// int. -1 stands for no dossier, a failed call, an empty result or a value outside int, so a
// function that itself returns -1 looks the same.
JNIEXPORT jint JNICALL BLOCK_NATIVE(executeMScriptForBlock__Ljava_lang_String_2)(JNIEnv* env, jobject self,
                                                                                 jstring function)
{
    return native_call(env, self, jint(-1), [&](jni_Block_c& w) {
        std::string const name = java_text(env, function);
        if (!w.dossier)
            return jint(-1);
        OwnedArray arg(mxCreateString(w.dossier->name.c_str()));
        mxArray* arg_list[1] = {arg.get()};
        mxArray* result_list[1] = {nullptr};
        bool const ok = call_matlab_trapped(1, result_list, 1, arg_list, name.c_str());
        // Taken over before ok is tested, so a result is freed on the early returns too.
        OwnedArray result(result_list[0]);
        if (!ok || !result || mxGetNumberOfElements(result.get()) == 0)
            return jint(-1);
        double const value = mxGetScalar(result.get());
        // Truncation is defined only for finite values within int.
        if (!std::isfinite(value) || value <= INT_MIN - 1.0 || value >= INT_MAX + 1.0)
            return jint(-1);
        // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The open bounds let
        // 2147483647.5 through, which still fits after truncation.
        return static_cast<jint>(value);
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(showErrorDialog__Ljava_lang_String_2Ljava_lang_String_2)(JNIEnv* env, jobject self,
                                                                                             jstring first,
                                                                                             jstring second)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        std::string const a = java_text(env, first), b = java_text(env, second);
        if (w.dossier) {
            OwnedArray path(mxCreateString(w.dossier->name.c_str()));
            mxArray* args[1] = {path.get()};
            mexCallMATLAB(0, nullptr, 1, args, "hilite_system");
        }
        OwnedArray title(mxCreateString(b.c_str())), message(mxCreateString(a.c_str()));
        mxArray* args[2] = {title.get(), message.get()};
        mexCallMATLAB(0, nullptr, 2, args, "errordlg");
        return 0;
    });
}

JNIEXPORT void JNICALL BLOCK_NATIVE(setupConnectivity__Ljava_lang_String_2)(JNIEnv* env, jobject self, jstring argument)
{
    native_call(env, self, 0, [&](jni_Block_c&) {
        OwnedArray arg(mxCreateString(java_text(env, argument).c_str()));
        mxArray* args[1] = {arg.get()};
        if (!call_matlab_trapped(0, nullptr, 1, args, "nrv_fennick_internal_get_connectivity")) {
            mxArray* error_list[1] = {nullptr};
            // The trapped call keeps the error from ending the native method, and lasterr gives
            // its text for the Java exception.
            mexCallMATLAB(1, error_list, 0, nullptr, "lasterr");
            OwnedArray error(error_list[0]);
            std::unique_ptr<char, decltype(&mxFree)> reason(alloc_mxGetString(error.get()), &mxFree);
            throw std::logic_error(std::string("nrv_fennick_get_connectivity failed with the following error:\n") +
                                   reason.get());
        }
        return 0;
    });
}

// Ends the wrapper but not the dossier, which block_factory still finds by its path. Another
// native call on the same object would make a new wrapper, without a dossier until setupCSide or
// setCSideError fetches one.
JNIEXPORT void JNICALL BLOCK_NATIVE(nativeDispose__)(JNIEnv* env, jobject self)
{
    native_call(env, self, 0, [&](jni_Block_c& w) {
        // The dossier outlives the wrapper: it must not call into a freed one.
        if (w.dossier && w.dossier->peer == &w)
            w.dossier->peer = nullptr;
        // The slot is set to null, not erased: the trackers of other Java objects are positions in
        // this vector and would shift.
        for (jni_Block_c*& entry : wrappers)
            if (entry == &w)
                entry = nullptr;
        env->SetIntField(self, block_class.tracker, 0);
        // w is deleted here, so nothing after this line may use it.
        w.release();
        return 0;
    });
}

} // extern "C"

// Looks up the callbacks and the tracker field and registers the native methods. It succeeds as a
// whole or leaves the class unbound, and then the next native call tries again.
bool jni_class::bind(JNIEnv* env)
{
    jclass local = env->FindClass("com/norvane/fennick/simulation/Block");
    if (!local) {
        env->ExceptionClear();
        return false;
    }
    struct Callback {
        jmethodID& id;
        char const* name;
        char const* signature;
    };
    Callback const callbacks[] = {
        {loadCompletePortInformation, "loadCompletePortInformation", "()V"},
        {loadSFunctionParameters, "loadSFunctionParameters", "()V"},
        {loadSimulationModelInformation, "loadSimulationModelInformation", "()V"},
        {loadStaticPortInformation, "loadStaticPortInformation", "()V"},
        {outputSimData, "outputSimData", "(DD)V"},
        {prepareIOBlockForSimulation, "prepareIOBlockForSimulation", "()Z"},
        {prepareLogFiles, "prepareLogFiles", "()Z"},
        {registerSampleTime, "registerSampleTime", "(D)Z"},
        {requestDynamicParam, "requestDynamicParam", "(Ljava/lang/String;)Z"},
    };
    bool ok = true;
    // ok is tested first, so after one failure no further JNI lookup runs while its exception is
    // pending.
    for (Callback const& c : callbacks)
        ok = ok && (c.id = env->GetMethodID(local, c.name, c.signature)) != nullptr;
    ok = ok && (tracker = env->GetFieldID(local, "tracker", "I")) != nullptr;

    static JNINativeMethod const natives[] = {
        {const_cast<char*>("addCSidePort"),
         const_cast<char*>("(Lcom/norvane/fennick/simulation/ExtendedDirection;IIIZLjava/lang/String;DLcom/norvane/"
                           "fennick/systemc/OverflowMode;Lcom/norvane/fennick/systemc/QuantizationMode;ZZ)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(
             addCSidePort__Lcom_norvane_fennick_simulation_ExtendedDirection_2IIIZLjava_lang_String_2DLcom_norvane_fennick_systemc_OverflowMode_2Lcom_norvane_fennick_systemc_QuantizationMode_2ZZ))},
        {const_cast<char*>("addCSideStaticPort"),
         const_cast<char*>("(Lcom/norvane/fennick/simulation/ExtendedDirection;IZZZLjava/lang/String;DZZ)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(
             addCSideStaticPort__Lcom_norvane_fennick_simulation_ExtendedDirection_2IZZZLjava_lang_String_2DZZ))},
        {const_cast<char*>("addCSideStaticPortExtraInfo"),
         const_cast<char*>("(Lcom/norvane/fennick/simulation/ExtendedDirection;IIIZZ)V"),
         reinterpret_cast<void*>(
             &BLOCK_NATIVE(addCSideStaticPortExtraInfo__Lcom_norvane_fennick_simulation_ExtendedDirection_2IIIZZ))},
        {const_cast<char*>("executeMScriptForBlock"), const_cast<char*>("(Ljava/lang/String;)I"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(executeMScriptForBlock__Ljava_lang_String_2))},
        {const_cast<char*>("nativeDispose"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(nativeDispose__))},
        {const_cast<char*>("removeCSide"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(removeCSide__Ljava_lang_String_2))},
        {const_cast<char*>("rename"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(rename__Ljava_lang_String_2))},
        {const_cast<char*>("setCSideError"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(setCSideError__Ljava_lang_String_2Ljava_lang_String_2))},
        {const_cast<char*>("setupCSide"), const_cast<char*>("(Ljava/lang/String;IIIIZ)I"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(setupCSide__Ljava_lang_String_2IIIIZ))},
        {const_cast<char*>("setupCSideModel"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(
             &BLOCK_NATIVE(setupCSideModel__Ljava_lang_String_2Ljava_lang_String_2Ljava_lang_String_2))},
        {const_cast<char*>("setupCSideParameters"), const_cast<char*>("([Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(setupCSideParameters___3Ljava_lang_String_2))},
        {const_cast<char*>("setupConnectivity"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(setupConnectivity__Ljava_lang_String_2))},
        {const_cast<char*>("showErrorDialog"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(showErrorDialog__Ljava_lang_String_2Ljava_lang_String_2))},
        {const_cast<char*>("storeDynamicParam"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&BLOCK_NATIVE(storeDynamicParam__Ljava_lang_String_2Ljava_lang_String_2))},
    };
    ok = ok && env->RegisterNatives(local, natives, sizeof natives / sizeof natives[0]) == JNI_OK;
    if (!ok) {
        env->ExceptionClear();
        env->DeleteLocalRef(local);
        return false;
    }
    // Holding the class comes last: bound() turns true only when the IDs and natives are all in
    // place.
    hold(env, local);
    return bound();
}
