package com.norvane.jtag;

/** One device of a JTAG chain: its position, name and JTAG identifier. */
public final class JtagDevice {
    private final int position;
    private final String name;
    private final long id;

    JtagDevice(int position, String name, long id) {
        this.position = position;
        this.name = name;
        this.id = id;
    }

    public int getPosition() {
        return position;
    }

    public String getName() {
        return name;
    }

    /** The 32-bit identifier, never negative. */
    public long getId() {
        return id;
    }
}
