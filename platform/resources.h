// Resources embedded into the executable at build time, found by numeric identifier.
//
// The table itself is generated from resources/ (see resources/CMakeLists.txt). The bytes are
// read-only and live for the whole run. Main thread.
#pragma once
#include <cstdint>

enum PlatformResourceKind : int32_t {
    RESOURCE_ICON = 1,    // a BMP file used as the window icon
    RESOURCE_BITMAP = 2,  // a 24-bit BMP file
    RESOURCE_DATA = 10,   // raw bytes (the module)
};

struct EmbeddedResource {
    int32_t id;
    int32_t kind;
    const uint8_t* data;
    uint32_t size;
};

// The generated table (resources library).
extern const EmbeddedResource embeddedResources[];
extern const int32_t embeddedResourceCount;

// Bytes and size of the resource `id` of `kind`; false (and null, 0) when there is none.
bool platformFindResource(int32_t id, int32_t kind, const uint8_t** data, uint32_t* size);

// A bitmap as the GL upload wants it: bottom-up rows of blue, green, red bytes, each row
// padded to a multiple of 4 bytes (`stride`).
struct PlatformBitmap {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* pixels;  // owned by the bitmap; release with platformFreeBitmap
};

// Decodes the bitmap resource `id` of kind RESOURCE_BITMAP; false when it is missing or not
// a readable BMP. Any BMP that SDL reads is converted: palette, 16-, 24- and 32-bit files.
bool platformLoadBitmap(int32_t id, PlatformBitmap* bitmap);
// Decodes the BMP file in `bytes`; false (and an empty bitmap) when it is not a readable BMP.
bool platformDecodeBitmap(const uint8_t* bytes, uint32_t size, PlatformBitmap* bitmap);
void platformFreeBitmap(PlatformBitmap* bitmap);
