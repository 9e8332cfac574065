// The embedded resources' bitmaps, decoded through SDL into the layout a Windows DIB section
// has (bottom-up rows of blue, green, red bytes, each row padded to 4 bytes), which is what
// the GL upload takes.
#include "platform/resources.h"

#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_private.h"

namespace {

SDL_Surface* decodeBmp(const uint8_t* bytes, uint32_t size) {
    if (!bytes || size == 0 || size > INT32_MAX) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!stream) return nullptr;
    SDL_Surface* decoded = SDL_LoadBMP_RW(stream, 1);
    if (!decoded) return nullptr;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(decoded);
    return converted;
}

}  // namespace

SDL_Surface* platformDecodeBmpResource(int32_t id, int32_t kind) {
    const uint8_t* data;
    uint32_t size;
    if (!platformFindResource(id, kind, &data, &size)) return nullptr;
    return decodeBmp(data, size);
}

bool platformDecodeBitmap(const uint8_t* bytes, uint32_t size, PlatformBitmap* bitmap) {
    *bitmap = {};
    SDL_Surface* surface = decodeBmp(bytes, size);
    if (!surface) return false;
    const int32_t width = surface->w;
    const int32_t height = surface->h;
    const int32_t rowBytes = width * 3;
    const int32_t stride = (rowBytes + 3) & ~3;
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(stride) * height + 1, 1));
    if (!pixels) {
        SDL_FreeSurface(surface);
        return false;
    }
    SDL_LockSurface(surface);
    for (int32_t row = 0; row < height; ++row) {
        // The bottom picture row comes first, as a BMP stores it.
        const uint8_t* source = static_cast<const uint8_t*>(surface->pixels) +
                                static_cast<std::size_t>(height - 1 - row) * surface->pitch;
        std::memcpy(pixels + static_cast<std::size_t>(row) * stride, source, rowBytes);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = stride;
    bitmap->pixels = pixels;
    return true;
}
