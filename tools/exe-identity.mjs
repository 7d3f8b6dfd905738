// Writes an application's identity into a copy of a Windows launcher: its version block, its
// icon and the identity of its application manifest. Called by tools/make-image, which checks
// and prepares every value; this script only edits the resources, with resedit and pe-library.
//
// Usage: node tools/exe-identity.mjs < REQUEST.json
// The request: {"input": FILE, "output": FILE,
//               "version": {"numbers": [a, b, c, d]},
//               "strings": {"FileDescription": ..., ...},
//               "icons": null or [{"width", "height", "colors", "planes", "bitCount", "data"}],
//               "identity": {"name": ..., "version": "a.b.c.d"}}
// Icon data is base64; a width or height of 256 is written as 0, as icon directories do.
// Exit codes: 0 written, 1 refused (the message on standard error says why).
import * as fs from 'node:fs';
import * as PELibrary from 'pe-library';
import * as ResEdit from 'resedit';

const RT_ICON = 3;
const RT_GROUP_ICON = 14;
const RT_VERSION = 16;
const RT_MANIFEST = 24;
const CREATEPROCESS_MANIFEST_RESOURCE_ID = 1;
// US English, Unicode: the language and code page of the launcher's own version block.
const LANGUAGE = 0x0409;
const CODE_PAGE = 1200;
// VS_FFI_FILEFLAGSMASK, VOS_NT_WINDOWS32, VFT_APP.
const FILE_FLAGS_MASK = 0x3f;
const FILE_OS = 0x40004;
const FILE_TYPE_APP = 1;

class Refusal extends Error {}

function main() {
    const request = JSON.parse(fs.readFileSync(0, 'utf8'));
    const input = fs.readFileSync(request.input);
    fs.writeFileSync(request.output, Buffer.from(withIdentity(input, request)));
}

function withIdentity(input, request) {
    const exe = PELibrary.NtExecutable.from(input, { ignoreCert: true });
    // The edit would drop the signature of a signed launcher without a word: refused instead.
    if (exe.newHeader.optionalHeaderDataDirectory.get(PELibrary.Format.ImageDirectoryEntry.Certificate).size > 0) {
        throw new Refusal('the launcher is signed, and a changed executable would no longer match its signature; ' +
                          'give the unsigned launcher and sign the image\'s executable afterwards');
    }
    const moved = detachSectionsAfterResources(exe);
    const resources = PELibrary.NtExecutableResource.from(exe);
    replaceVersion(resources.entries, request.version.numbers, request.strings);
    if (request.icons !== null) {
        replaceIcons(resources.entries, request.icons);
    }
    setManifestIdentity(resources.entries, request.identity);
    resources.outputResource(exe);
    reattachSections(exe, moved);
    return withSymbolTableMoved(input, exe);
}

// pe-library rewrites the resource section in place and moves only the relocations that
// follow it. Discardable data sections after the resources that no data directory points
// into (the x64 build's .gnu_debuglink, which debuggers find by its name) are taken out
// here and put back behind the new layout, unchanged; any other section there is refused,
// as the program may refer to its addresses.
function detachSectionsAfterResources(exe) {
    const sections = exe.getAllSections();
    const resource = exe.getSectionByEntry(PELibrary.Format.ImageDirectoryEntry.Resource);
    const relocation = exe.getSectionByEntry(PELibrary.Format.ImageDirectoryEntry.BaseRelocation);
    if (resource === null) {
        return [];
    }
    const directories = exe.newHeader.optionalHeaderDataDirectory;
    const moved = sections.filter(
        (s) => s.info.virtualAddress > resource.info.virtualAddress && s !== relocation);
    for (const section of moved) {
        const discardable = (section.info.characteristics & 0x02000000) !== 0;
        const executable = (section.info.characteristics & 0x20000020) !== 0;
        if (!discardable || executable || isUsedByDirectory(directories, section.info)) {
            throw new Refusal(`the launcher has a section after its resources that is used at run time ` +
                              `(${section.info.name}), which cannot be moved`);
        }
    }
    // getAllSections hands out the executable's own list: editing it detaches the sections.
    for (const section of moved) {
        sections.splice(sections.indexOf(section), 1);
    }
    return moved;
}

