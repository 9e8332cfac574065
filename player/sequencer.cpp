// The row and tick sequencer: songTick and its row and later-tick updates over the song's
// channels. Runs inside the song's block fill, one thread at a time.
#include "player/sequencer.h"

#include <cmath>
#include <cstdint>

#include "audio/voice.h"

namespace {

enum : uint8_t {
    EFFECT_ARPEGGIO = 0,
    EFFECT_PORTA_UP = 1,
    EFFECT_PORTA_DOWN = 2,
    EFFECT_TONE_PORTA = 3,
    EFFECT_VIBRATO = 4,
    EFFECT_TONE_PORTA_SLIDE = 5,
    EFFECT_SET_PANNING = 8,
    EFFECT_VOLUME_SLIDE = 10,
    EFFECT_SET_VOLUME = 12,
    EFFECT_PATTERN_BREAK = 13,
    EFFECT_KEY_OFF = 20,
};

constexpr uint8_t noteKeyOff = 255;

// guard: portamento down has no musical limit, but a slide held for hours (about 1.5 hours at
// the fastest speed and tempo) would carry the period past 32 bits. It stops where one more
// step still fits; the voice reached its lowest pitch (100 Hz) long before that, so nothing
// audible changes.
constexpr int32_t maximumPeriod = INT32_MAX - 4 * 255;

const Pattern& currentPattern(const Song* song) {
    return song->patterns[song->orders[song->orderPosition]];
}

struct Lookup {
    const Instrument* instrument;
    const Sample* sample;
};

// The instrument and sample that a channel's instrument and note select; the empty records
// for an instrument the song lacks, a map entry past the slots, or an empty slot.
Lookup lookUp(const Song* song, const Channel& ch) {
    if (ch.instrument >= song->instrumentCount) return {&emptyInstrument, &emptySample};
    const Instrument* ins = &song->instruments[ch.instrument];
    uint8_t slot = ch.note < 96 ? ins->noteSamples[ch.note] : 16;
    const Sample* sample = slot < 16 ? ins->samples[slot] : nullptr;
    return {ins, sample ? sample : &emptySample};
}

// The period of a note. Linear table: 64 units a semitone, finetune / 2 truncating.
// Period table: the period whose frequency (14317056 / period) is the pitch the linear table
// gives the same note, rounded, so that such modules play in tune.
int32_t notePeriod(const Song* song, uint8_t realNote, int8_t finetune) {
    int32_t linear = 7680 - 64 * realNote - finetune / 2;
    if (song->flags & 1) return linear;
    double hz = 8363.0 * std::pow(2.0, (4608.0 - linear) / 768.0);
    return int32_t(14317056.0 / hz + 0.5);
}

void fadeOut(Channel& ch, const Instrument* ins) {
    ch.fadeoutVolume -= ins->fadeout;
    if (ch.fadeoutVolume < 0) ch.fadeoutVolume = 0;
    ch.changes |= CHANGE_VOLUME;
}

void effectRow(Song* song, Channel& ch, const PatternCell& cell) {
    uint8_t param = cell.param;
    switch (cell.effect) {
        case EFFECT_PORTA_UP:
            if (param) ch.portaUpSpeed = param;
            break;
        case EFFECT_PORTA_DOWN:
            if (param) ch.portaDownSpeed = param;
            break;
        case EFFECT_TONE_PORTA:
            // Only the speed memory depends on the parameter: every such cell aims at its
            // note and keeps the sample playing, or "300" under a note would restart it.
            if (param) ch.portaSpeed = param;
            ch.portaTarget = ch.basePeriod;
            ch.changes &= uint8_t(~(CHANGE_TRIGGER | CHANGE_PITCH));
            break;
        case EFFECT_VIBRATO:
            if (param >> 4) ch.vibratoSpeed = param >> 4;
            if (param & 15) ch.vibratoDepth = param & 15;
            applyVibrato(&ch);
            break;
        case EFFECT_TONE_PORTA_SLIDE:
            // Played as a tone-portamento cell that does not slide: its note keeps the sample
            // playing, as under effect 3.
            ch.changes &= uint8_t(~CHANGE_TRIGGER);
            break;
        case EFFECT_SET_PANNING:
            ch.panning = param;
            ch.changes |= CHANGE_PANNING;
            break;
        case EFFECT_VOLUME_SLIDE:
            if (param) ch.volumeSlideSpeed = param;
            break;
        case EFFECT_SET_VOLUME:
            ch.volume = param;  // kept: not limited to 64; a later slide up brings it back
            ch.changes |= CHANGE_VOLUME;
            break;
        case EFFECT_PATTERN_BREAK: {
            int32_t row = 10 * (param >> 4) + (param & 15);
            song->nextRow = row > 63 ? 0 : row;
            // kept: a break in the last order goes to order 0, not to the restart position.
            int32_t order = song->orderPosition + 1;
            song->nextOrder = order < song->songLength ? order : 0;
            break;
        }
        default:
            break;
    }
}

void effectTick(Song* song, Channel& ch, const PatternCell& cell) {
    uint8_t param = cell.param;
    switch (cell.effect) {
        case EFFECT_ARPEGGIO:
            if (param) {
                if (song->flags & 1) {
                    int32_t step = song->tick % 3;
                    if (step == 1) ch.periodOffset = 64 * (param >> 4);
                    if (step == 2) ch.periodOffset = 64 * (param & 15);
                }
                ch.changes |= CHANGE_PITCH;
            }
            break;
        case EFFECT_PORTA_UP:
            ch.period -= 4 * ch.portaUpSpeed;
            if (ch.period < 56) ch.period = 56;
            ch.changes |= CHANGE_PITCH;
            break;
        case EFFECT_PORTA_DOWN:
            ch.period = ch.period > maximumPeriod - 4 * ch.portaDownSpeed ? maximumPeriod
                                                                          : ch.period + 4 * ch.portaDownSpeed;
            ch.changes |= CHANGE_PITCH;
            break;
        case EFFECT_TONE_PORTA:
            tonePortaStep(&ch);
            break;
        case EFFECT_VIBRATO: {
            applyVibrato(&ch);
            int32_t p = ch.vibratoPosition + ch.vibratoSpeed;
            if (p > 31) p -= 64;
            ch.vibratoPosition = int8_t(p);
            break;
        }
        case EFFECT_VOLUME_SLIDE: {
            int32_t x = ch.volumeSlideSpeed >> 4;
            int32_t y = ch.volumeSlideSpeed & 15;
            if (x) {
                ch.volume += x;
                if (ch.volume > 64) ch.volume = 64;
            } else if (y) {
                ch.volume -= y;
                if (ch.volume < 0) ch.volume = 0;
            }
            ch.changes |= CHANGE_VOLUME;
            break;
        }
        default:
            break;
    }
}

}  // namespace

