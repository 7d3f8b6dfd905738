// WinReadExeIdentity.cpp - prints what Windows itself reads of an executable's identity, for
// the image assembler's tests (only Win32 specific code): the version block through
// GetFileVersionInfoW/VerQueryValueW, the first icon group's images as FindResourceW finds
// them, and that icon loaded by LoadImageW at several sizes with the colour of its middle pixel.
//
// usage: read_exe_identity EXE
// Prints UTF-8 lines KEY=VALUE; exit code 0 when everything could be read, 1 otherwise.
#include "WinHeaders.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "WinToolText.h"

namespace {

const wchar_t* const versionStrings[] = {L"FileDescription", L"ProductName",     L"CompanyName",
                                         L"LegalCopyright",  L"FileVersion",     L"ProductVersion",
                                         L"InternalName",    L"OriginalFilename"};
const int loadedSizes[] = {16, 32, 48, 256};

void print(const std::string& key, const std::string& value) {
    std::printf("%s=%s\n", key.c_str(), value.c_str());
}

// Reports on standard output, among the values, and returns false so that a caller can report and
// give up in one statement. GetLastError is read here, so no other system call should come between
// the failure and this one.
bool fail(const char* what) {
    std::printf("error=%s failed with error %lu\n", what,
                static_cast<unsigned long>(GetLastError()));
    return false;
}

std::string dotted(DWORD high, DWORD low) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(HIWORD(high)),
                  static_cast<unsigned>(LOWORD(high)), static_cast<unsigned>(HIWORD(low)),
                  static_cast<unsigned>(LOWORD(low)));
    return text;
}

// The queries return pointers into the block, not copies, so the block has to outlive every use of
// the value. The fixed numbers and the translation are required; the named strings are optional.
bool printVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return fail("GetFileVersionInfoSizeW");
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return fail("GetFileVersionInfoW");
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return fail("VerQueryValueW(\\)");
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    print("fixed.file", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    print("fixed.product", dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    // The value is an array of language and code page pairs, two WORDs each. Only the first pair
    // is used, hence the minimum of 4 bytes.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 4) {
        return fail("VerQueryValueW(Translation)");
    }
    const auto* translation = static_cast<const WORD*>(value);
    // Holds eight hex digits and the terminator: language 0x0409 with code page 0x04B0 gives
    // "040904B0", the name of the string table queried below.
    wchar_t table[16];
    // Upper-case hex digits, as most programs ask; the block's own key may be written in either
    // case.
    swprintf(table, 16, L"%04X%04X", translation[0], translation[1]);
    print("translation", test::utf8(table));
    for (const wchar_t* key : versionStrings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + key;
        // A string the block lacks prints no line and does not count as a failure.
        if (VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0) {
            print(std::string("string.") + test::utf8(key),
                  test::utf8(static_cast<const wchar_t*>(value)));
        }
    }
    return true;
}

// Returning FALSE ends the enumeration after one name. The name is copied into the caller's
// string, whose address arrives in the last parameter. A numeric id has no text to copy, so id 1
// is stored as "#1", which printIcons turns back into a number.
BOOL CALLBACK takeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* first = reinterpret_cast<std::wstring*>(found);
    *first =
        IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
    return FALSE;
}

// FNV-1a, 64 bits: the test computes the same over the image it gave.
std::uint64_t fnv1a(const unsigned char* data, DWORD size) {
    // The order matters: xor first, then multiply, with the product wrapping modulo 2^64. No bytes
    // at all give the starting value.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (DWORD i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 0x100000001b3ULL;
    }
    return hash;
}

// The pointer leads into the loaded module: it is not freed by the caller and is valid only until
// FreeLibrary. A resource that is not found gives null and a size of 0.
const unsigned char* resourceData(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD* size) {
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    *size = found ? SizeofResource(module, found) : 0;
    return loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
}

#pragma pack(push, 2)
// One entry of the icon group as stored in the resource, 14 bytes long. With default packing the
// DWORD would round the struct up to 16, and the memcpy of sizeof entry would read past the last
// entry.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD size;
    WORD id;
};
#pragma pack(pop)

