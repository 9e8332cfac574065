// Placeholder so the tree links; replaced by the real unit.
#include "show/show_state.h"
ShowState initialShowState() { return ShowState{}; }
ShowState show = initialShowState();
