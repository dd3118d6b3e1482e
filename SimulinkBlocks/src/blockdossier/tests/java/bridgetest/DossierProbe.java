package bridgetest;

/** Native side of the test: looks at the dossiers and runs their requests. */
final class DossierProbe {
    static {
        System.load(System.getProperty("blockdossier.probe"));
    }

    private DossierProbe() {}

    /** Text of the dossier registered under the path, or null. */
    static native String describe(String path);

    /** Runs one request of the dossier; its result, or "error: " and the error's text. */
    static native String request(String path, String what, String argument);

    /** Starts the MATLAB host with the functions the bridge calls. */
    static native void startHost();

    /** What the MATLAB functions were called with, one line each. */
    static native String matlabLog();
}
