// The channel-to-voice update and the tempo: where the sequencer's channels (periods,
// volumes, envelopes, panning) become the engine's voices (steps, volumes, targets).
#include <cmath>

#include "audio/output.h"
#include "audio/voice.h"
#include "player/sequencer.h"
#include "player/song.h"

namespace {

constexpr int32_t minimumFrequency = 100;
// A linear period far below the table (a long portamento up) asks for frequencies beyond
// 32 bits; hold them there so the conversion stays defined. Any step this large is far
// beyond hearing anyway.
constexpr double maximumFrequency = 2147483647.0;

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
        v = voiceTrigger(&song->voices, v, sample);
        channel->voice = v;
    }

    if (channel->changes & CHANGE_VOLUME) {
        float x = static_cast<float>(channel->envelopeVolume) * static_cast<float>(channel->volume);
        x = x * static_cast<float>(channel->fadeoutVolume);
        // At full scale (64 x 64 x 65536 x 64 / 2^35) this is 127: half the gain range, which
        // leaves headroom for several voices before the 16-bit clip.
        double volume =
            static_cast<double>(song->globalVolume) * static_cast<double>(x) * 255.0 / 34359738368.0;
        voiceSetVolume(v, static_cast<int32_t>(volume));
    }

    if (channel->changes & CHANGE_PANNING) voiceSetPanning(v, channel->panning);

    if (channel->changes & CHANGE_PITCH) voiceSetFrequency(v, channelFrequency(channel, song), mixRate);
}

void setTempo(Song* song, int32_t bpm) {
    // guard: a header tempo of 0 (or less) would make a tick of no frames, and the block fill
    // would call the sequencer for ever; such a song plays at the slowest tempo instead.
    if (bpm < 1) bpm = 1;
    song->bpm = bpm;
    float ticksPerSecond = static_cast<float>(2 * bpm) / 5.0f;
    song->samplesPerTick = static_cast<int32_t>(mixRate * (1000.0 / ticksPerSecond) / 1000.0);
}
