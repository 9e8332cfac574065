// Placeholder so the tree links; replaced by the real unit.
#include "player/sequencer.h"
void tonePortaStep(Channel*) {}
void applyVibrato(Channel*) {}
void envelopeStep(Channel*, const Instrument*) {}
void volumeColumnRow(Channel*, uint8_t) {}
void volumeColumnTick(Channel*, uint8_t) {}
void resetChannelInstrument(Channel*, const Sample*) {}
