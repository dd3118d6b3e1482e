package jtagtest;

import com.norvane.jtag.JtagChain;
import com.norvane.jtag.JtagChainFactory;
import com.norvane.jtag.JtagDevice;

import java.lang.reflect.Field;
import java.util.ArrayList;
import java.util.List;

import static fenbatest.Expect.expect;
import static fenbatest.Expect.finish;

/**
 * Drives the bridge from a real JVM over the simulated board: the hardware
 * list and the device chains, the peers' trackers, and their release.
 */
public final class TapwireTest {
    private static void expectSame(String what, Object expected, Object actual) {
        expect(what, true, expected == actual);
    }

    private static int tracker(Object peer) {
        try {
            Field f = peer.getClass().getDeclaredField("tracker");
            f.setAccessible(true);
            return f.getInt(peer);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    private static void setTracker(Object peer, int value) {
        try {
            Field f = peer.getClass().getDeclaredField("tracker");
            f.setAccessible(true);
            f.setInt(peer, value);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    private static List<String> names(JtagChain[] chains) {
        List<String> n = new ArrayList<>();
        for (JtagChain c : chains)
            n.add(c == null ? null : c.getName());
        return n;
    }

    private static List<String> devices(JtagChain chain) {
        List<String> d = new ArrayList<>();
        for (JtagDevice device : chain.getDevices())
            d.add(device.getPosition() + " " + device.getName() + " " + Long.toHexString(device.getId()));
        return d;
    }

    private static void hardwareAndChains() {
        Bench.reset();
        Bench.addCable("Cable-A", 1, new long[] {0x0a5a5001L, 0x93000001L}, new String[] {"FPGA0", "CPLD1"}, 0);
        Bench.addCable("Cable-B", 2, new long[] {}, new String[] {}, 33);
        JtagChainFactory factory = new JtagChainFactory();
        expect("hardware listed", 0, factory.readHardware());
        JtagChain[] chains = factory.getChains();
        expect("one chain per cable", List.of("Cable-A", "Cable-B"), names(chains));
        expect("port text", "port of Cable-A", chains[0].getPort());
        expect("server text", "local", chains[0].getServer());

        expect("chain read", 0, chains[0].readDevices());
        // The top bit of an identifier arrives as a positive long.
        expect("devices", List.of("0 FPGA0 a5a5001", "1 CPLD1 93000001"), devices(chains[0]));
        expect("positive id", true, chains[0].getDevices()[1].getId() > 0);
        // A chain that cannot be read has no devices; the call still succeeds.
        expect("unreadable chain", 0, chains[1].readDevices());
        expect("no devices", List.of(), devices(chains[1]));

        // The same hardware keeps its chain object.
        factory.readHardware();
        JtagChain[] again = factory.getChains();
        expectSame("same chain object", chains[0], again[0]);
        expectSame("same second chain", chains[1], again[1]);
    }

    private static void nineCables() {
        Bench.reset();
        for (int k = 0; k < 9; ++k)
            Bench.addCable("C" + k, 100 + k, new long[] {k}, new String[] {"D" + k}, 0);
        // Two records with one identifier give one chain object twice.
        Bench.addCable("C9", 100, new long[] {}, new String[] {}, 0);
        JtagChainFactory factory = new JtagChainFactory();
        expect("nine and one", 0, factory.readHardware());
        JtagChain[] chains = factory.getChains();
        expect("ten entries", 10, chains.length);
        expect("the ninth", "C8", chains[8].getName());
        expectSame("one object per identifier", chains[0], chains[9]);
        chains[8].readDevices();
        expect("its device", List.of("0 D8 8"), devices(chains[8]));
    }

    private static void trackers() {
        Bench.reset();
        Bench.addCable("Cable-A", 1, new long[] {1}, new String[] {"D"}, 0);
        JtagChainFactory first = new JtagChainFactory();
        JtagChainFactory second = new JtagChainFactory();
        expect("no peer yet", 0, tracker(first));
        first.readHardware();
        int one = tracker(first);
        second.readHardware();
        expect("numbered in order", one + 1, tracker(second));
        first.readHardware();
        expect("the same peer again", one, tracker(first));
        setTracker(second, 9999);
        second.readHardware();
        expect("an unknown number gets a new peer", one + 2, tracker(second));

        // A disposed object's peer is released; its number is not reused.
        first.dispose();
        expect("tracker cleared", 0, tracker(first));
        first.readHardware();
        expect("a new peer", one + 3, tracker(first));

        // A disposed chain is made anew at the next listing.
        JtagChain chain = first.getChains()[0];
        chain.dispose();
        expect("chain tracker cleared", 0, tracker(chain));
        first.readHardware();
        JtagChain fresh = first.getChains()[0];
        expect("a new chain object", false, fresh == chain);
        expect("for the same hardware", "Cable-A", fresh.getName());
        expect("that reads its devices", 0, fresh.readDevices());
        expect("its devices", List.of("0 D 1"), devices(fresh));
    }

    public static void main(String[] args) {
        hardwareAndChains();
        nineCables();
        trackers();
        finish();
    }
}
