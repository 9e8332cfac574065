// The effect and envelope helpers of the sequencer: tone portamento, vibrato, the volume
// envelope, the volume column and the reset of a channel that a cell gives an instrument.
// Each works on one channel and raises the change flags that tell updateVoice what to redo.
#include <cmath>

#include "player/sequencer.h"

void tonePortaStep(Channel* ch) {
    int32_t step = 4 * ch->portaSpeed;
    if (ch->period < ch->portaTarget) {
        ch->period += step;
        if (ch->period > ch->portaTarget) ch->period = ch->portaTarget;
    } else if (ch->period > ch->portaTarget) {
        ch->period -= step;
        if (ch->period < ch->portaTarget) ch->period = ch->portaTarget;
    }
    ch->changes |= CHANGE_PITCH;
}

void applyVibrato(Channel* ch) {
    int32_t p = ch->vibratoPosition;
    // Six decimals of pi, in double precision, truncated: the table of depths this gives
    // (0, 25, 49, 74, ... 255) is the vibrato's sound.
    int32_t a = int32_t(std::fabs(std::sin(double(p) * 2.0 * 3.141592 / 64.0)) * 256.0);
    int32_t d = ((a * ch->vibratoDepth) >> 7) * 4;
    // The first half of the cycle lowers the pitch, the second raises it.
    ch->periodOffset = p >= 0 ? -d : d;
    ch->changes |= CHANGE_PITCH;
}

void envelopeStep(Channel* ch, const Instrument* ins) {
    const EnvelopePoint* points = ins->volumeEnvelope;
    int32_t count = ins->volumePoints;
    if (ch->envelopePoint < count) {
        if (ch->envelopeTick == points[ch->envelopePoint].tick) {
            // The loop is tested first: a loop that ends on the last point never finishes, and
            // the loop end's own value is never output (the loop start's is, on the same tick).
            if ((ins->volumeType & 4) && ch->envelopePoint == ins->volumeLoopEnd) {
                ch->envelopePoint = ins->volumeLoopStart;
                ch->envelopeTick = points[ch->envelopePoint].tick;
            }
            int32_t i = ch->envelopePoint;
            int32_t y0 = points[i].value;
            if (i == count - 1) {
                ch->envelopeVolume = y0;
                ch->envelopeDone = 1;
                ch->changes |= CHANGE_VOLUME;
                return;
            }
            if ((ins->volumeType & 2) && i == ins->volumeSustain && !ch->keyOff) {
                // Held: the tick count stays, so this point is met again on every tick.
                ch->envelopeVolume = y0;
                ch->changes |= CHANGE_VOLUME;
                return;
            }
            int32_t x0 = points[i].tick;
            int32_t x1 = points[i + 1].tick;
            int32_t y1 = points[i + 1].value;
            ch->envelopeSlope = x1 == x0 ? 0 : (y1 - y0) * 65536 / (x1 - x0);
            ch->envelopeValue = y0 * 65536;
            ch->envelopePoint = i + 1;
        } else {
            ch->envelopeValue += ch->envelopeSlope;
        }
    }
    ch->envelopeVolume = ch->envelopeValue >> 16;
    ch->envelopeTick += 1;
    ch->changes |= CHANGE_VOLUME;
}

namespace {

void slideVolumeDown(Channel* ch, int32_t by) {
    ch->volume -= by;
    if (ch->volume < 0) ch->volume = 0;
    ch->changes |= CHANGE_VOLUME;
}

// Up to 64 at most, also from a volume that a set-volume effect took above it.
void slideVolumeUp(Channel* ch, int32_t by) {
    ch->volume += by;
    if (ch->volume > 64) ch->volume = 64;
    ch->changes |= CHANGE_VOLUME;
}

void slidePanning(Channel* ch, int32_t by) {
    // No limit here: updateVoice clamps what reaches the voice.
    ch->panning += by;
    ch->changes |= CHANGE_PANNING;
}

void moveVibratoPhase(Channel* ch) {
    int32_t p = ch->vibratoPosition + ch->vibratoSpeed;
    if (p > 31) p -= 64;
    ch->vibratoPosition = int8_t(p);
}

}  // namespace

void volumeColumnRow(Channel* ch, uint8_t v) {
    int32_t y = v & 15;
    if (v >= 0x10 && v <= 0x50) {
        ch->volume = v - 0x10;
        ch->changes |= CHANGE_VOLUME;
        return;
    }
    switch (v >> 4) {
        case 0x6:
        case 0x8:
            slideVolumeDown(ch, y);
            break;
        case 0x7:
        case 0x9:
            slideVolumeUp(ch, y);
            break;
        case 0xA:
            ch->vibratoSpeed = uint8_t(y);
            break;
        case 0xB:
            ch->vibratoDepth = uint8_t(y);
            break;
        case 0xC:
            ch->panning = 16 * y;
            ch->changes |= CHANGE_PANNING;
            break;
        case 0xD:
            slidePanning(ch, -y);
            break;
        case 0xE:
            slidePanning(ch, y);
            break;
        case 0xF:
            // Only the speed depends on the nibble: every such cell aims at its note and
            // must not restart the sample.
            if (y != 0) ch->portaSpeed = uint8_t(16 * y);
            ch->portaTarget = ch->basePeriod;
            ch->changes &= uint8_t(~CHANGE_TRIGGER);
            break;
        default:
            break;
    }
}

void volumeColumnTick(Channel* ch, uint8_t v) {
    int32_t y = v & 15;
    switch (v >> 4) {
        case 0x6:
            slideVolumeDown(ch, y);
            break;
        case 0x7:
            slideVolumeUp(ch, y);
            break;
        case 0xB:
            ch->vibratoDepth = uint8_t(y);
            applyVibrato(ch);
            moveVibratoPhase(ch);
            break;
        case 0xD:
            slidePanning(ch, -y);
            break;
        case 0xE:
            slidePanning(ch, y);
            break;
        case 0xF:
            tonePortaStep(ch);
            break;
        default:
            break;
    }
}

void resetChannelInstrument(Channel* ch, const Sample* sample) {
    ch->volume = sample->volume;
    ch->panning = sample->panning;
    ch->envelopeVolume = 64;
    ch->envelopePoint = 0;
    ch->envelopeTick = 0;
    ch->envelopeSlope = 0;
    ch->envelopeDone = 0;
    ch->keyOff = 0;
    ch->fadeoutVolume = 65536;
    ch->vibratoPosition = 0;
    ch->changes |= CHANGE_VOLUME | CHANGE_PANNING;
}