bool printIconImages(HMODULE module, LPCWSTR group) {
    DWORD size = 0;
    const unsigned char* directory = resourceData(module, group, MAKEINTRESOURCEW(14), &size);
    if (!directory || size < 6) {
        return fail("FindResourceW(RT_GROUP_ICON)");
    }
    // The entries follow a header of 6 bytes, whose last WORD is their number.
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    print("icon.count", std::to_string(count));
    // The count comes from the file, so an entry is read only if it lies wholly within the
    // resource. With a count of 3 but 34 bytes, entries 0 and 1 end at 20 and 34 and are printed;
    // entry 2 would end at 48 and stops the loop, while icon.count still says 3.
    for (WORD i = 0; i < count && 6 + 14u * (i + 1) <= size; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, directory + 6 + 14 * i, sizeof entry);
        DWORD imageSize = 0;
        const unsigned char* image =
            resourceData(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3), &imageSize);
        if (!image) {
            return fail("FindResourceW(RT_ICON)");
        }
        char line[128];
        // A byte cannot hold 256, so the directory stores that width or height as 0.
        std::snprintf(line, sizeof line, "%d %d %u %lu %016llx", entry.width ? entry.width : 256,
                      entry.height ? entry.height : 256, static_cast<unsigned>(entry.bitCount),
                      static_cast<unsigned long>(imageSize),
                      static_cast<unsigned long long>(fnv1a(image, imageSize)));
        print("icon." + std::to_string(i), line);
    }
    return true;
}

// The icon as Windows draws it at SIZE pixels: its size and the colour in its middle, BGRA.
bool printLoadedIcon(HMODULE module, LPCWSTR group, int size) {
    HICON icon = static_cast<HICON>(LoadImageW(module, group, IMAGE_ICON, size, size, 0));
    if (!icon) {
        return fail("LoadImageW");
    }
    ICONINFO info = {};
    // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted below, apart
    // from the icon itself.
    const bool got = GetIconInfo(icon, &info);
    BITMAP bitmap = {};
    std::vector<std::uint32_t> pixels;
    if (got && info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = bitmap.bmWidth;
        // A negative height asks for rows from the top down, so that row times width plus column
        // finds a pixel. At 32 bits a pixel the rows need no padding.
        format.bmiHeader.biHeight = -bitmap.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
        HDC screen = GetDC(nullptr);
        if (!GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format,
                       DIB_RGB_COLORS)) {
            // Empty pixels stand for a failure at any step, including an icon without a colour
            // bitmap; it is reported only after everything has been released.
            pixels.clear();
        }
        ReleaseDC(nullptr, screen);
    }
    if (info.hbmColor) {
        DeleteObject(info.hbmColor);
    }
    if (info.hbmMask) {
        DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    if (pixels.empty()) {
        return fail("GetIconInfo/GetDIBits");
    }
    char line[64];
    // The BGRA bytes read as one little-endian number print alpha first, so opaque red is
    // ffff0000. For a 48 by 48 bitmap the middle is index 24 * 48 + 24 = 1176.
    std::snprintf(line, sizeof line, "%ld %ld %08lx", static_cast<long>(bitmap.bmWidth),
                  static_cast<long>(bitmap.bmHeight),
                  static_cast<unsigned long>(
                      pixels[static_cast<size_t>(bitmap.bmHeight / 2) * bitmap.bmWidth +
                             bitmap.bmWidth / 2]));
    print("loaded." + std::to_string(size), line);
    return true;
}

bool printIcons(const std::wstring& path) {
    print("extract.count", std::to_string(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0)));
    // Mapped as data, the executable's resources can be read without running its code.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        return fail("LoadLibraryExW");
    }
    std::wstring first;
    // The result is not checked, because a callback that stops early makes it FALSE even on
    // success. An empty name shows that no group was found.
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14), takeFirstName,
                       reinterpret_cast<LONG_PTR>(&first));
    bool ok = !first.empty() || fail("EnumResourceNamesW(RT_GROUP_ICON)");
    if (ok) {
        print("icon.group", test::utf8(first));
        // For a named group this points into the string above, which must therefore live through
        // the calls below.
        LPCWSTR group =
            first[0] == L'#' ? MAKEINTRESOURCEW(std::stoi(first.substr(1))) : first.c_str();
        ok = printIconImages(module, group);
        for (int size : loadedSizes) {
            // After the first failure the remaining sizes are skipped, but control still reaches
            // FreeLibrary.
            ok = ok && printLoadedIcon(module, group, size);
        }
    }
    FreeLibrary(module);
    return ok;
}

} // namespace

int main() {
    const std::wstring path = test::onlyArgument();
    if (path.empty()) {
        std::fprintf(stderr, "usage: read_exe_identity EXE\n");
        return 1;
    }
    // Both parts run before the results are combined, so a failed version block does not keep the
    // icon lines from being printed.
    const bool versionRead = printVersion(path);
    const bool iconsRead = printIcons(path);
    return versionRead && iconsRead ? 0 : 1;
}
