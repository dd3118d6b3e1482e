package fenbatest;

/**
 * The checks of the project's Java tests: each failed check is printed with
 * what was expected, and {@link #finish} reports the counts and ends the run
 * with a failing status when any check failed.
 */
public final class Expect {
    private static int passed;
    private static int failed;

    private Expect() {}

    public static void expect(String what, Object expected, Object actual) {
        if (expected == null ? actual == null : expected.equals(actual)) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED " + what + "\n  expected: " + expected + "\n  actual:   " + actual);
        }
    }

    /** The call throws an exception of the type, with the message unless it is null. */
    public static void expectThrows(String what, Class<? extends Throwable> type, String message, Runnable call) {
        try {
            call.run();
            expect(what + " throws", type.getName(), "nothing");
        } catch (Throwable t) {
            expect(what + " throws", type.getName(), t.getClass().getName());
            if (message != null)
                expect(what + " message", message, t.getMessage());
        }
    }

    public static void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
