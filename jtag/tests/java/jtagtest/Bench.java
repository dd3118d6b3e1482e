package jtagtest;

/** Sets up the simulated board the bridge reads. */
final class Bench {
    static {
        System.load(System.getProperty("tapwire.bench"));
    }

    private Bench() {}

    static native void reset();

    static native void addCable(String name, int hardwareId, long[] deviceIds, String[] deviceNames, int chainReadError);
}
