// Sample application for the launcher: shows what the Java program received.
package hello;

public final class Main {
    private static final String EXIT_OPTION = "--exit=";

    public static void main(String[] args) {
        int exitCode = 0;
        for (int i = 0; i < args.length; i++) {
            System.out.println("arg[" + i + "]: [" + args[i] + "]");
            if (args[i].startsWith(EXIT_OPTION)) {
                exitCode = parseExitCode(args[i].substring(EXIT_OPTION.length()));
            }
        }
        printValue("tarvik.app-path", System.getProperty("tarvik.app-path"));
        printValue("java.class.path", System.getProperty("java.class.path"));
        String libraryVariable = isWindows() ? "PATH" : "LD_LIBRARY_PATH";
        printValue(libraryVariable, System.getenv(libraryVariable));
        System.out.flush();
        System.exit(exitCode);
    }

    private static void printValue(String name, String value) {
        System.out.println(name + ": " + (value == null ? "(not set)" : "[" + value + "]"));
    }

    // An unusable --exit value is a usage error of the sample itself, told apart by code 2.
    private static int parseExitCode(String text) {
        try {
            return Integer.parseInt(text);
        } catch (NumberFormatException e) {
            System.err.println("hello: --exit needs an integer, got [" + text + "]");
            System.exit(2);
            return 2;
        }
    }

    private static boolean isWindows() {
        return System.getProperty("os.name", "").startsWith("Windows");
    }
}
