"""What the installer tests share: images made with make-image, MSI tables read back, a test CA."""

import os
import pathlib
import shutil
import struct
import subprocess
import sys
import zipfile

from imagetest import MAKE_IMAGE, REPO, compile_plain_hello as compile_hello  # noqa: F401

MAKE_INSTALLER = REPO / "tools" / "make-installer"
STAMP_KEYS = ("tool", "name", "target", "launcher", "version", "product-name", "vendor", "description",
              "copyright", "icon")


def run_installer(*args, env=None):
    return subprocess.run([sys.executable, str(MAKE_INSTALLER), *map(str, args)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, env=env)


def write_jar(path, main_class="hello.Main"):
    """A JAR whose manifest starts MAIN_CLASS, which it holds (any bytes stand for the class)."""
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("META-INF/MANIFEST.MF", f"Manifest-Version: 1.0\r\nMain-Class: {main_class}\r\n\r\n")
        archive.writestr(main_class.replace(".", "/") + ".class", b"\xca\xfe\xba\xbe" + bytes(20))
    return path


def read_stamp(root):
    return dict(line.split("=", 1) for line in (root / ".tarvik-image").read_text(encoding="utf-8").splitlines())


def write_stamp(root, **fields):
    """Writes the stamp of ROOT from FIELDS (product_name for product-name, ...)."""
    lines = [f"{key}={fields.get(key.replace('-', '_'), '')}" for key in STAMP_KEYS]
    (root / ".tarvik-image").write_text("\n".join(lines) + "\n", encoding="utf-8")


def copy_image(image, root, **changes):
    """A copy of IMAGE at ROOT whose stamp has CHANGES."""
    shutil.copytree(image, root, symlinks=True)
    fields = {key.replace("-", "_"): value for key, value in read_stamp(image).items()}
    write_stamp(root, **dict(fields, **changes))
    return root


def first_section_offset(data):
    """The file offset of the first section's raw data in the PE file DATA."""
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    optional_size = struct.unpack_from("<H", data, offset + 20)[0]
    return struct.unpack_from("<I", data, offset + 24 + optional_size + 20)[0]


def make_image(output, name, target, launcher, jar, runtime=None, version="1.0", product_name=None, vendor=None,
               description=None, copyright=None, icon=None, extra=()):
    """An image that make-image made, with the identity given (make-image writes it into the stamp)."""
    args = [sys.executable, str(MAKE_IMAGE), "--name", name, "--target", target, "--launcher", launcher,
            "--jar", jar, "--main-jar", pathlib.Path(jar).name, "--output", output, "--app-version", version, *extra]
    if runtime is not None:
        args += ["--runtime", runtime]
    for option, value in (("--product-name", product_name), ("--vendor", vendor), ("--description", description),
                          ("--copyright", copyright), ("--icon", icon)):
        if value is not None:
            args += [option, value]
    result = subprocess.run(list(map(str, args)), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise AssertionError(f"make-image failed: {result.stderr}")
    root = pathlib.Path(output)
    if read_stamp(root).get("tool") != "make-image":
        raise AssertionError(f"make-image wrote no stamp into {root}")
    return root


def runtime_of(standin, directory):
    """The build's stand-in runtime laid out as a runtime is, with a bin\\server\\jvm.dll (make-image
    requires one; the stand-in's jli.dll never loads it)."""
    runtime = pathlib.Path(directory)
    shutil.copytree(standin, runtime)
    (runtime / "bin" / "server").mkdir(exist_ok=True)
    shutil.copyfile(standin / "bin" / "jli.dll", runtime / "bin" / "server" / "jvm.dll")
    return runtime


def msi_table(package, table):
    """The rows of TABLE of the MSI PACKAGE as dictionaries (msiinfo export)."""
    text = subprocess.run(["msiinfo", "export", str(package), table], stdout=subprocess.PIPE, check=True,
                          text=True).stdout
    lines = text.split("\r\n") if "\r\n" in text else text.split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def msi_properties(package):
    return {row["Property"]: row["Value"] for row in msi_table(package, "Property")}


def msi_summary(package):
    text = subprocess.run(["msiinfo", "suminfo", str(package)], stdout=subprocess.PIPE, check=True, text=True).stdout
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


class TestCertificates:
    """A test CA and PKCS#12 files signed by it: for code signing, expired, not yet valid, for TLS servers."""

    PASSWORD = "pass word $with 'quotes' and \"more\""

    def __init__(self, directory):
        self.dir = pathlib.Path(directory)
        self.dir.mkdir(parents=True)
        (self.dir / "new").mkdir()
        (self.dir / "index.txt").write_text("")
        (self.dir / "serial").write_text("1000\n")
        (self.dir / "ca.cnf").write_text(
            "[ca]\ndefault_ca = test\n[test]\n"
            f"database = {self.dir}/index.txt\nnew_certs_dir = {self.dir}/new\nserial = {self.dir}/serial\n"
            "default_md = sha256\npolicy = anything\nunique_subject = no\n[anything]\ncommonName = supplied\n")
        self.password_file = self.dir / "password"
        self.password_file.write_text(self.PASSWORD + "\n")
        self.ca = self.dir / "ca.pem"
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.dir / "ca.key", "-out", self.ca,
                     "-days", "30", "-subj", "/CN=Tarvik Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        code = "keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"
        self.code_signing = self.issue("code", "Example Ltd", code, "20260101000000Z", "20360101000000Z")
        self.expired = self.issue("expired", "Old Example", code, "20200101000000Z", "20210101000000Z")
        self.future = self.issue("future", "Future Example", code, "20400101000000Z", "20410101000000Z")
        # The same key and certificate as older Windows and OpenSSL versions export them (RC2, 3DES).
        self.legacy = self.dir / "legacy.p12"
        self.openssl("pkcs12", "-export", "-legacy", "-in", self.dir / "code.pem", "-inkey", self.dir / "code.key",
                     "-out", self.legacy, "-passout", f"file:{self.password_file}")
        self.server = self.issue("server", "www.example.com", "keyUsage=critical,digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n", "20260101000000Z", "20360101000000Z")

    def openssl(self, *args):
        result = subprocess.run(["openssl", *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise AssertionError(f"openssl {args[0]} failed: {result.stderr}")

    def issue(self, name, subject, extensions, start, end):
        key, request, certificate = (self.dir / f"{name}.{e}" for e in ("key", "csr", "pem"))
        (self.dir / f"{name}.ext").write_text("basicConstraints=CA:FALSE\n" + extensions)
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", f"/CN={subject}")
        self.openssl("ca", "-batch", "-notext", "-config", self.dir / "ca.cnf", "-cert", self.ca, "-keyfile",
                     self.dir / "ca.key", "-in", request, "-out", certificate, "-startdate", start, "-enddate", end,
                     "-extfile", self.dir / f"{name}.ext")
        pkcs12 = self.dir / f"{name}.p12"
        self.openssl("pkcs12", "-export", "-in", certificate, "-inkey", key, "-out", pkcs12, "-passout",
                     f"file:{self.password_file}")
        return pkcs12


def verify(path, ca):
    """osslsigncode's verification of PATH's signature against the CA: (passed, output)."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(path)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode == 0, result.stdout


def extract_msi(package, directory):
    """The files of PACKAGE (msiextract), as {relative path: bytes} below its install folder's parent."""
    directory.mkdir(parents=True, exist_ok=True)
    # Kept in the test's folder whatever msitools writes beside its output.
    subprocess.run(["msiextract", "-C", str(directory / "files"), str(package)], stdout=subprocess.PIPE,
                   check=True, cwd=directory)
    files = directory / "files"
    return {p.relative_to(files).as_posix(): p.read_bytes() for p in files.rglob("*") if p.is_file()}


def recording_tools(directory, log, programs=("openssl", "osslsigncode")):
    """A PATH whose PROGRAMS write their arguments into LOG, one line each, and then run the real ones."""
    directory.mkdir(parents=True, exist_ok=True)
    for program in programs:
        real = shutil.which(program)
        wrapper = directory / program
        wrapper.write_text(f'#!/bin/sh\nprintf "%s\\n" "{program} $*" >> "{log}"\nexec "{real}" "$@"\n')
        wrapper.chmod(0o755)
    return f"{directory}{os.pathsep}{os.environ['PATH']}"
