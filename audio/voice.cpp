// Voices: the voice pool, the channel-to-voice update and the tempo.
#include "audio/voice.h"

#include <cmath>
#include <cstring>

#include "audio/output.h"
#include "player/sequencer.h"
#include "player/song.h"

Voice voicePool[voicePoolSize];

namespace {

constexpr int32_t minimumFrequency = 100;
// A linear period far below the table (a long portamento up) asks for frequencies beyond
// 32 bits; hold them there so the conversion stays defined. Any step this large is far
// beyond hearing anyway.
constexpr double maximumFrequency = 2147483647.0;

int32_t shadowSlot(int32_t slot) {
    return slot < 32 ? slot + 32 : slot - 32;
}

void setTargets(Voice* voice) {
    voice->leftTarget = voice->volume * voice->panning / 255;
    voice->rightTarget = voice->volume * (255 - voice->panning) / 255;
}

// Frequency in Hz of the channel's pitch, not below 100 Hz.
uint32_t channelFrequency(const Channel* channel, const Song* song) {
    int32_t period = channel->period;
    int32_t offset = channel->periodOffset;
    double f;
    if (song->flags & 1) {
        // A positive offset raises the pitch here and lowers it in the period table below.
        f = std::trunc(8363.0 * std::pow(2.0, (4608.0 - period + offset) / 768.0));
    } else {
        f = static_cast<double>(14317056 / (static_cast<int64_t>(period) + offset));
    }
    if (f > maximumFrequency) f = maximumFrequency;
    if (f < minimumFrequency) f = minimumFrequency;
    return static_cast<uint32_t>(f);
}

}  // namespace

void updateVoice(Channel* channel, const Sample* sample, Song* song) {
    Voice* v = channel->voice;
    if (static_cast<int64_t>(channel->period) + channel->periodOffset == 0) channel->changes &= ~CHANGE_PITCH;

    if (channel->changes & CHANGE_TRIGGER) {
        if (v->sample) {
            // The new note takes the shadow slot; the sounding one keeps its slot, sample and
            // gains and is only turned down, so the mixer fades it out instead of cutting it.
            int32_t s = shadowSlot(v->slot);
            std::memcpy(static_cast<void*>(&voicePool[s]), v, sizeof(Voice));
            voicePool[s].slot = s;
            v->volume = 0;
            v->leftTarget = 0;
            v->rightTarget = 0;
            v = &voicePool[s];
            channel->voice = v;
        }
        v->sample = sample;
        v->positionInt = 0;
        v->positionFrac = 0;
        v->direction = 1;
        v->leftGain = 0;
        v->rightGain = 0;
        v->rampFrames = 0;
    }

    if (channel->changes & CHANGE_VOLUME) {
        float x = static_cast<float>(channel->envelopeVolume) * static_cast<float>(channel->volume);
        x = x * static_cast<float>(channel->fadeoutVolume);
        // At full scale (64 x 64 x 65536 x 64 / 2^35) this is 127: half the gain range, which
        // leaves headroom for several voices before the 16-bit clip.
        double volume =
            static_cast<double>(song->globalVolume) * static_cast<double>(x) * 255.0 / 34359738368.0;
        v->volume = static_cast<int32_t>(volume);
        setTargets(v);
    }

    if (channel->changes & CHANGE_PANNING) {
        int32_t p = channel->panning;
        if (p < 0) p = 0;
        if (p > 255) p = 255;
        v->panning = p;
        setTargets(v);
    }

    if (channel->changes & CHANGE_PITCH) {
        uint32_t f = channelFrequency(channel, song);
        uint32_t rate = static_cast<uint32_t>(mixRate);
        v->stepInt = static_cast<int32_t>(f / rate);
        v->stepFrac = static_cast<uint32_t>((static_cast<uint64_t>(f % rate) << 32) / rate);
    }
}

void setTempo(Song* song, int32_t bpm) {
    // guard: a header tempo of 0 (or less) would make a tick of no frames, and the block fill
    // would call the sequencer for ever; such a song plays at the slowest tempo instead.
    if (bpm < 1) bpm = 1;
    song->bpm = bpm;
    float ticksPerSecond = static_cast<float>(2 * bpm) / 5.0f;
    song->samplesPerTick = static_cast<int32_t>(mixRate * (1000.0 / ticksPerSecond) / 1000.0);
}
