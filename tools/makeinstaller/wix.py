"""The WiX source of an image's MSI package: the identity, every file, shortcuts and associations.

Every identifier in the source is derived from what it stands for (a file's path, the
vendor and name), so that the same image gives the same source, and a component keeps
its GUID from one version to the next, as a major upgrade wants.
"""

import dataclasses
import hashlib
import re
import uuid
import xml.etree.ElementTree as ElementTree

from . import InstallerError

# The namespace of the upgrade codes and component GUIDs this tool derives.
NAMESPACE = uuid.UUID("5f0d6c3e-2a47-5b8e-9c61-7b1f3e0a4d92")
WIX_NAMESPACE = "http://schemas.microsoft.com/wix/2006/wi"
# The fields of a Windows Installer version and the largest number each holds.
MSI_VERSION_LIMITS = (255, 255, 65535)
SCOPES = ("per-machine", "per-user")
EXTENSION = re.compile(r"[A-Za-z0-9][A-Za-z0-9_-]{0,30}$")
LAUNCHER_ID = "Launcher"
ICON_ID = "ProductIcon.exe"


@dataclasses.dataclass
class Association:
    extension: str  # without its "."
    description: str


@dataclasses.dataclass
class Request:
    scope: str = "per-machine"
    desktop_shortcut: bool = False
    associations: list = dataclasses.field(default_factory=list)


def msi_version(text):
    """The version Windows Installer compares: the leading numbers of TEXT, at most three fields."""
    match = re.match(r"[0-9]+(\.[0-9]+)*", text)
    if match is None:
        raise InstallerError(f"the version {text!r} does not start with a number; an MSI package needs "
                             "one to three numbers (major.minor.build)")
    numbers = [int(n) for n in match.group(0).split(".")]
    if len(numbers) > 3 and any(numbers[3:]):
        raise InstallerError(f"the version {text!r} has a fourth number, which Windows Installer ignores when it "
                             f"compares versions ({'.'.join(map(str, numbers[:3]))}.x would all be one version): "
                             "give at most three numbers")
    numbers = numbers[:3]
    for number, limit, field in zip(numbers, MSI_VERSION_LIMITS, ("major", "minor", "build")):
        if number > limit:
            raise InstallerError(f"the version {text!r} has a {field} number above {limit}, which an MSI package "
                                 "cannot hold (it holds 255.255.65535 at most)")
    return ".".join(map(str, numbers))


def identifier(what, text):
    """TEXT as an identifier of letters and digits (for the file associations' ProgId)."""
    cleaned = "".join(c for c in text if c.isascii() and c.isalnum())
    if not cleaned:
        raise InstallerError(f"the {what} {text!r} cannot make an identifier for the file associations' ProgId "
                             "(Vendor.Name.extension): it holds no ASCII letter or digit")
    return cleaned


def upgrade_code(vendor, name):
    """The upgrade code that every version of the application shares: from its vendor and name."""
    return str(uuid.uuid5(NAMESPACE, f"upgrade\n{vendor}\n{name}")).upper()


def component_guid(code, scope, path):
    return str(uuid.uuid5(uuid.UUID(code), f"{scope}\n{path}")).upper()


def short_id(prefix, text):
    return prefix + hashlib.sha256(text.encode("utf-8")).hexdigest()[:24]


def preprocessor_literal(text):
    """TEXT as wixl's preprocessor gives it back: it drops a lone "$" and reads "$$" as one; "$(" it always
    takes for the start of a variable."""
    if "$(" in text:
        raise InstallerError(f"{text!r} holds '$(', which wixl always reads as a variable; it cannot be put "
                             "into the package")
    return text.replace("$", "$$")


def formatted_literal(text):
    """TEXT in a field that Windows Installer formats (a registry key or value): "[" and "]" escaped."""
    return "".join({"[": "[\\[]", "]": "[\\]]"}.get(c, c) for c in text)


def check_windows_text(what, text):
    if any(ord(c) < 32 for c in text):
        raise InstallerError(f"the {what} {text!r} holds a control character, which an MSI package cannot show")


