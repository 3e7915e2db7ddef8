// The character's window and the shown widget windows restacked as one group on X11 (the
// plan is framework/windows/group_stacking.h): one XQueryTree, and requests only when the
// order is wrong. Every request names windows of this connection only, so a window of
// another program that vanishes meanwhile cannot make one fail.
#pragma once

#include <functional>

#include "framework/windows/group_stacking.h"
#include "framework/backends/x11/x11_display.h"

// kind_of tells what each top-level window other than the character is.
void restack_x11_group(X11Display& display, unsigned long character,
                       const std::function<StackedKind(unsigned long window)>& kind_of);