function isUsedByDirectory(directories, info) {
    for (let i = 0; i < 16; ++i) {
        const entry = directories.get(i);
        if (entry.size > 0 && entry.virtualAddress >= info.virtualAddress &&
            entry.virtualAddress < info.virtualAddress + Math.max(info.virtualSize, info.sizeOfRawData)) {
            return true;
        }
    }
    return false;
}

function reattachSections(exe, moved) {
    if (moved.length === 0) {
        return;
    }
    const sections = exe.getAllSections();
    const header = exe.newHeader;
    const sectionAlignment = exe.getSectionAlignment();
    const fileAlignment = exe.getFileAlignment();
    for (const section of moved) {
        const last = sections.reduce((a, b) => (a.info.virtualAddress > b.info.virtualAddress ? a : b));
        const rawEnd = sections.reduce(
            (end, s) => Math.max(end, s.info.pointerToRawData + s.info.sizeOfRawData), 0);
        section.info.virtualAddress = roundUp(
            last.info.virtualAddress + Math.max(last.info.virtualSize, 1), sectionAlignment);
        section.info.pointerToRawData = roundUp(rawEnd, fileAlignment);
        sections.push(section);
        header.optionalHeader.sizeOfImage = roundUp(
            section.info.virtualAddress + Math.max(section.info.virtualSize, 1), sectionAlignment);
    }
    header.fileHeader.numberOfSections = sections.length;
}

// The COFF string table (the long section names, such as ".gnu_debuglink") lies behind the
// sections; pe-library keeps it as the file's extra data, which moves with the sections.
function withSymbolTableMoved(input, exe) {
    const output = exe.generate();
    const view = new DataView(output);
    const fileHeader = exe.newHeader.fileHeader;
    const oldPointer = fileHeader.pointerToSymbolTable;
    if (oldPointer !== 0) {
        const extra = exe.getExtraData();
        const oldExtraStart = input.byteLength - (extra === null ? 0 : extra.byteLength);
        if (extra === null || oldPointer < oldExtraStart) {
            throw new Refusal('the launcher has a COFF symbol table inside its sections, which cannot be moved');
        }
        const newPointer = output.byteLength - extra.byteLength + (oldPointer - oldExtraStart);
        // IMAGE_FILE_HEADER.PointerToSymbolTable, 8 bytes after the "PE\0\0" signature.
        view.setUint32(exe.dosHeader.newHeaderAddress + 4 + 8, newPointer, true);
    }
    // A checksum the launcher does not set stays unset; a set one is made right for the new file.
    // (pe-library's own sum reads the last bytes of a file whose length is not a multiple of four
    // in the wrong order, so it is computed here.)
    if (exe.newHeader.optionalHeader.checkSum !== 0) {
        const at = exe.dosHeader.newHeaderAddress + 4 + 20 + 64;
        view.setUint32(at, peChecksum(new Uint8Array(output), at), true);
    }
    return output;
}

// The image checksum as the loader's CheckSumMappedFile computes it: the file's 16-bit words
// (a last odd byte as the low byte of one), without the checksum field, summed with the carry
// folded back in, plus the file's length.
function peChecksum(bytes, checksumAt) {
    let sum = 0;
    for (let i = 0; i < bytes.length; i += 2) {
        if (i >= checksumAt && i < checksumAt + 4) {
            continue;
        }
        sum += bytes[i] | (i + 1 < bytes.length ? bytes[i + 1] << 8 : 0);
        sum = (sum & 0xffff) + (sum >>> 16);
    }
    sum = (sum & 0xffff) + (sum >>> 16);
    return (sum + bytes.length) >>> 0;
}

function roundUp(value, alignment) {
    return Math.ceil(value / alignment) * alignment;
}

function replaceVersion(entries, numbers, strings) {
    removeEntries(entries, (e) => e.type === RT_VERSION);
    const [a, b, c, d] = numbers;
    const info = ResEdit.Resource.VersionInfo.create({
        lang: LANGUAGE,
        fixedInfo: {
            fileVersionMS: ((a << 16) | b) >>> 0,
            fileVersionLS: ((c << 16) | d) >>> 0,
            productVersionMS: ((a << 16) | b) >>> 0,
            productVersionLS: ((c << 16) | d) >>> 0,
            fileFlagsMask: FILE_FLAGS_MASK,
            fileFlags: 0,
            fileOS: FILE_OS,
            fileType: FILE_TYPE_APP,
            fileSubtype: 0,
        },
        strings: [{ lang: LANGUAGE, codepage: CODE_PAGE, values: strings }],
    });
    info.outputToResourceEntries(entries);
}

