// Placeholder so the tree links; replaced by the real unit.
#include "audio/mixer.h"
void mixVoices(float*, int32_t) {}
void convertBlock(int16_t*, const float*, int32_t) {}
