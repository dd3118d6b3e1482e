package com.norvane.jtag;

/**
 * The JTAG hardware attached to the machine, one {@link JtagChain} per piece
 * of hardware. The same hardware keeps its chain object from query to query
 * while that object lives. The native side keeps a peer for the factory,
 * released by {@link #dispose}.
 */
public final class JtagChainFactory {
    static {
        System.loadLibrary("tapwire");
    }

    private int tracker;
    private JtagChain[] chains = new JtagChain[0];

    /** Lists the hardware; 0, or -1 when the native side failed. */
    public int readHardware() {
        return zjiGetHardware();
    }

    /** The chains of the last listing, in the order of the hardware. */
    public JtagChain[] getChains() {
        return chains.clone();
    }

    /** Releases the native peer of this factory. */
    public void dispose() {
        nativeFinalize();
    }

    private void setChains(JtagChain[] chains) {
        this.chains = chains;
    }

    private native int zjiGetHardware();

    private native void nativeFinalize();
}
