"""make-installer: turns an application image that make-image made into an installer.

One module per concern: cli (the command line), image (reading an image and its
stamp), tools (finding the programs it runs), wix (the WiX source), msi (building
the package with wixl), arm64 (the summary of an ARM64 package), signing
(Authenticode with osslsigncode) and deb (the Debian package).
"""


class InstallerError(Exception):
    """A refusal or failure with the message meant for the user."""
