// PrintLaunch - a tiny Java application for the launcher's end-to-end tests: it
// prints what the launcher handed to the JVM, one "key=value" line each, with
// every character outside printable ASCII (and the backslash) written as a
// backslash, "u" and four hex digits.
//
// Arguments: "exit=N" ends the process with System.exit(N); "throw" ends main
// with an uncaught exception; every other argument is only printed.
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
                result.append(String.format("\\u%04x", (int) c));
            }
        }
        return result.toString();
    }

    private static void print(String key, String value) {
        System.out.println(key + "=" + escaped(value));
    }

    public static void main(String[] args) {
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
        System.out.flush();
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
