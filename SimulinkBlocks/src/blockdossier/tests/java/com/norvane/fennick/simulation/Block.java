package com.norvane.fennick.simulation;

import com.norvane.fennick.systemc.OverflowMode;
import com.norvane.fennick.systemc.QuantizationMode;

import java.util.ArrayList;
import java.util.List;
import java.util.function.Predicate;

/** A Java block peer for the tests: the natives, and callbacks the test sets. */
public class Block {
    static {
        System.load(System.getProperty("blockdossier.library"));
    }

    private int tracker;

    public final List<String> calls = new ArrayList<>();
    public Runnable onComplete = () -> {};
    public Runnable onParameters = () -> {};
    public Runnable onModel = () -> {};
    public Runnable onStatic = () -> {};
    public Predicate<String> onDynamic = name -> false;
    public boolean sampleTimeAccepted = true;

    public int tracker() {
        return tracker;
    }

    public native int setupCSide(String path, int params, int inputs, int outputs, int extras, boolean feedthrough);
    public native void setupCSideParameters(String[] names);
    public native void setupCSideModel(String library, String model, String directory);
    public native void addCSideStaticPort(ExtendedDirection direction, int port, boolean complex, boolean noFeedthrough,
                                          boolean simulinkTyped, String name, double sampleTime, boolean isDouble,
                                          boolean logged);
    public native void addCSideStaticPortExtraInfo(ExtendedDirection direction, int port, int bwl, int bwr,
                                                   boolean signed, boolean isDouble);
    public native void addCSidePort(ExtendedDirection direction, int port, int bwl, int bwr, boolean signed,
                                    String name, double sampleTime, OverflowMode overflow,
                                    QuantizationMode quantization, boolean isDouble, boolean logged);
    public native void setCSideError(String path, String text);
    public native void storeDynamicParam(String name, String value);
    public native void rename(String path);
    public native void removeCSide(String path);
    public native int executeMScriptForBlock(String function);
    public native void showErrorDialog(String first, String second);
    public native void setupConnectivity(String argument);
    public native void nativeDispose();

    void loadCompletePortInformation() {
        calls.add("loadCompletePortInformation");
        onComplete.run();
    }

    void loadSFunctionParameters() {
        calls.add("loadSFunctionParameters");
        onParameters.run();
    }

    void loadSimulationModelInformation() {
        calls.add("loadSimulationModelInformation");
        onModel.run();
    }

    void loadStaticPortInformation() {
        calls.add("loadStaticPortInformation");
        onStatic.run();
    }

    void outputSimData(double first, double second) {
        calls.add("outputSimData " + first + " " + second);
        if (first < 0)
            throw new IllegalArgumentException("negative time");
    }

    boolean prepareIOBlockForSimulation() {
        calls.add("prepareIOBlockForSimulation");
        return true;
    }

    boolean prepareLogFiles() {
        calls.add("prepareLogFiles");
        return false;
    }

    boolean registerSampleTime(double sampleTime) {
        calls.add("registerSampleTime " + sampleTime);
        return sampleTimeAccepted;
    }

    boolean requestDynamicParam(String name) {
        calls.add("requestDynamicParam " + name);
        return onDynamic.test(name);
    }
}
