// PrintLaunch - a tiny Java application for the launcher's end-to-end tests: it
// prints what the launcher handed to the JVM, one "key=value" line each, with
// every character outside printable ASCII (and the backslash) written as a
// backslash, "u" and four hex digits.
//
// Arguments: "exit=N" ends the process with System.exit(N); "throw" ends main
// with an uncaught exception; "error" writes the line "ERROR: the application
// failed" to standard error, as an application's own log does; "allocate" takes
// memory until the heap is exhausted (with -XX:+CrashOnOutOfMemoryError the JVM
// then ends with its fatal-error report); "process" adds, after the arguments, the library
// search path as the program sees it and as the process image was started with
// (which is what the dynamic loader used), the process id, the command of the
// parent process and the launcher's restart and JVM start marks as the program
// sees them (so does the variable TARVIK_TEST_REPORT_PROCESS, set by the shared
// end-to-end tests, which leave the arguments to the case); every other argument
// is only printed.
package hello.app;

public final class PrintLaunch {
    private static String escaped(String text) {
        if (text == null) {
            return "(null)";
        }
        StringBuilder result = new StringBuilder();
        for (char c : text.toCharArray()) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                result.append(c);
            } else {
                // By hand: String.format is slow for texts of megabytes.
                result.append("\\u");
                for (int shift = 12; shift >= 0; shift -= 4) {
                    result.append(Character.forDigit((c >> shift) & 0xf, 16));
                }
            }
        }
        return result.toString();
    }

    private static void print(String key, String value) {
        System.out.println(key + "=" + escaped(value));
    }

    // The value a variable had when the process image was started: the kernel
    // keeps that environment, later changes inside the process do not show there.
    private static String startVariable(String name) throws java.io.IOException {
        byte[] all;
        try (java.io.InputStream in = new java.io.FileInputStream("/proc/self/environ")) {
            all = in.readAllBytes();
        }
        String prefix = name + "=";
        for (String entry : new String(all, java.nio.charset.StandardCharsets.UTF_8).split("\0")) {
            if (entry.startsWith(prefix)) {
                return entry.substring(prefix.length());
            }
        }
        return null;
    }

    private static void printProcess() throws java.io.IOException {
        ProcessHandle self = ProcessHandle.current();
        print("ld.library.path", System.getenv("LD_LIBRARY_PATH"));
        print("exec.ld.library.path", startVariable("LD_LIBRARY_PATH"));
        print("pid", Long.toString(self.pid()));
        print("parent.command",
              self.parent().flatMap(parent -> parent.info().command()).orElse("(unknown)"));
        print("restart.mark", System.getenv("TARVIK_LAUNCHER_RESTARTED"));
        print("jvm.mark", System.getenv("TARVIK_LAUNCHER_JVM_START"));
    }

    public static void main(String[] args) throws java.io.IOException {
        print("class.path", System.getProperty("java.class.path"));
        print("module.path", System.getProperty("jdk.module.path"));
        print("app.path", System.getProperty("tarvik.app-path"));
        print("option", System.getProperty("tarvik.test.option"));
        Module module = PrintLaunch.class.getModule();
        print("module", module.isNamed() ? module.getName() : "unnamed");
        print("pair", System.getenv("TARVIK_TEST_PAIR"));
        for (String arg : args) {
            print("arg", arg);
        }
        if (java.util.Arrays.asList(args).contains("process")
            || System.getenv("TARVIK_TEST_REPORT_PROCESS") != null) {
            printProcess();
        }
        System.out.flush();
        for (String arg : args) {
            if (arg.equals("error")) {
                System.err.println("ERROR: the application failed");
                System.err.flush();
            }
            if (arg.equals("allocate")) {
                java.util.List<long[]> held = new java.util.ArrayList<>();
                while (true) {
                    held.add(new long[1 << 20]);
                }
            }
        }
        for (String arg : args) {
            if (arg.startsWith("exit=")) {
                System.exit(Integer.parseInt(arg.substring(5)));
            }
            if (arg.equals("throw")) {
                throw new IllegalStateException("thrown on request");
            }
        }
    }
}
