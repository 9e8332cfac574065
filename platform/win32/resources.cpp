// The executable's own resources (resources/quorvex.rc): the module as RT_RCDATA, the
// atlases as RT_BITMAP, the icon as an icon group. Bitmaps load as DIB sections, as the
// system hands them to a program, and are read back as 24-bit bottom-up rows padded to 4
// bytes, which is what the GL upload takes; the system converts any other depth.
#include "platform/resources.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

LPCSTR typeOf(int32_t kind) {
    switch (kind) {
        case RESOURCE_ICON:
            return reinterpret_cast<LPCSTR>(RT_GROUP_ICON);
        case RESOURCE_BITMAP:
            return reinterpret_cast<LPCSTR>(RT_BITMAP);
        case RESOURCE_DATA:
            return reinterpret_cast<LPCSTR>(RT_RCDATA);
        default:
            return nullptr;
    }
}

// Reads a bitmap back as 24-bit bottom-up rows; false when the system cannot.
bool readBack(HBITMAP handle, int32_t width, int32_t height, PlatformBitmap* bitmap) {
    const int32_t stride = (width * 3 + 3) & ~3;
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(stride) * height + 1, 1));
    if (!pixels) return false;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: the bottom row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows =
        dc ? GetDIBits(dc, handle, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS) : 0;
    if (dc) DeleteDC(dc);
    if (rows != height) {
        std::free(pixels);
        return false;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = stride;
    bitmap->pixels = pixels;
    return true;
}

// The largest picture side taken from outside data; keeps a bad header from asking for
// gigabytes.
constexpr int32_t maxSide = 16384;

}  // namespace

bool platformFindResource(int32_t id, int32_t kind, const uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    LPCSTR type = typeOf(kind);
    if (!type) return false;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;
    *data = static_cast<const uint8_t*>(bytes);
    *size = SizeofResource(module, found);
    return true;
}

bool platformLoadBitmap(int32_t id, PlatformBitmap* bitmap) {
    *bitmap = {};
    HANDLE image =
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!image) return false;
    HBITMAP handle = static_cast<HBITMAP>(image);
    BITMAP description;
    bool ok = GetObjectA(handle, sizeof description, &description) == sizeof description &&
              description.bmWidth > 0 && description.bmHeight > 0;
    if (ok) {
        if (description.bmBitsPixel == 24 && description.bmBits) {
            // A 24-bit DIB section already holds the rows as wanted: bottom-up, padded to 4.
            const int32_t stride = description.bmWidthBytes;
            const std::size_t bytes = static_cast<std::size_t>(stride) * description.bmHeight;
            auto* pixels = static_cast<uint8_t*>(std::malloc(bytes + 1));
            ok = pixels != nullptr;
            if (ok) {
                std::memcpy(pixels, description.bmBits, bytes);
                *bitmap = {description.bmWidth, description.bmHeight, stride, pixels};
            }
        } else {
            ok = readBack(handle, description.bmWidth, description.bmHeight, bitmap);
        }
    }
    DeleteObject(handle);
    return ok;
}

bool platformDecodeBitmap(const uint8_t* bytes, uint32_t size, PlatformBitmap* bitmap) {
    *bitmap = {};
    // File header (14 bytes), then at least the 40-byte information header.
    if (!bytes || size < 14 + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M') return false;
    uint32_t bitsOffset;
    std::memcpy(&bitsOffset, bytes + 10, 4);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes + 14, sizeof header);
    if (header.biSize < sizeof header || header.biSize > size - 14) return false;
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || header.biPlanes != 1)
        return false;
    const int32_t bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

    // The colour table (or the three masks of a bit-field file) follows the header; the
    // colour rows must lie inside the file.
    uint32_t tableBytes = 0;
    if (bits <= 8) {
        const uint32_t colours = header.biClrUsed ? header.biClrUsed : (1u << bits);
        if (colours > 256) return false;
        tableBytes = colours * 4;
    } else if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header) {
        tableBytes = 12;
    }
    const uint64_t infoEnd = 14ull + header.biSize + tableBytes;
    if (infoEnd > size || bitsOffset < infoEnd || bitsOffset >= size) return false;
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    uint64_t imageBytes = rowBytes * height;
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
        if (header.biBitCount != (header.biCompression == BI_RLE8 ? 8 : 4) || header.biSizeImage == 0)
            return false;
        imageBytes = header.biSizeImage;
    } else if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) {
        return false;
    }
    if (imageBytes > size - bitsOffset) return false;

    // The header and table are copied into an aligned block for the system to read.
    auto* info = static_cast<BITMAPINFO*>(std::calloc(static_cast<std::size_t>(infoEnd - 14), 1));
    if (!info) return false;
    std::memcpy(info, bytes + 14, static_cast<std::size_t>(infoEnd - 14));
    void* sectionBits = nullptr;
    BITMAPINFO target;
    std::memset(&target, 0, sizeof target);
    target.bmiHeader.biSize = sizeof target.bmiHeader;
    target.bmiHeader.biWidth = width;
    target.bmiHeader.biHeight = height;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 24;
    target.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = dc ? CreateDIBSection(dc, &target, DIB_RGB_COLORS, &sectionBits, nullptr, 0) : nullptr;
    bool ok = section && SetDIBits(dc, section, 0, static_cast<UINT>(height), bytes + bitsOffset, info,
                                   DIB_RGB_COLORS) == height;
    if (ok) ok = readBack(section, width, height, bitmap);
    if (section) DeleteObject(section);
    if (dc) DeleteDC(dc);
    std::free(info);
    return ok;
}

void platformFreeBitmap(PlatformBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    *bitmap = {};
}
