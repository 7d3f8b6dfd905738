"""make-image: assembles the application image of a Java application around a tarvik launcher.

The image it lays out:

    <root>/<Name>[.exe]        the launcher, copied under the application's name; on Windows
                               with the application's version block, icon and manifest
                               identity (tools/exe-identity.mjs writes them)
    <root>/app/<Name>.cfg      the launcher configuration, values relative to $APPDIR
    <root>/app/*.jar           the application's JAR files or modules
    <root>/app/.package        only with --package
    <root>/app/.icon.ico|png   only with --icon, for the installer step
    <root>/runtime/            a Java runtime image (--runtime or --jlink-modules)
    <root>/.tarvik-image       the stamp: the image's name, target, launcher and identity

The image is built in a temporary directory beside the output directory and
renamed into place at the end, so a failure never leaves a half-written image.
Only a folder that holds the stamp, or an empty one, is ever replaced.

One module per concern: cli (the command line), request (the request as a
whole), config (the configuration's text), binaries (PE and ELF headers),
jars and manifest (JAR files, manifests, module-info.class), application (the
inputs and what to start), java_runtime (the runtime and jlink), identity and
icons (the Windows identity), launcher_exe (the launcher to copy), stamp and
assemble (the image on disk); command and stopping (usage errors, the outcome
and stopping signals), shared with make-installer.
"""
