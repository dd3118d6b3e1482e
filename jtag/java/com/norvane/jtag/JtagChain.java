package com.norvane.jtag;

/**
 * The JTAG chain behind one piece of JTAG hardware. Its devices are read
 * from the hardware on request; the native side keeps a peer for the object,
 * released by {@link #dispose}.
 */
public final class JtagChain {
    static {
        System.loadLibrary("tapwire");
    }

    private int tracker;
    private final String name;
    private final String port;
    private final String server;
    private final long handle;
    private JtagDevice[] devices = new JtagDevice[0];

    JtagChain(String name, String port, String server, long handle) {
        this.name = name;
        this.port = port;
        this.server = server;
        this.handle = handle;
    }

    public String getName() {
        return name;
    }

    public String getPort() {
        return port;
    }

    public String getServer() {
        return server;
    }

    /** Reads the devices of the chain; 0, or -1 when the native side failed. */
    public int readDevices() {
        return zjiReadDeviceChain(handle);
    }

    /** The devices of the last read, first to last. */
    public JtagDevice[] getDevices() {
        return devices.clone();
    }

    /** Releases the native peer of this chain. */
    public void dispose() {
        nativeFinalize();
    }

    private void setDevices(JtagDevice[] devices) {
        this.devices = devices;
    }

    private native int zjiReadDeviceChain(long handle);

    private native void nativeFinalize();
}
