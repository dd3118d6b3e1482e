package bridgetest;

import com.norvane.fennick.simulation.Block;
import com.norvane.fennick.simulation.ExtendedDirection;
import com.norvane.fennick.systemc.OverflowMode;
import com.norvane.fennick.systemc.QuantizationMode;

import java.util.List;

import static fenbatest.Expect.expect;
import static fenbatest.Expect.expectThrows;
import static fenbatest.Expect.finish;

/**
 * Drives the native methods of Block from a real JVM: block peers are
 * created, filled, renamed and removed, and the dossiers' requests come back
 * as callbacks that the peers answer through the natives.
 */
public final class BlockBridgeTest {
    private static String line(String description, int index) {
        return description == null ? null : description.split("\n")[index];
    }

    public static void main(String[] args) {
        String modelDir = System.getProperty("blockdossier.models");
        DossierProbe.startHost();

        // The first native call gives the object its wrapper.
        Block a = new Block();
        expect("tracker before", 0, a.tracker());
        expect("setupCSide returns the parameter count", 2, a.setupCSide("top/a", 2, 1, 1, 1, true));
        expect("tracker after", 1, a.tracker());
        a.setupCSide("top/a", 2, 1, 1, 1, true);
        expect("same wrapper", 1, a.tracker());
        Block b = new Block();
        b.storeDynamicParam("early", "x"); // no dossier yet: nothing happens
        expect("second object's wrapper", 2, b.tracker());
        expect("no dossier for b", null, DossierProbe.describe("top/b"));
        expect("a's dossier", "name=top/a params=2 in=1 out=1 extra=1 feedthrough=1 error= library= model= peer=yes",
               line(DossierProbe.describe("top/a"), 0));

        // Errors reach the same dossier; setupCSide clears them.
        a.setCSideError("top/a", "bad parameters");
        expect("error set", "name=top/a params=2 in=1 out=1 extra=1 feedthrough=1 error=bad parameters library= model= peer=yes",
               line(DossierProbe.describe("top/a"), 0));
        expect("setupCSide again", 2, a.setupCSide("top/a", 2, 1, 1, 1, false));
        expect("error cleared", "name=top/a params=2 in=1 out=1 extra=1 feedthrough=0 error= library= model= peer=yes",
               line(DossierProbe.describe("top/a"), 0));
        b.setCSideError("top/b", "b failed");
        expect("setCSideError makes a dossier", "name=top/b params=0 in=0 out=0 extra=0 feedthrough=0 error=b failed library= model= peer=yes",
               line(DossierProbe.describe("top/b"), 0));

        // Parameter names arrive through the callback.
        a.onParameters = () -> a.setupCSideParameters(new String[] {"gain", "use_aclr"});
        expect("params request", "done", DossierProbe.request("top/a", "params", ""));
        expect("param names", "param gain", line(DossierProbe.describe("top/a"), 1));
        expect("second param", "param use_aclr", line(DossierProbe.describe("top/a"), 2));
        a.calls.clear();
        DossierProbe.request("top/a", "params", "");
        expect("names known: no request", List.of(), a.calls);
        a.onParameters = () -> a.setupCSideParameters(new String[] {"only", null});
        DossierProbe.request("top/a", "reload", "");
        expect("short array padded", "param only", line(DossierProbe.describe("top/a"), 1));
        expect("null element", "param ", line(DossierProbe.describe("top/a"), 2));

        // Static port descriptions.
        a.onStatic = () -> {
            a.addCSideStaticPort(ExtendedDirection.INPORT, 0, false, true, false, "x", 0.25, false, false);
            a.addCSideStaticPortExtraInfo(ExtendedDirection.INPORT, 0, 8, 0, true, false);
            a.addCSideStaticPort(ExtendedDirection.OUTPORT, 0, true, false, true, "y", 0.5, false, true);
            a.addCSideStaticPort(ExtendedDirection.EXTRAPORT, 0, false, false, false, "coef", 0, true, false);
        };
        expect("static request", "done", DossierProbe.request("top/a", "static", ""));
        String d = DossierProbe.describe("top/a");
        expect("static input", "in 0 bwl=8 bwr=0 signed=1 complex=0 nofeed=1 sltyped=0 st=0.25 name=x o=0 q=0 double=0 typeset=0 logged=0", line(d, 3));
        expect("static output", "out 0 bwl=-1 bwr=-1 signed=0 complex=1 nofeed=0 sltyped=1 st=0.5 name=y o=0 q=0 double=0 typeset=0 logged=1", line(d, 4));
        expect("static extra", "extra 0 bwl=-1 bwr=-1 signed=0 complex=0 nofeed=0 sltyped=0 st=0 name=coef o=0 q=0 double=1 typeset=0 logged=0", line(d, 5));

        // Complete port descriptions, with the modes read by name.
        a.onComplete = () -> {
            a.addCSidePort(ExtendedDirection.INPORT, 0, 4, 4, true, "x", 0.25, OverflowMode.SC_WRAP,
                           QuantizationMode.SC_RND_CONV, false, false);
            a.addCSidePort(ExtendedDirection.OUTPORT, 0, 12, 3, false, "y", 0.5, OverflowMode.SC_SAT_SYM,
                           QuantizationMode.SC_TRN_ZERO, false, true);
            a.addCSidePort(ExtendedDirection.EXTRAPORT, 0, 2, 2, true, "coef", 0, null, null, false, false);
        };
        expect("complete request", "done", DossierProbe.request("top/a", "complete", ""));
        d = DossierProbe.describe("top/a");
        expect("complete input", "in 0 bwl=4 bwr=4 signed=1 complex=0 nofeed=1 sltyped=0 st=0.25 name=x o=3 q=4 double=0 typeset=0 logged=0", line(d, 3));
        expect("complete output", "out 0 bwl=12 bwr=3 signed=0 complex=1 nofeed=0 sltyped=1 st=0.5 name=y o=2 q=6 double=0 typeset=0 logged=1", line(d, 4));
        expect("null modes", "extra 0 bwl=2 bwr=2 signed=1 complex=0 nofeed=0 sltyped=0 st=0 name=coef o=-1 q=-1 double=0 typeset=0 logged=0", line(d, 5));

        // A Java exception in a checked callback becomes the dossier's error.
        a.onComplete = () -> { throw new IllegalStateException("ports unknown"); };
        expect("checked callback exception",
               "error: Exception thrown by JniStubs : java.lang.IllegalStateException: ports unknown",
               DossierProbe.request("top/a", "complete", ""));
        expect("simdata exception", "error: Exception thrown by JniStubs : java.lang.IllegalArgumentException: negative time",
               DossierProbe.request("top/a", "simdata", "-1"));
        // In an unchecked one it stays pending and surfaces in Java.
        a.onStatic = () -> { throw new IllegalStateException("static failed"); };
        expectThrows("unchecked callback exception", IllegalStateException.class, "static failed",
                     () -> DossierProbe.request("top/a", "static", ""));
        // Left pending by an unchecked request, it is reported by the next one.
        a.onParameters = () -> { throw new IllegalStateException("no names"); };
        expect("pending exception reported by the next request",
               "error: Exception thrown by JniStubs : java.lang.IllegalStateException: no names",
               DossierProbe.request("top/a", "reload", ""));

        // A native error reaches Java as an exception; the JVM goes on.
        a.onComplete = () -> a.addCSidePort(ExtendedDirection.INPORT, 5, 1, 1, true, "x", 0, null, null, false, false);
        String bad = DossierProbe.request("top/a", "complete", "");
        expect("port out of range", true, bad.startsWith("error: Exception thrown by JniStubs : java.lang.RuntimeException: "));
        expectThrows("direct native error", RuntimeException.class, null,
                     () -> a.addCSideStaticPortExtraInfo(ExtendedDirection.OUTPORT, 3, 1, 1, false, false));

        // The other requests and their answers.
        a.calls.clear();
        expect("io", "true", DossierProbe.request("top/a", "io", ""));
        expect("logs", "false", DossierProbe.request("top/a", "logs", ""));
        expect("sample accepted", "true", DossierProbe.request("top/a", "sample", "0.5"));
        a.sampleTimeAccepted = false;
        expect("sample refused", "false", DossierProbe.request("top/a", "sample", "0.25"));
        expect("simdata", "done", DossierProbe.request("top/a", "simdata", "1.5"));
        expect("callbacks", List.of("prepareIOBlockForSimulation", "prepareLogFiles", "registerSampleTime 0.5",
                                    "registerSampleTime 0.25", "outputSimData 1.5 2.5"), a.calls);

        // Dynamic parameters: stored by the peer when it answers true.
        a.onDynamic = name -> {
            if (!name.equals("mode"))
                return false;
            a.storeDynamicParam("mode", "true");
            return true;
        };
        expect("dynamic before", "", DossierProbe.request("top/a", "getdyn", "mode"));
        expect("has dynamic", "true", DossierProbe.request("top/a", "hasdyn", "mode"));
        expect("dynamic value", "true", DossierProbe.request("top/a", "getdyn", "mode"));
        expect("no dynamic", "false", DossierProbe.request("top/a", "hasdyn", "other"));

        // The model comes from the library the peer names.
        a.onModel = () -> a.setupCSideModel("BlockDossierTestModels", "Identity", modelDir);
        expect("model created", "created", DossierProbe.request("top/a", "model", ""));
        a.onModel = () -> a.setupCSideModel("BlockDossierTestModels", "Missing", modelDir);
        expect("model missing", "error: Model 'BlockDossierTestModels':'Missing' cannot be found",
               DossierProbe.request("top/a", "model", ""));
        a.onModel = () -> { throw new UnsupportedOperationException("no model here"); };
        expect("model exception", "error: Exception thrown by JniStubs : java.lang.UnsupportedOperationException: no model here",
               DossierProbe.request("top/a", "model", ""));

        // MATLAB on the Java layer's behalf.
        DossierProbe.matlabLog();
        expect("script result truncated", 2, a.executeMScriptForBlock("blockScript"));
        expect("script argument", "blockScript top/a\n", DossierProbe.matlabLog());
        expect("negative result truncated", -3, a.executeMScriptForBlock("negativeScript"));
        expect("failing script", -1, a.executeMScriptForBlock("failingScript"));
        expect("unknown function", -1, a.executeMScriptForBlock("noSuchFunction"));
        expect("empty result", -1, a.executeMScriptForBlock("emptyScript"));
        expect("NaN result", -1, a.executeMScriptForBlock("nanScript"));
        Block c = new Block();
        expect("script without dossier", -1, c.executeMScriptForBlock("blockScript"));
        a.showErrorDialog("first", "second");
        c.showErrorDialog("one", "two");
        expect("dialogs", "hilite_system top/a\nerrordlg second | first\nerrordlg two | one\n", DossierProbe.matlabLog());
        a.setupConnectivity("ok");
        expect("connectivity", "connectivity ok\n", DossierProbe.matlabLog());
        expectThrows("connectivity failure", RuntimeException.class,
                     "nrv_fennick_get_connectivity failed with the following error:\nno connectivity for fail",
                     () -> a.setupConnectivity("fail"));

        // Rename and remove.
        a.rename("top/renamed");
        expect("old path gone", null, DossierProbe.describe("top/a"));
        expect("new path", "name=top/renamed", line(DossierProbe.describe("top/renamed"), 0).split(" ")[0]);
        a.removeCSide("top/renamed");
        expect("removed", null, DossierProbe.describe("top/renamed"));
        a.storeDynamicParam("after", "remove"); // the wrapper has no dossier now
        expect("setupCSide after remove", 1, a.setupCSide("top/a", 1, 0, 0, 0, false));
        expect("fresh dossier", "name=top/a params=1 in=0 out=0 extra=0 feedthrough=0 error= library= model= peer=yes",
               DossierProbe.describe("top/a").trim());

        // Two peers of one path share the dossier; removing it through one
        // leaves the other without it, not with a dangling one.
        Block twin = new Block();
        twin.setupCSide("top/a", 1, 0, 0, 0, false);
        a.removeCSide("top/a");
        twin.storeDynamicParam("k", "v");
        expect("twin lost the dossier", null, DossierProbe.describe("top/a"));
        expect("twin starts a new one", 3, twin.setupCSide("top/a", 3, 0, 0, 0, false));

        // A disposed peer: its dossier no longer reaches it.
        twin.nativeDispose();
        expect("tracker cleared", 0, twin.tracker());
        expect("request after dispose", "error: Attempt to call a method on an object that has been garbage collected",
               DossierProbe.request("top/a", "io", ""));
        expect("dossier kept", "peer=none", line(DossierProbe.describe("top/a"), 0).replaceAll(".* ", ""));

        finish();
    }
}
