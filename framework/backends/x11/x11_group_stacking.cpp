/*
 * Reads the root's children from bottom to top, marks the character itself and asks kind_of about
 * every other window. It then sends only what plan_group_restack asks for: a raise of the
 * character and one restack chain.
 */
#include "framework/backends/x11/x11_group_stacking.h"

#include <X11/Xlib.h>

#include <type_traits>
#include <vector>

#include "framework/backends/x11/x11_display_record.h"

void restack_x11_group(X11Display& x, unsigned long character,
                       const std::function<StackedKind(unsigned long)>& kind_of) {
    Display* d = x.display;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // When the tree cannot be read, nothing is restacked.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return;
    std::vector<StackedWindow> stack(count);
    for (unsigned i = 0; i < count; ++i)  // bottom to top
        stack[i] = {children[i], children[i] == character ? StackedKind::character : kind_of(children[i])};
    // Xlib's list is freed before planning, because only the copied window ids are needed after
    // this point.
    if (children) XFree(children);
    GroupRestack plan = plan_group_restack(stack);
    if (plan.raise_character) XRaiseWindow(d, character);
    static_assert(std::is_same<Window, unsigned long>::value, "the chain is a list of windows");
    // Each window directly below the one before it, the character first.
    if (plan.chain.size() > 1) XRestackWindows(d, plan.chain.data(), static_cast<int>(plan.chain.size()));
}
