#include "JniSupport.h"

#include "Natives.h"

#include <utility>

namespace tapwire {

jni_base::~jni_base() = default;

jni_base_gc_release::jni_base_gc_release(JNIEnv* env, jobject local) : reference(env->NewWeakGlobalRef(local)) {}

jobject jni_base_gc_release::local(JNIEnv* env) const { return reference ? env->NewLocalRef(reference) : nullptr; }

void jni_base_gc_release::discard(JNIEnv* env) {
    if (reference) env->DeleteWeakGlobalRef(reference);
    reference = nullptr;
}

jni_base_always_release::jni_base_always_release(JNIEnv* env, jobject local) { hold(env, local); }

void jni_base_always_release::hold(JNIEnv* env, jobject local) {
    reference = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
}

void jni_base_always_release::release(JNIEnv* env) {
    if (reference) env->DeleteGlobalRef(reference);
    reference = nullptr;
}

jni_class::jni_class(char const* name_, std::vector<Method> methods_, bool hasTracker_, std::vector<Native> natives_)
    : name(name_), methods(std::move(methods_)), hasTracker(hasTracker_), natives(std::move(natives_)) {}

bool jni_class::bind(JNIEnv* env) {
    if (get()) return true;
    if (env->ExceptionCheck()) return false;  // an earlier binding failed: its exception stays pending
    jclass local = env->FindClass(name);
    if (!local) return false;
    bool found = true;
    for (Method const& m : methods) found = found && (*m.id = env->GetMethodID(local, m.name, m.signature)) != nullptr;
    if (found && hasTracker) found = (trackerField = env->GetFieldID(local, "tracker", "I")) != nullptr;
    std::vector<JNINativeMethod> table;
    for (Native const& n : natives)
        table.push_back({const_cast<char*>(n.name), const_cast<char*>(n.signature), n.function});
    if (found && !table.empty())
        found = env->RegisterNatives(local, table.data(), static_cast<jint>(table.size())) == 0;
    if (!found) {
        env->DeleteLocalRef(local);
        return false;
    }
    hold(env, local);
    return true;
}

// The outermost call's bindings and the objects it made.
struct CallScope::Call {
    Identifiers ids;
    jni_class chain{
        "com/norvane/jtag/JtagChain",
        {{"<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V", &ids.chainConstructor},
         {"setDevices", "([Lcom/norvane/jtag/JtagDevice;)V", &ids.setDevices}},
        true,
        {{"zjiReadDeviceChain", "(J)I",
          reinterpret_cast<void*>(&Java_com_norvane_jtag_JtagChain_zjiReadDeviceChain__J)},
         {"nativeFinalize", "()V", reinterpret_cast<void*>(&Java_com_norvane_jtag_JtagChain_nativeFinalize__)}}};
    jni_class factory{
        "com/norvane/jtag/JtagChainFactory",
        {{"setChains", "([Lcom/norvane/jtag/JtagChain;)V", &ids.setChains}},
        true,
        {{"zjiGetHardware", "()I", reinterpret_cast<void*>(&Java_com_norvane_jtag_JtagChainFactory_zjiGetHardware__)},
         {"nativeFinalize", "()V", reinterpret_cast<void*>(&Java_com_norvane_jtag_JtagChainFactory_nativeFinalize__)}}};
    jni_class device{
        "com/norvane/jtag/JtagDevice", {{"<init>", "(ILjava/lang/String;J)V", &ids.deviceConstructor}}, false, {}};
    jni_class string{"java/lang/String", {}, false, {}};
    std::vector<std::unique_ptr<tapwireDevice_c>> devices;
    int nesting = 0;
};

namespace {

thread_local CallScope::Call* threadCall = nullptr;

}  // namespace

CallScope::CallScope(JNIEnv* env) : mEnv(env), mCall(threadCall) {
    if (!mCall) {
        mOwned = std::make_unique<Call>();
        mCall = threadCall = mOwned.get();
        mCall->chain.bind(env);
        mCall->factory.bind(env);
    }
    ++mCall->nesting;
}

CallScope::~CallScope() {
    if (--mCall->nesting > 0) return;
    for (jni_base* holder : {static_cast<jni_base*>(&mCall->chain), static_cast<jni_base*>(&mCall->factory),
                             static_cast<jni_base*>(&mCall->device), static_cast<jni_base*>(&mCall->string)})
        holder->release(mEnv);
    for (auto& d : mCall->devices) d->release(mEnv);
    threadCall = nullptr;
}

jni_class& CallScope::chainClass() { return mCall->chain; }
jni_class& CallScope::factoryClass() { return mCall->factory; }
jni_class& CallScope::deviceClass() { return mCall->device; }
jni_class& CallScope::stringClass() { return mCall->string; }
Identifiers& CallScope::ids() { return mCall->ids; }

bool CallScope::javaString(char const* text, jstring& result) {
    result = text ? mEnv->NewStringUTF(text) : nullptr;
    if (text && !result) {
        mEnv->ExceptionClear();
        return false;
    }
    return true;
}

jobject CallScope::makeDevice(int position, char const* name, std::uint32_t id) {
    jstring text = nullptr;
    if (!deviceClass().bind(mEnv) || !javaString(name, text)) return nullptr;
    jobject device = mEnv->NewObject(deviceClass().get(), ids().deviceConstructor, static_cast<jint>(position), text,
                                     static_cast<jlong>(id));
    if (text) mEnv->DeleteLocalRef(text);
    if (!device) {
        mEnv->ExceptionClear();
        return nullptr;
    }
    mCall->devices.push_back(std::make_unique<tapwireDevice_c>(mEnv, device));
    return mCall->devices.back()->object();
}

void CallScope::handOver(jobject receiver, jmethodID method, jclass element, std::vector<jobject> const& objects) {
    jobjectArray array = mEnv->NewObjectArray(static_cast<jsize>(objects.size()), element, nullptr);
    if (!array) {
        mEnv->ExceptionClear();
        return;
    }
    for (std::size_t k = 0; k < objects.size(); ++k)
        if (objects[k]) mEnv->SetObjectArrayElement(array, static_cast<jsize>(k), objects[k]);
    mEnv->CallVoidMethod(receiver, method, array);
    mEnv->DeleteLocalRef(array);
}

template <class Peer>
Peer* PeerRegistry<Peer>::registered(JNIEnv* env, jni_class& type, jobject object) {
    jint const tracker = env->GetIntField(object, type.tracker());
    if (tracker >= 1 && static_cast<std::size_t>(tracker) <= peers.size())
        return peers[static_cast<std::size_t>(tracker) - 1].get();
    return nullptr;
}

template <class Peer>
Peer* PeerRegistry<Peer>::find(CallScope& call, jni_class& type, jobject object) {
    JNIEnv* env = call.env();
    if (!type.bind(env)) return nullptr;
    if (Peer* peer = registered(env, type, object)) return peer;
    peers.push_back(std::make_unique<Peer>(env, object));
    env->SetIntField(object, type.tracker(), static_cast<jint>(peers.size()));
    return peers.back().get();
}

template <class Peer>
Peer* PeerRegistry<Peer>::existing(CallScope& call, jni_class& type, jobject object) {
    return type.bind(call.env()) ? registered(call.env(), type, object) : nullptr;
}

template <class Peer>
void PeerRegistry<Peer>::dispose(CallScope& call, jni_class& type, jobject object) {
    if (Peer* peer = existing(call, type, object)) {
        forget(call.env(), peer);
        call.env()->SetIntField(object, type.tracker(), 0);
    }
}

template <class Peer>
void PeerRegistry<Peer>::forget(JNIEnv* env, Peer* peer) {
    for (auto& p : peers)
        if (p.get() == peer) {
            p->discard(env);
            p.reset();  // the number stays unused: other objects keep theirs
        }
}

template class PeerRegistry<tapwireChainFactory_c>;
template class PeerRegistry<tapwireChain_c>;

// Process state. Destroying a peer at unload leaves the JVM alone (it may be
// gone by then); the peers' weak references die with it.
PeerRegistry<tapwireChainFactory_c>& factoryPeers() {
    static PeerRegistry<tapwireChainFactory_c> registry;
    return registry;
}

PeerRegistry<tapwireChain_c>& chainPeers() {
    static PeerRegistry<tapwireChain_c> registry;
    return registry;
}

}  // namespace tapwire
