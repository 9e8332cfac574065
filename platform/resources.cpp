// Placeholder so the tree links; replaced by the real unit.
#include "platform/resources.h"
// The first entry matching both id and kind wins. A miss returns false with null data and size 0.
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
// Decodes nothing: every call empties the bitmap and returns false, so there are never pixels to
// free.
bool platformLoadBitmap(int32_t, PlatformBitmap* bitmap) { *bitmap = {}; return false; }
void platformFreeBitmap(PlatformBitmap*) {}
