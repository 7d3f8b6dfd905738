"""make-image: assembles the application image of a Java application around a tarvik launcher.

The image it lays out:

    <root>/<Name>[.exe]        the launcher, copied under the application's name; on Windows
                               with the application's version block, icon and manifest
                               identity (tools/exe-identity.mjs writes them)
    <root>/app/<Name>.cfg      the launcher configuration, values relative to $APPDIR
    <root>/app/*.jar           the application's JAR files or modules
    <root>/app/.package        only with --package
    <root>/runtime/            a Java runtime image (--runtime or --jlink-modules)

The image is built in a temporary directory beside the output directory and
renamed into place at the end, so a failure never leaves a half-written image.
"""
