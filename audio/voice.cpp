// Placeholder so the tree links; replaced by the real unit.
#include "audio/voice.h"
Voice voicePool[voicePoolSize];
void updateVoice(Channel*, const Sample*, Song*) {}
void setTempo(Song*, int32_t) {}
