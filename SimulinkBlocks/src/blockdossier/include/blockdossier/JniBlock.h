// Native side of the Java class com/norvane/fennick/simulation/Block: the
// wrapper that each Java Block object gets at its first native call, through
// which its BlockDossier asks the Java object for information.
//
// All native methods and all of the dossier's calls into Java run on one
// thread (MATLAB's): the JNI environment stored by the latest native method
// is the one the wrappers use.
#ifndef BLOCKDOSSIER_JNIBLOCK_H
#define BLOCKDOSSIER_JNIBLOCK_H

#include <jni.h>

#include <string>

class BlockDossier;

class jni_base {
public:
    virtual ~jni_base();
    virtual void release() = 0;
};

// Holds a JNI global reference to a Java object and deletes it with itself.
class jni_base_always_release : public jni_base {
public:
    explicit jni_base_always_release(jobject global_ref_) : global_ref(global_ref_) {}
    ~jni_base_always_release() override;
    void release() override; // deletes the wrapper

    jobject object() const { return global_ref; }

protected:
    jobject global_ref;

private:
    jni_base_always_release(jni_base_always_release const&) = delete;
    jni_base_always_release& operator=(jni_base_always_release const&) = delete;
};

class jni_AbstractBlock_c : public jni_base_always_release {
public:
    using jni_base_always_release::jni_base_always_release;
};

// The wrapper of one Java Block object. The requests are virtual so that a
// C++ stand-in for the Java peer (built with a null reference) can answer
// them in tests of the S-functions; such a stand-in answers through the
// dossier's set_* operations as the Java peer does through the natives.
class jni_Block_c : public jni_AbstractBlock_c {
public:
    explicit jni_Block_c(jobject global_ref_) : jni_AbstractBlock_c(global_ref_) {}

    // The Java methods below that check for a Java exception turn it into
    // std::logic_error "Exception thrown by JniStubs : " + its text.
    virtual void loadCompletePortInformation();
    virtual void loadSFunctionParameters();
    virtual void loadSimulationModelInformation();
    virtual void loadStaticPortInformation();
    virtual void outputSimData(double first, double second);
    virtual bool prepareIOBlockForSimulation();
    virtual bool prepareLogFiles();
    virtual bool registerSampleTime(double sample_time);
    virtual bool requestDynamicParam(std::string const& name);

    BlockDossier* dossier = nullptr; // not owned; made by setupCSide or setCSideError
};

#endif
