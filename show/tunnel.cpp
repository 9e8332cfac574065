// Placeholder so the tree links; replaced by the real unit.
#include "show/tunnel.h"
SpriteField sprites;
void seedTunnel() {}
void drawTunnelLayer() {}
