// Placeholder so the tree links; replaced by the real unit.
#include "shell/gl_state.h"
bool initGl() { return true; }
void loadTexture(int32_t, int32_t, int32_t) {}
void setPerspective(int32_t, int32_t) {}
void setOrtho(int32_t, int32_t) {}
void drawPixelQuad(int32_t, int32_t, int32_t, int32_t) {}
