// The native side of the bridge test: sets up the simulated board of the
// JTAG client before the bridge reads it.
#include "scanclient/board.h"

#include <jni.h>

#include <string>
#include <vector>

namespace {

std::string text(JNIEnv* env, jstring s) {
    if (!s) return std::string();
    char const* chars = env->GetStringUTFChars(s, nullptr);
    std::string t = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return t;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_jtagtest_Bench_reset(JNIEnv*, jclass) { scanclient::Board::instance().reset(); }

// A cable with its chain: device identifiers and names, and the error its
// chain read answers with (0 for none).
JNIEXPORT void JNICALL Java_jtagtest_Bench_addCable(JNIEnv* env, jclass, jstring name, jint hardwareId, jlongArray ids,
                                                    jobjectArray names, jint chainReadError) {
    scanclient::Cable cable;
    cable.name = text(env, name);
    cable.port = "port of " + cable.name;
    cable.server = "local";
    cable.hardwareId = static_cast<std::uint32_t>(hardwareId);
    cable.chainReadError = chainReadError;
    jsize const n = env->GetArrayLength(ids);
    std::vector<jlong> values(static_cast<std::size_t>(n));
    env->GetLongArrayRegion(ids, 0, n, values.data());
    for (jsize k = 0; k < n; ++k) {
        auto device = static_cast<jstring>(env->GetObjectArrayElement(names, k));
        cable.chain.push_back(scanclient::Device{static_cast<std::uint32_t>(values[k]), text(env, device)});
        env->DeleteLocalRef(device);
    }
    scanclient::Board::instance().addCable(std::move(cable));
}
}
