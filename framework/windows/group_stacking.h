// Where the character's window and the overlay's widget windows go among other programs'
// windows, as one group: the character on top of other programs' windows, the widgets
// directly below it, and none of ours ever rising above a window of another program that
// must stay on top while it is shown (a menu, a screen locker).
#pragma once

#include <vector>

enum class StackedKind {
    other,        // another program's window
    others_menu,  // another program's menu or screen locker, shown: ours never rise above it
    character,
    widget,  // a shown widget window of ours
    own      // another window of ours (hidden widgets, the invisible UI window): left where it is
};

struct StackedWindow {
    unsigned long id = 0;
    StackedKind kind = StackedKind::other;
};

struct GroupRestack {
    // Raise the character to the top (no other program's menu is above it, another window is).
    bool raise_character = false;
    // Top first: the character, then each widget directly below the one before it. Empty when
    // the widgets are in place.
    std::vector<unsigned long> chain;
    bool needed() const { return raise_character || !chain.empty(); }
};

// stack: the top-level windows, bottom first, as the window system lists them. A widget
// with another program's menu between it and the character stays where it is; the others
// keep their order among themselves.
GroupRestack plan_group_restack(const std::vector<StackedWindow>& stack);
