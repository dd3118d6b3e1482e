// The native methods that list the JTAG hardware and read the device chain
// behind each piece, through the JTAG client, handing the results to Java.
//
// Errors of the client are not Java's business: the list is then empty and
// the method still returns 0. -1 means that a Java class could not be bound
// or a peer not made (a Java exception may be pending).
#include "JniSupport.h"
#include "Natives.h"

#include "scanclient/scanclient.h"

#include <climits>
#include <iterator>
#include <map>
#include <set>
#include <vector>

using namespace tapwire;

namespace {

constexpr uint32_t kForever = INT_MAX;  // ms

// The chain made for each hardware identifier, kept for later listings; null
// when making it failed.
std::map<uint32_t, tapwireChain_c*>& chainCache() {
    static std::map<uint32_t, tapwireChain_c*> cache;
    return cache;
}

// The chain handles given to Java: a handle that comes back from Java is
// used only if it is one of them.
std::set<ZJI_CHAIN*>& knownChains() {
    static std::set<ZJI_CHAIN*> handles;
    return handles;
}

// A list call of the client with room for 8 records, then once more with
// room for the count it asked for.
template <class Record, class Call>
ZJI_ERROR readList(std::vector<Record>& records, Call const& call) {
    records.assign(8, Record{});
    uint32_t count = static_cast<uint32_t>(records.size());
    ZJI_ERROR result = call(&count, records.data());
    if (result == ZJI_BUFFER_TOO_SMALL) {
        records.assign(count, Record{});
        result = call(&count, records.data());
    }
    records.resize(result == ZJI_SUCCESS ? count : 0);
    return result;
}

// A new JtagChain for a hardware record, with its peer; null on any failure.
jobject makeChain(CallScope& call, ZJI_HARDWARE const& hardware, tapwireChain_c*& peer) {
    JNIEnv* env = call.env();
    peer = nullptr;
    jstring texts[3] = {nullptr, nullptr, nullptr};
    bool converted = call.javaString(hardware.name, texts[0]) && call.javaString(hardware.port, texts[1]) &&
                     call.javaString(hardware.server, texts[2]);
    jobject chain = nullptr;
    if (converted) {
        chain = env->NewObject(call.chainClass().get(), call.ids().chainConstructor, texts[0], texts[1], texts[2],
                               static_cast<jlong>(reinterpret_cast<intptr_t>(hardware.chain)));
        if (!chain) env->ExceptionClear();
    }
    for (jstring t : texts)
        if (t) env->DeleteLocalRef(t);
    if (chain) {
        peer = chainPeers().find(call, call.chainClass(), chain);
        knownChains().insert(hardware.chain);
    }
    return chain;
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_norvane_jtag_JtagChainFactory_zjiGetHardware__(JNIEnv* env, jobject factory) {
    CallScope call(env);
    if (!factoryPeers().find(call, call.factoryClass(), factory) || !call.chainClass().bind(env)) return -1;
    std::vector<ZJI_HARDWARE> records;
    readList(records, [](uint32_t* count, ZJI_HARDWARE* list) { return zji_get_hardware(count, list, kForever); });
    std::vector<jobject> chains;  // local references, deleted once handed over
    for (ZJI_HARDWARE const& hardware : records) {
        auto cached = chainCache().find(hardware.id);
        jobject chain = nullptr;
        if (cached != chainCache().end() && cached->second) {
            chain = cached->second->local(env);
            // A chain whose Java object was collected is made anew.
            if (!chain) {
                chainPeers().forget(env, cached->second);
                chainCache().erase(cached);
                cached = chainCache().end();
            }
        }
        if (cached == chainCache().end()) {
            tapwireChain_c* peer = nullptr;
            chain = makeChain(call, hardware, peer);
            chainCache()[hardware.id] = peer;
        }
        chains.push_back(chain);
    }
    call.handOver(factory, call.ids().setChains, call.chainClass().get(), chains);
    for (jobject c : chains)
        if (c) env->DeleteLocalRef(c);
    return 0;
}

JNIEXPORT void JNICALL Java_com_norvane_jtag_JtagChainFactory_nativeFinalize__(JNIEnv* env, jobject factory) {
    CallScope call(env);
    factoryPeers().dispose(call, call.factoryClass(), factory);
}

JNIEXPORT jint JNICALL Java_com_norvane_jtag_JtagChain_zjiReadDeviceChain__J(JNIEnv* env, jobject chain, jlong handle) {
    CallScope call(env);
    if (!chainPeers().find(call, call.chainClass(), chain)) return -1;
    auto* const target = reinterpret_cast<ZJI_CHAIN*>(static_cast<intptr_t>(handle));
    std::vector<ZJI_DEVICE> records;
    if (knownChains().count(target)) {
        zji_lock_chain(target, kForever);
        readList(records,
                 [target](uint32_t* count, ZJI_DEVICE* list) { return zji_read_device_chain(target, count, list, 1); });
        zji_unlock_chain(target);
    }
    std::vector<jobject> devices;
    for (std::size_t i = 0; i < records.size(); ++i)
        devices.push_back(call.makeDevice(static_cast<int>(i), records[i].name, records[i].id));
    if (call.deviceClass().bind(env)) call.handOver(chain, call.ids().setDevices, call.deviceClass().get(), devices);
    return 0;
}

JNIEXPORT void JNICALL Java_com_norvane_jtag_JtagChain_nativeFinalize__(JNIEnv* env, jobject chain) {
    CallScope call(env);
    // The hardware's next listing makes a new chain object.
    if (tapwireChain_c* peer = chainPeers().existing(call, call.chainClass(), chain))
        for (auto it = chainCache().begin(); it != chainCache().end();)
            it = it->second == peer ? chainCache().erase(it) : std::next(it);
    chainPeers().dispose(call, call.chainClass(), chain);
}
