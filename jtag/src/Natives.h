// The native methods of the bridge's Java classes (JTAG hardware and chain
// readers), exported by these names and registered when their class is bound.
#pragma once

#include <jni.h>

extern "C" {
JNIEXPORT jint JNICALL Java_com_norvane_jtag_JtagChainFactory_zjiGetHardware__(JNIEnv* env, jobject factory);
JNIEXPORT void JNICALL Java_com_norvane_jtag_JtagChainFactory_nativeFinalize__(JNIEnv* env, jobject factory);
JNIEXPORT jint JNICALL Java_com_norvane_jtag_JtagChain_zjiReadDeviceChain__J(JNIEnv* env, jobject chain, jlong handle);
JNIEXPORT void JNICALL Java_com_norvane_jtag_JtagChain_nativeFinalize__(JNIEnv* env, jobject chain);
}
