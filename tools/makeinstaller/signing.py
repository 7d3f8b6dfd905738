"""Authenticode signatures of the exe and the MSI package, made with osslsigncode.

The certificate comes in a PKCS#12 file whose password is read from an environment
variable or a file: never from the command line. It reaches openssl and osslsigncode
only through a file of its own (mode 0600, in a private directory that is removed at
once), so it shows neither in the process list nor in a message.
"""

import contextlib
import datetime
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

from . import InstallerError, tools

CODE_SIGNING = "Code Signing"


@contextlib.contextmanager
def password_file(password):
    directory = tempfile.mkdtemp(prefix="make-installer-")
    try:
        path = pathlib.Path(directory) / "password"
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(descriptor, "w", encoding="utf-8") as file:
            # One line: openssl's file: reads its first line, and finds no password in an empty file, not
            # even the empty one; osslsigncode's -readpass takes the line end off too.
            file.write(password + "\n")
        yield path
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def read_password(environment_variable, file):
    if (environment_variable is None) == (file is None):
        raise InstallerError("--sign needs the certificate's password from exactly one of --sign-password-env VARIABLE "
                             "and --sign-password-file FILE")
    if environment_variable is not None:
        password = os.environ.get(environment_variable)
        if password is None:
            raise InstallerError(f"the environment variable {environment_variable} (--sign-password-env) is not set")
    else:
        try:
            password = pathlib.Path(file).read_bytes().decode("utf-8")
        except OSError as error:
            raise InstallerError(f"cannot read the password file {file}: {error.strerror}") from None
        except UnicodeDecodeError:
            raise InstallerError(f"the password file {file} is not UTF-8 text") from None
        # The line end that an editor or "echo" writes is not part of the password.
        password = password[:-1] if password.endswith("\n") else password
        password = password[:-1] if password.endswith("\r") else password
    if "\n" in password or "\r" in password or "\0" in password:
        raise InstallerError("the certificate's password holds a line break or NUL, which cannot be handed on")
    return password


class Signer:
    def __init__(self, pkcs12, password, timestamp_url=None):
        self.pkcs12 = pathlib.Path(pkcs12)
        self.password = password
        self.timestamp_url = timestamp_url

    def check(self, now=None):
        """Refuses a certificate that cannot sign code now: wrong password, expired, not yet valid, another use."""
        if not self.pkcs12.is_file():
            raise InstallerError(f"the certificate file {self.pkcs12} (--sign) does not exist")
        openssl = tools.find("openssl")
        tools.find("osslsigncode")
        with password_file(self.password) as secret:
            read = [openssl, "pkcs12", "-in", str(self.pkcs12), "-passin", f"file:{secret}", "-nokeys", "-clcerts"]
            result = subprocess.run(read, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    errors="replace")
            if result.returncode != 0 and "unsupported" in result.stderr:
                # Files exported by older Windows and OpenSSL versions encrypt with RC2 or 3DES, which
                # OpenSSL 3 reads only with its legacy algorithms (osslsigncode loads them itself).
                result = subprocess.run(read + ["-legacy"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, errors="replace")
        if result.returncode != 0:
            if "invalid password" in result.stderr or "mac verify failure" in result.stderr.lower():
                raise InstallerError(f"the password does not open the certificate file {self.pkcs12}")
            raise InstallerError(f"cannot read the certificate file {self.pkcs12} as PKCS#12: "
                                 + last_line(result.stderr))
        certificate = result.stdout
        if "BEGIN CERTIFICATE" not in certificate:
            raise InstallerError(f"the certificate file {self.pkcs12} holds no certificate of its own key")
        text = subprocess.run([openssl, "x509", "-noout", "-subject", "-startdate", "-enddate", "-ext",
                               "keyUsage,extendedKeyUsage"], input=certificate, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, errors="replace")
        if text.returncode != 0:
            raise InstallerError(f"cannot read the certificate of {self.pkcs12}: " + last_line(text.stderr))
        check_certificate(text.stdout, now or datetime.datetime.now(datetime.timezone.utc))

    def sign(self, source, target, description):
        """Writes TARGET, SOURCE with an Authenticode signature (SHA-256)."""
        arguments = ["sign", "-pkcs12", self.pkcs12, "-h", "sha256", "-n", description]
        if self.timestamp_url:
            arguments += ["-ts", self.timestamp_url]
        with password_file(self.password) as secret:
            tools.run("osslsigncode", *arguments, "-readpass", secret, "-in", source, "-out", target,
                      what=f"signing {pathlib.Path(source).name} (osslsigncode)")


def last_line(text):
    lines = [line for line in text.strip().splitlines() if line.strip()]
    return lines[-1] if lines else "(no message)"


def parse_date(text):
    return datetime.datetime.strptime(re.sub(r"\s+", " ", text.strip()), "%b %d %H:%M:%S %Y GMT").replace(
        tzinfo=datetime.timezone.utc)


def check_certificate(text, now):
    """Refuses the certificate that openssl x509 -subject -startdate -enddate -ext describes in TEXT."""
    subject = re.search(r"^subject=\s*(.*)$", text, re.M).group(1)
    not_before = parse_date(re.search(r"^notBefore=(.*)$", text, re.M).group(1))
    not_after = parse_date(re.search(r"^notAfter=(.*)$", text, re.M).group(1))
    if now > not_after:
        raise InstallerError(f"the certificate {subject} expired on {not_after:%Y-%m-%d %H:%M} UTC; "
                             "sign with one that is valid now")
    if now < not_before:
        raise InstallerError(f"the certificate {subject} is valid only from {not_before:%Y-%m-%d %H:%M} UTC")
    extended = extension(text, "X509v3 Extended Key Usage")
    if extended is None or CODE_SIGNING not in [u.strip() for u in extended.split(",")]:
        uses = "it names no extended key usage" if extended is None else f"its extended key usage is {extended}"
        raise InstallerError(f"the certificate {subject} is not for code signing ({uses}); Windows needs "
                             "the extended key usage Code Signing")
    usage = extension(text, "X509v3 Key Usage")
    if usage is not None and "Digital Signature" not in usage:
        raise InstallerError(f"the certificate {subject} is not for signing: its key usage is {usage}")


def extension(text, name):
    """The value of the certificate extension NAME in openssl's text, or None without it."""
    match = re.search(rf"^\s*{re.escape(name)}:(?: critical)?\s*\n\s*(.+)$", text, re.M)
    return match.group(1).strip() if match else None
