"""Reading executables and libraries: the PE and ELF headers that tell a file's processor and kind."""




# Subsystem field of the PE optional header: a console program.
PE_SUBSYSTEM_CONSOLE = 3


def pe_subsystem(content):
    """The Subsystem field of a PE file's optional header, or None when the file has none."""
    if not content.startswith(b"MZ") or len(content) < 0x40:
        return None
    offset = int.from_bytes(content[0x3C:0x40], "little")
    field = offset + 4 + 20 + 68
    if content[offset:offset + 4] != b"PE\0\0" or len(content) < field + 2:
        return None
    return int.from_bytes(content[field:field + 2], "little")


def pe_machine(head):
    if not head.startswith(b"MZ") or len(head) < 0x40:
        return None
    offset = int.from_bytes(head[0x3C:0x40], "little")
    if head[offset:offset + 4] != b"PE\0\0" or len(head) < offset + 6:
        return None
    return int.from_bytes(head[offset + 4:offset + 6], "little")


PE_MACHINE_NAMES = {0x8664: "x64", 0xAA64: "ARM64", 0x14C: "x86", 0x1C4: "32-bit ARM"}


ELF_MACHINE_NAMES = {3: "x86", 8: "MIPS", 20: "PowerPC", 21: "PowerPC 64", 22: "S/390", 40: "32-bit ARM",
                     62: "x86-64", 183: "AArch64", 243: "RISC-V", 258: "LoongArch"}


# Enough of a file for the PE header, whose offset the DOS header gives.
EXECUTABLE_HEAD_SIZE = 65536


def read_head(path, size=EXECUTABLE_HEAD_SIZE):
    with open(path, "rb") as file:
        return file.read(size)


def elf_kind(path):
    """(class, byte order, machine) of an ELF file, or None when it is not one."""
    head = read_head(path, 20)
    if len(head) < 20 or not head.startswith(b"\x7fELF") or head[4] not in (1, 2) or head[5] not in (1, 2):
        return None
    return head[4], head[5], int.from_bytes(head[18:20], "little" if head[5] == 1 else "big")


def elf_kind_text(kind):
    elf_class, byte_order, machine = kind
    name = ELF_MACHINE_NAMES.get(machine, f"ELF machine {machine}")
    return f"{name} ({32 * elf_class}-bit{', big-endian' if byte_order == 2 else ''})"


def pe_machine_text(machine):
    return f"{PE_MACHINE_NAMES.get(machine, 'another processor')} (PE machine 0x{machine:04X})"
