// Voices: the pool's reset and the plain operations the player's channel update uses.
#include "audio/voice.h"

#include <cstring>

namespace {

int32_t shadowSlot(int32_t slot) {
    return slot < 32 ? slot + 32 : slot - 32;
}

void setTargets(Voice* voice) {
    voice->leftTarget = voice->volume * voice->panning / 255;
    voice->rightTarget = voice->volume * (255 - voice->panning) / 255;
}

}  // namespace

void voicePoolReset(VoicePool* pool) {
    std::memset(static_cast<void*>(pool->voices), 0, sizeof pool->voices);
    for (int32_t i = 0; i < voicePoolSize; ++i) {
        pool->voices[i].slot = i;
        pool->voices[i].stepInt = 1;
    }
}

Voice* voiceTrigger(VoicePool* pool, Voice* v, const SampleView* sample) {
    if (v->sample) {
        // The new note takes the shadow slot; the sounding one keeps its slot, sample and
        // gains and is only turned down, so the mixer fades it out instead of cutting it.
        int32_t s = shadowSlot(v->slot);
        std::memcpy(static_cast<void*>(&pool->voices[s]), v, sizeof(Voice));
        pool->voices[s].slot = s;
        v->volume = 0;
        v->leftTarget = 0;
        v->rightTarget = 0;
        v = &pool->voices[s];
    }
    v->sample = sample;
    v->positionInt = 0;
    v->positionFrac = 0;
    v->direction = 1;
    v->leftGain = 0;
    v->rightGain = 0;
    v->rampFrames = 0;
    return v;
}

void voiceSetVolume(Voice* voice, int32_t volume) {
    voice->volume = volume;
    setTargets(voice);
}

void voiceSetPanning(Voice* voice, int32_t panning) {
    if (panning < 0) panning = 0;
    if (panning > 255) panning = 255;
    voice->panning = panning;
    setTargets(voice);
}

void voiceSetFrequency(Voice* voice, uint32_t frequency, int32_t rate) {
    const uint32_t r = static_cast<uint32_t>(rate);
    voice->stepInt = static_cast<int32_t>(frequency / r);
    voice->stepFrac = static_cast<uint32_t>((static_cast<uint64_t>(frequency % r) << 32) / r);
}
