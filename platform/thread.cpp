// Placeholder so the tree links; replaced by the real unit.
#include "platform/thread.h"
PlatformThread* platformThreadStart(PlatformThreadProc, void*, bool) { return nullptr; }
void platformThreadJoin(PlatformThread*) {}
