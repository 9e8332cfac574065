// Placeholder so the tree links; replaced by the real unit.
#include "player/song.h"
bool loadExtendedModule(Song*, StreamHandle*) { return false; }