void rowUpdate(Song* song) {
    song->nextOrder = -1;
    song->nextRow = -1;
    const Pattern& pattern = currentPattern(song);
    const PatternCell* row = pattern.cells + song->row * song->channelCount;
    for (int32_t c = 0; c < song->channelCount; ++c) {
        const PatternCell& cell = row[c];
        Channel& ch = song->channels[c];
        bool tonePorta = cell.effect == EFFECT_TONE_PORTA || cell.effect == EFFECT_TONE_PORTA_SLIDE;
        bool hasNote = cell.note != 0 && cell.note != noteKeyOff;
        if (cell.instrument != 0 && !tonePorta) ch.instrument = uint8_t(cell.instrument - 1);
        if (hasNote && !tonePorta) ch.note = uint8_t(cell.note - 1);
        Lookup found = lookUp(song, ch);
        ch.changes = 0;
        if (hasNote) {
            ch.realNote = uint8_t(cell.note + found.sample->relativeNote - 1);
            ch.basePeriod = notePeriod(song, ch.realNote, found.sample->finetune);
            if (!tonePorta) ch.period = ch.basePeriod;
            ch.changes = CHANGE_TRIGGER;
        }
        ch.periodOffset = 0;
        ch.changes |= CHANGE_PITCH | CHANGE_VOLUME;
        if (cell.instrument != 0) resetChannelInstrument(&ch, found.sample);
        if (cell.volume != 0) volumeColumnRow(&ch, cell.volume);
        if (cell.note == noteKeyOff || cell.effect == EFFECT_KEY_OFF) ch.keyOff = 1;
        if (found.instrument->volumeType & 1) {
            if (!ch.envelopeDone) envelopeStep(&ch, found.instrument);
        } else if (ch.keyOff) {
            // kept: a released note without a volume envelope falls silent at once.
            ch.envelopeVolume = 0;
        }
        if (ch.keyOff) fadeOut(ch, found.instrument);
        effectRow(song, ch, cell);
        updateVoice(&ch, found.sample, song);
    }
}

void tickUpdate(Song* song) {
    const Pattern& pattern = currentPattern(song);
    const PatternCell* row = pattern.cells + song->row * song->channelCount;
    for (int32_t c = 0; c < song->channelCount; ++c) {
        const PatternCell& cell = row[c];
        Channel& ch = song->channels[c];
        Lookup found = lookUp(song, ch);
        ch.periodOffset = 0;
        ch.changes = 0;
        if ((found.instrument->volumeType & 1) && !ch.envelopeDone) envelopeStep(&ch, found.instrument);
        if (ch.keyOff) fadeOut(ch, found.instrument);
        volumeColumnTick(&ch, cell.volume);
        effectTick(song, ch, cell);
        updateVoice(&ch, found.sample, song);
    }
}

void songTick(Song* song) {
    if (!song) return;
    if (song->tick == 0) {
        if (song->nextOrder >= 0) song->orderPosition = song->nextOrder;
        if (song->nextRow >= 0) song->row = song->nextRow;
        // guard: a pattern break into a shorter pattern names a row it lacks; the pattern
        // then plays from its first row.
        if (song->row >= currentPattern(song).rowCount) song->row = 0;
        rowUpdate(song);
        if (song->nextRow == -1) {
            song->nextRow = song->row + 1;
            if (song->nextRow >= currentPattern(song).rowCount) {
                int32_t order = song->orderPosition + 1;
                song->nextOrder = order < song->songLength ? order : song->restartPosition;
                song->nextRow = 0;
            }
        }
    } else {
        tickUpdate(song);
    }
    song->tick += 1;
    if (song->tick >= song->speed) song->tick = 0;
}
