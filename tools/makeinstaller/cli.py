"""The command line of make-installer."""

import argparse
import os
import pathlib
import sys

from makeimage.command import ArgumentParser, run_tool

from . import InstallerError, deb, image, msi, signing, wix

EPILOG = """\
examples:
  make-installer --image out/Hello --type msi --output out/Hello-1.0.msi
  make-installer --image out/Hello --type msi --scope per-user --desktop-shortcut \\
      --file-association hello:"Hello document" --output out/Hello-1.0.msi
  HELLO_PFX_PASSWORD=... make-installer --image out/Hello --type msi --sign hello.pfx \\
      --sign-password-env HELLO_PFX_PASSWORD --output out/Hello-1.0.msi
  make-installer --image build/demo/linux --type deb --usr-bin-link --output out/hello_1.0_amd64.deb

The image is one that tools/make-image made (it holds the stamp .tarvik-image).
An MSI package is made from a windows-x64 or windows-arm64 image, a Debian
package from a linux one. The WiX source of an MSI package is written beside
it (the output with .wxs). Exit codes: 0 done, 1 refused or failed (the message
says why).
"""


def parse_args(argv):
    parser = ArgumentParser(prog="make-installer", allow_abbrev=False, epilog=EPILOG,
                            formatter_class=argparse.RawDescriptionHelpFormatter,
                            description="Make an installer (MSI package or Debian package) of an application image.")
    parser.add_argument("--image", required=True, metavar="DIR", help="the image that tools/make-image made")
    parser.add_argument("--type", required=True, choices=("msi", "deb"), help="msi (Windows) or deb (Linux)")
    parser.add_argument("--output", required=True, metavar="FILE", help="the package file to write")
    parser.add_argument("--replace", action="store_true",
                        help="replace an existing output (and the .wxs that make-installer wrote beside it)")
    windows = parser.add_argument_group("MSI packages")
    windows.add_argument("--scope", choices=wix.SCOPES, default="per-machine",
                         help="per-machine (the default): under Program Files, for every user; per-user: under "
                              "the user's programs folder (%%LOCALAPPDATA%%\\Programs), for the installing user")
    windows.add_argument("--desktop-shortcut", action="store_true", help="a desktop shortcut besides the Start menu's")
    windows.add_argument("--file-association", action="append", default=[], metavar="EXT[:DESCRIPTION]",
                         help="open files of this extension with the application (\"<exe>\" \"%%1\"); repeatable")
    sign = parser.add_argument_group("signing (MSI packages: the exe and the package)")
    sign.add_argument("--sign", metavar="PKCS12", help="the code-signing certificate and key, a PKCS#12 file")
    sign.add_argument("--sign-password-env", metavar="VARIABLE",
                      help="the environment variable that holds the PKCS#12 file's password")
    sign.add_argument("--sign-password-file", metavar="FILE", help="a file whose one line is the password")
    sign.add_argument("--timestamp-url", metavar="URL",
                      help="an RFC 3161 time-stamping service: the signature then stays valid after the "
                           "certificate expires")
    linux = parser.add_argument_group("Debian packages")
    linux.add_argument("--package-name", metavar="NAME", help="the Debian package name (default: the lower-cased name)")
    linux.add_argument("--maintainer", metavar="TEXT", help='the Maintainer field, "Name <email>" (default: the vendor)')
    linux.add_argument("--usr-bin-link", action="store_true", help="a link /usr/bin/<package> to the launcher")
    return parser.parse_args(argv)


def check_options(args):
    if args.type == "deb":
        given = [o for o, v in (("--scope", args.scope != "per-machine"), ("--desktop-shortcut", args.desktop_shortcut),
                                ("--file-association", args.file_association), ("--sign", args.sign),
                                ("--sign-password-env", args.sign_password_env),
                                ("--sign-password-file", args.sign_password_file),
                                ("--timestamp-url", args.timestamp_url)) if v]
    else:
        given = [o for o, v in (("--package-name", args.package_name), ("--maintainer", args.maintainer),
                                ("--usr-bin-link", args.usr_bin_link)) if v]
    if given:
        raise InstallerError(", ".join(given) + f" do{'es' if len(given) == 1 else ''} not apply to a "
                             f"{args.type} package")
    if args.sign is None and (args.sign_password_env or args.sign_password_file or args.timestamp_url):
        raise InstallerError("--sign-password-env, --sign-password-file and --timestamp-url need --sign")


def check_output(output, replace, extra=()):
    if not output.parent.is_dir():
        raise InstallerError(f"the output's directory {output.parent} does not exist")
    for path in (output, *extra):
        if path.is_dir():
            raise InstallerError(f"the output {path} is a directory")
        if os.path.lexists(path) and not replace:
            raise InstallerError(f"{path} exists; give --replace to replace it")


def make(args):
    check_options(args)
    found = image.read(args.image)
    output = pathlib.Path(os.path.abspath(args.output))
    # A package written into the image would be packed into the next one, and a Debian package's copy of the
    # image would copy its own work folder without end.
    if found.root in pathlib.Path(os.path.realpath(output)).parents:
        raise InstallerError(f"the output {output} lies inside the image {found.root}; write the package "
                             "beside the image")
    if args.type == "deb":
        check_output(output, args.replace)
        return [deb.build(found, output, args.package_name, args.maintainer, args.usr_bin_link)]
    if output.suffix.lower() != ".msi":
        raise InstallerError(f"the output {output.name} does not end in .msi")
    request = wix.Request(scope=args.scope, desktop_shortcut=args.desktop_shortcut,
                          associations=[wix.parse_association(a) for a in args.file_association])
    source = output.with_suffix(".wxs")
    check_output(output, args.replace, [source])
    # The package is replaced when asked, but a WiX source beside it may be the user's own.
    if os.path.lexists(source) and not msi.made_source(source):
        raise InstallerError(f"{source} exists and is no WiX source that make-installer wrote; move it away, "
                             "or give another --output")
    signer = None
    if args.sign is not None:
        signer = signing.Signer(args.sign, signing.read_password(args.sign_password_env, args.sign_password_file),
                                args.timestamp_url)
        signer.check()
    return list(msi.build(found, request, output, signer))


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    return run_tool("make-installer", "nothing was written", InstallerError, lambda: make(args),
                    report)


def report(written):
    for path in written:
        print(path)