// The application's icon replaces every icon of the launcher, under the id of the launcher's
// first icon group (the one Explorer shows), so that no image of the launcher's icon is left.
function replaceIcons(entries, icons) {
    const groups = entries.filter((e) => e.type === RT_GROUP_ICON);
    const groupId = groups.length > 0 ? groups[0].id : 1;
    const groupLanguage = groups.length > 0 ? groups[0].lang : LANGUAGE;
    removeEntries(entries, (e) => e.type === RT_GROUP_ICON || e.type === RT_ICON);
    const directory = Buffer.alloc(6 + 14 * icons.length);
    directory.writeUInt16LE(0, 0);
    directory.writeUInt16LE(1, 2);
    directory.writeUInt16LE(icons.length, 4);
    icons.forEach((icon, index) => {
        const data = Buffer.from(icon.data, 'base64');
        const id = index + 1;
        entries.push({ type: RT_ICON, id, lang: groupLanguage, codepage: 0, bin: toArrayBuffer(data) });
        const at = 6 + 14 * index;
        directory.writeUInt8(icon.width % 256, at);
        directory.writeUInt8(icon.height % 256, at + 1);
        directory.writeUInt8(icon.colors, at + 2);
        directory.writeUInt8(0, at + 3);
        directory.writeUInt16LE(icon.planes, at + 4);
        directory.writeUInt16LE(icon.bitCount, at + 6);
        directory.writeUInt32LE(data.length, at + 8);
        directory.writeUInt16LE(id, at + 12);
    });
    entries.push({ type: RT_GROUP_ICON, id: groupId, lang: groupLanguage, codepage: 0,
                   bin: toArrayBuffer(directory) });
}

// The application manifest gets an assemblyIdentity of the application as its first element
// (where the manifest schema puts it), or has the one it has renamed; nothing else changes.
function setManifestIdentity(entries, identity) {
    const manifests = entries.filter(
        (e) => e.type === RT_MANIFEST && e.id === CREATEPROCESS_MANIFEST_RESOURCE_ID);
    if (manifests.length !== 1) {
        throw new Refusal(`the launcher has ${manifests.length} application manifests, expected one`);
    }
    const manifest = manifests[0];
    const text = Buffer.from(manifest.bin).toString('utf8');
    const element = `<assemblyIdentity type="win32" name="${identity.name}" version="${identity.version}"/>`;
    const start = /<assembly\b[^>]*>/.exec(text);
    if (start === null) {
        throw new Refusal('the launcher\'s application manifest has no <assembly> element');
    }
    const afterStart = start.index + start[0].length;
    const at = firstElementAt(text, afterStart);
    const existing = /^<assemblyIdentity\b[^>]*>/.exec(text.slice(at));
    if (existing !== null && !existing[0].endsWith('/>')) {
        throw new Refusal('the launcher\'s application manifest has an assemblyIdentity with content');
    }
    const edited = existing !== null
        ? text.slice(0, at) + element + text.slice(at + existing[0].length)
        : text.slice(0, afterStart) + '\n  ' + element + text.slice(afterStart);
    manifest.bin = toArrayBuffer(Buffer.from(edited, 'utf8'));
}

// Where the first element after FROM starts, past blanks and comments.
function firstElementAt(text, from) {
    let at = from;
    for (;;) {
        while (at < text.length && /\s/.test(text[at])) {
            ++at;
        }
        if (!text.startsWith('<!--', at)) {
            return at;
        }
        const end = text.indexOf('-->', at + 4);
        if (end < 0) {
            throw new Refusal('the launcher\'s application manifest has an unclosed comment');
        }
        at = end + 3;
    }
}

function removeEntries(entries, matches) {
    for (let i = entries.length - 1; i >= 0; --i) {
        if (matches(entries[i])) {
            entries.splice(i, 1);
        }
    }
}

function toArrayBuffer(buffer) {
    return buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength);
}

try {
    main();
} catch (error) {
    process.stderr.write(`${error instanceof Refusal ? '' : 'cannot edit the launcher: '}${error.message}\n`);
    process.exit(1);
}
