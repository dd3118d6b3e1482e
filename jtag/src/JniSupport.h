// The plumbing of the JTAG bridge's native methods: holders of Java
// references, the bracket around every native call, the binding of the
// bridge's Java classes, and the native peers of Java objects, found again
// through their int field "tracker".
//
// Every native method runs inside a CallScope. The outermost scope of a
// thread holds the call's environment and everything bound or made for the
// call; when it ends, the classes' global references and the device objects
// made are dropped. No environment outlives the call it came with, so no
// environment of one thread is ever used on another. Peers of factories and
// chains hold weak references and live until their Java object is
// disposed (nativeFinalize). The registries of peers are process state:
// native methods must not run on two threads at once.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tapwire {

class jni_base {
public:
    virtual ~jni_base();
    // What the end of the outermost native call does to the holder.
    virtual void release(JNIEnv* env) = 0;
};

// A weak global reference: the Java object may be collected meanwhile.
class jni_base_gc_release : public jni_base {
public:
    // Takes a weak reference to the object; the local reference stays the caller's.
    jni_base_gc_release(JNIEnv* env, jobject local);
    void release(JNIEnv*) override {}
    // A new local reference to the object, or null once it was collected.
    jobject local(JNIEnv* env) const;
    // Drops the weak reference (the peer is being discarded).
    void discard(JNIEnv* env);

private:
    jweak reference = nullptr;
};

// A global reference, dropped when the outermost call ends.
class jni_base_always_release : public jni_base {
public:
    jni_base_always_release() = default;
    // Takes a global reference to the object and deletes the local one.
    jni_base_always_release(JNIEnv* env, jobject local);
    void release(JNIEnv* env) override;
    jobject object() const { return reference; }

protected:
    void hold(JNIEnv* env, jobject local);

private:
    jobject reference = nullptr;
};

// A bound Java class: its method and field identifiers and, for the classes
// with native methods, the methods registered.
class jni_class : public jni_base_always_release {
public:
    struct Method {
        char const* name;
        char const* signature;
        jmethodID* id;
    };
    struct Native {
        char const* name;
        char const* signature;
        void* function;
    };

    jni_class(char const* name, std::vector<Method> methods, bool hasTracker, std::vector<Native> natives);
    // Binds the class unless it is bound; false (a Java exception pending)
    // when the class, an identifier or the registration fails.
    bool bind(JNIEnv* env);
    jclass get() const { return static_cast<jclass>(object()); }
    jfieldID tracker() const { return trackerField; }

private:
    char const* name;
    std::vector<Method> methods;
    bool hasTracker;
    std::vector<Native> natives;
    jfieldID trackerField = nullptr;
};

// The identifiers of the bridge's classes, valid while their class is bound.
struct Identifiers {
    jmethodID chainConstructor = nullptr;
    jmethodID setDevices = nullptr;
    jmethodID deviceConstructor = nullptr;
    jmethodID setChains = nullptr;
};

class CallScope;

// The peers of Java objects of one class, numbered from 1 by the objects'
// "tracker" fields. A disposed peer leaves its number unused.
template <class Peer>
class PeerRegistry {
public:
    // The object's peer, made when it has none; null when the class cannot be bound.
    Peer* find(CallScope& call, jni_class& type, jobject object);
    // The object's peer if it has one.
    Peer* existing(CallScope& call, jni_class& type, jobject object);
    // Discards the object's peer, if it has one, and clears its tracker.
    void dispose(CallScope& call, jni_class& type, jobject object);
    // Discards a peer whose object was collected.
    void forget(JNIEnv* env, Peer* peer);

private:
    Peer* registered(JNIEnv* env, jni_class& type, jobject object);
    std::vector<std::unique_ptr<Peer>> peers;
};

class tapwireChainFactory_c : public jni_base_gc_release {
public:
    using jni_base_gc_release::jni_base_gc_release;
};

class tapwireChain_c : public jni_base_gc_release {
public:
    using jni_base_gc_release::jni_base_gc_release;
};

class tapwireDevice_c : public jni_base_always_release {
public:
    using jni_base_always_release::jni_base_always_release;
};

// The bracket of one native call (enter on construction, leave on
// destruction). The outermost scope of the thread binds the chain and
// factory classes; the device and string classes are bound when needed.
class CallScope {
public:
    explicit CallScope(JNIEnv* env);
    ~CallScope();
    CallScope(CallScope const&) = delete;
    CallScope& operator=(CallScope const&) = delete;

    JNIEnv* env() const { return mEnv; }
    jni_class& chainClass();
    jni_class& factoryClass();
    jni_class& deviceClass();
    jni_class& stringClass();
    Identifiers& ids();

    // A new JtagDevice, held until the outermost call ends; null on any failure.
    jobject makeDevice(int position, char const* name, std::uint32_t id);
    // A Java string of the text (null for a null text); false when the
    // text cannot be converted.
    bool javaString(char const* text, jstring& result);
    // Hands the objects to the receiver's void method as an array of the
    // element class (null elements where there is no object).
    void handOver(jobject receiver, jmethodID method, jclass element, std::vector<jobject> const& objects);

    struct Call;  // what the outermost scope binds and makes

private:
    JNIEnv* mEnv;
    Call* mCall;  // of the outermost scope of this thread
    std::unique_ptr<Call> mOwned;
};

PeerRegistry<tapwireChainFactory_c>& factoryPeers();
PeerRegistry<tapwireChain_c>& chainPeers();

}  // namespace tapwire
