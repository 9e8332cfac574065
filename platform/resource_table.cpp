// The embedded resources: a linear search of the generated table (a handful of entries), and
// a bitmap of the table decoded by the backend's platformDecodeBitmap.
#include "platform/resources.h"

#include <cstdlib>

bool platformFindResource(int32_t id, int32_t kind, const uint8_t** data, uint32_t* size) {
    for (int32_t i = 0; i < embeddedResourceCount; ++i)
        if (embeddedResources[i].id == id && embeddedResources[i].kind == kind) {
            *data = embeddedResources[i].data;
            *size = embeddedResources[i].size;
            return true;
        }
    *data = nullptr;
    *size = 0;
    return false;
}

bool platformLoadBitmap(int32_t id, PlatformBitmap* bitmap) {
    const uint8_t* data;
    uint32_t size;
    if (!platformFindResource(id, RESOURCE_BITMAP, &data, &size)) {
        *bitmap = {};
        return false;
    }
    return platformDecodeBitmap(data, size, bitmap);
}

void platformFreeBitmap(PlatformBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    *bitmap = {};
}
