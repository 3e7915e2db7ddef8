/*
 * Holds non-owned Member pointers; set_composited passes a change to every member, and shows looks
 * a window up among them.
 */
#include "framework/backends/x11/argb_widget_group.h"

#include <algorithm>

void ArgbWidgetGroup::remove(Member* member) {
    // Drops every copy of the pointer; an absent one changes nothing.
    members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
}

void ArgbWidgetGroup::set_composited(bool composited) {
    if (composited == composited_) return;
    composited_ = composited;
    for (Member* m : members_) m->present_composited(composited);
}

bool ArgbWidgetGroup::shows(unsigned long window) const {
    // The first member with that window decides.
    for (const Member* m : members_)
        if (m->window() == window) return m->on_screen();
    return false;
}
