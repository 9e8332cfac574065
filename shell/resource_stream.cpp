// The resource streams.
//
// The streams do their arithmetic in 64 bits so that no offset or count, however large,
// can carry the position outside 0..size. A negative byte count reads nothing; a seek that
// would land before the start lands on it (the callbacks have no way to report a refusal,
// and a stream that stays inside its data is what every caller can live with).
#include "shell/resource_stream.h"

#include <cstring>

#include "platform/resources.h"
#include "show/helpers.h"

void* resourceOpen(const void* name) {
    ResourceStream* stream = static_cast<ResourceStream*>(allocZeroed(sizeof(ResourceStream)));
    if (!stream) return nullptr;
    // A name is an integer identifier carried in the low 16 bits of a pointer; anything above
    // them would be a resource name string, and no resource here has one.
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if ((value >> 16) == 0 &&
        platformFindResource(static_cast<int32_t>(value), RESOURCE_DATA, &data, &size) && size <= INT32_MAX) {
        stream->data = data;
        stream->size = static_cast<int32_t>(size);
    }
    return stream;
}

void resourceClose(void* stream) {
    freeBlock(stream);
}

int32_t resourceRead(void* destination, int32_t count, void* stream) {
    ResourceStream* s = static_cast<ResourceStream*>(stream);
    if (!s || !destination || count <= 0) return 0;
    if (static_cast<int64_t>(s->position) + count >= s->size) count = s->size - s->position;
    if (count > 0) std::memcpy(destination, s->data + s->position, static_cast<size_t>(count));
    s->position += count;
    return count;
}

void resourceSeek(void* stream, int32_t offset, uint8_t origin) {
    ResourceStream* s = static_cast<ResourceStream*>(stream);
    if (!s) return;
    int64_t position = s->position;
    if (origin == 0)
        position = offset;
    else if (origin == 1)
        position += offset;
    else if (origin == 2)
        position = static_cast<int64_t>(s->size) + offset;
    if (position > s->size) position = s->size;
    if (position < 0) position = 0;
    s->position = static_cast<int32_t>(position);
}

int32_t resourceTell(void* stream) {
    const ResourceStream* s = static_cast<const ResourceStream*>(stream);
    return s ? s->position : 0;
}