def parse_association(text):
    extension, _, description = text.partition(":")
    extension = extension.lstrip(".")
    if not EXTENSION.match(extension):
        raise InstallerError(f"the file association {text!r} does not start with an extension of letters, digits, "
                             "'-' and '_' (for example hello or hello:Hello document)")
    return Association(extension, description)


def registry_key(image):
    if "\\" in image.vendor:
        raise InstallerError(f"the vendor {image.vendor!r} holds a backslash, which cannot name a registry key")
    key = "Software\\" + (image.vendor + "\\" if image.vendor else "") + image.name
    # Debian's wixl (msitools 0.101) crashes on a registry key with a character beyond Windows-1252.
    for what, text in (("name", image.name), ("vendor", image.vendor)):
        beyond = [c for c in dict.fromkeys(text) if not is_windows_1252(c)]
        if beyond:
            raise InstallerError(f"the {what} {text!r} names the registry key {key}, and wixl cannot write "
                                 + ", ".join(repr(c) for c in beyond) + " there (it writes only characters of "
                                 f"Windows-1252 into a key); give the image a --{what} without them "
                                 "(--product-name, which names the shortcuts and the entry in Apps & features, "
                                 "may hold any)")
    return formatted_literal(key)


def is_windows_1252(character):
    try:
        character.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def source(image, request):
    """The WiX source of IMAGE's package as text."""
    if not image.windows:
        raise InstallerError(f"the image is for {image.target}; an MSI package is made from a windows-x64 or "
                             "windows-arm64 image")
    bad = sorted(set(c for c in image.product_name if c in '<>:"/\\|?*'))
    if bad:
        raise InstallerError(f"the product name {image.product_name!r} names the shortcuts, and holds characters "
                             "that Windows file names cannot hold: " + " ".join(repr(c) for c in bad))
    for what, text in (("name", image.name), ("product name", image.product_name), ("vendor", image.vendor),
                       ("description", image.description), ("copyright", image.copyright)):
        check_windows_text(what, text)
    version = msi_version(image.version)
    if request.associations:
        # The associations' ProgIds are Vendor.Name.extension, in letters and digits.
        name_id = identifier("name", image.name)
        vendor_id = identifier("vendor", image.vendor) if image.vendor else None
    code = upgrade_code(image.vendor, image.name)
    extensions = [a.extension.lower() for a in request.associations]
    if len(set(extensions)) != len(extensions):
        raise InstallerError("a file extension is associated twice")

    ElementTree.register_namespace("", WIX_NAMESPACE)
    q = lambda tag: f"{{{WIX_NAMESPACE}}}{tag}"

    def add(parent, tag, **attributes):
        values = {k: preprocessor_literal(str(v)) for k, v in attributes.items()}
        return ElementTree.SubElement(parent, q(tag), values)

    root = ElementTree.Element(q("Wix"))
    manufacturer = image.vendor or image.product_name
    product = add(root, "Product", Id="*", Name=image.product_name, Version=version, Manufacturer=manufacturer,
                  UpgradeCode=code, Language="1033", Codepage="65001")
    package = add(product, "Package", InstallerVersion="500", Compressed="yes", Languages="1033",
                  SummaryCodepage="65001", Description=image.description, Manufacturer=manufacturer,
                  InstallScope="perMachine" if request.scope == "per-machine" else "perUser")
    if image.copyright:
        package.set("Comments", image.copyright)
    add(product, "MajorUpgrade", DowngradeErrorMessage="A newer version of [ProductName] is already installed.")
    add(product, "Media", Id="1", Cabinet="application.cab", EmbedCab="yes")
    add(product, "Icon", Id=ICON_ID, SourceFile=image.launcher)
    add(product, "Property", Id="ARPPRODUCTICON", Value=ICON_ID)
    add(product, "Property", Id="ARPCOMMENTS", Value=image.description)
    add(product, "Property", Id="ARPNOMODIFY", Value="1")

    target = add(product, "Directory", Id="TARGETDIR", Name="SourceDir")
    if request.scope == "per-machine":
        parent = add(target, "Directory", Id="ProgramFiles64Folder")
    else:
        parent = add(add(target, "Directory", Id="LocalAppDataFolder"), "Directory", Id="UserPrograms",
                     Name="Programs")
        # The user's programs folder goes with the last program in it (Windows Installer removes only an
        # empty folder).
        programs = add(parent, "Component", Id="UserProgramsFolder",
                       Guid=component_guid(code, request.scope, "user programs folder"), Win64="yes")
    install = add(parent, "Directory", Id="INSTALLDIR", Name=image.name)
    add(target, "Directory", Id="ProgramMenuFolder")
    if request.desktop_shortcut:
        add(target, "Directory", Id="DesktopFolder")

    directories = {"": install}
    for relative in image.directories():
        parent_path, _, leaf = relative.rpartition("/")
        directories[relative] = add(directories[parent_path], "Directory", Id=short_id("D", relative), Name=leaf)

    feature = add(product, "Feature", Id="Application", Title=image.product_name, Level="1")
    components = []
    for relative in image.files():
        directory, _, leaf = relative.rpartition("/")
        component_id = short_id("C", relative)
        component = add(directories[directory], "Component", Id=component_id,
                        Guid=component_guid(code, request.scope, relative), Win64="yes")
        file_id = LAUNCHER_ID if relative == image.launcher else short_id("F", relative)
        add(component, "File", Id=file_id, Name=leaf, Source=relative, KeyPath="yes")
        components.append(component_id)

    # What the installation adds around the files, in one component whose key path is a registry value.
    key = registry_key(image)
    # wixl writes HKMU as an unknown root (4, where Windows Installer's is -1): name the root itself.
    hive = "HKLM" if request.scope == "per-machine" else "HKCU"
    registration = add(install, "Component", Id="Registration",
                       Guid=component_guid(code, request.scope, "registration"), Win64="yes")
    add(registration, "RegistryValue", Root=hive, Key=key, Name="InstallDir", Type="string",
        Value="[INSTALLDIR]", KeyPath="yes")
    add(registration, "RegistryValue", Root=hive, Key=key, Name="Version", Type="string",
        Value=formatted_literal(image.version))
    shortcut = dict(Name=image.product_name, Target=f"[#{LAUNCHER_ID}]", WorkingDirectory="INSTALLDIR",
                    Description=image.description)
    add(registration, "Shortcut", Id="StartMenuShortcut", Directory="ProgramMenuFolder", **shortcut)
    if request.desktop_shortcut:
        add(registration, "Shortcut", Id="DesktopShortcut", Directory="DesktopFolder", **shortcut)
    for association in request.associations:
        prog_id = ".".join(filter(None, (vendor_id, name_id, association.extension.lower())))
        classes = "Software\\Classes\\"
        description = association.description or f"{image.product_name} file"
        values = [(classes + "." + association.extension, prog_id),
                  (classes + prog_id, formatted_literal(description)),
                  (classes + prog_id + "\\DefaultIcon", f'"[#{LAUNCHER_ID}]",0'),
                  (classes + prog_id + "\\shell\\open\\command", f'"[#{LAUNCHER_ID}]" "%1"')]
        for value_key, value in values:
            add(registration, "RegistryValue", Root=hive, Key=value_key, Type="string", Value=value)
    add(registration, "RemoveFolder", Id="RemoveInstallDir", On="uninstall")
    components.append("Registration")
    if request.scope == "per-user":
        add(programs, "RegistryValue", Root=hive, Key=key, Name="ProgramsFolder", Type="string",
            Value="[UserPrograms]", KeyPath="yes")
        add(programs, "RemoveFolder", Id="RemoveUserPrograms", On="uninstall")
        components.append("UserProgramsFolder")
    for component_id in components:
        add(feature, "ComponentRef", Id=component_id)

    ElementTree.indent(root)
    return '<?xml version="1.0" encoding="utf-8"?>\n' + ElementTree.tostring(root, encoding="unicode") + "\n"
