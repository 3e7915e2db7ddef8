#include "framework/windows/group_stacking.h"

#include <cstddef>

GroupRestack plan_group_restack(const std::vector<StackedWindow>& stack) {
    GroupRestack plan;
    const std::size_t n = stack.size();
    std::size_t c = n;
    for (std::size_t i = 0; i < n; ++i)
        if (stack[i].kind == StackedKind::character) c = i;
    if (c == n) return plan;

    bool covered = false, below_menu = false;
    for (std::size_t i = c + 1; i < n; ++i) {
        covered = covered || stack[i].kind == StackedKind::other;
        below_menu = below_menu || stack[i].kind == StackedKind::others_menu;
    }
    plan.raise_character = covered && !below_menu;

    // The widgets that join the character, top first. One above it goes below it (a move
    // down passes no menu upwards); one below it rises only up to the first menu in its way.
    std::vector<unsigned long> joining;
    for (std::size_t i = n; i-- > c + 1;)
        if (stack[i].kind == StackedKind::widget) joining.push_back(stack[i].id);
    for (std::size_t i = c; i-- > 0;) {
        if (stack[i].kind == StackedKind::others_menu) break;
        if (stack[i].kind == StackedKind::widget) joining.push_back(stack[i].id);
    }
    if (joining.empty()) return plan;

    // In place when they already follow the character downwards with none of the other
    // programs' windows between them.
    bool in_place = !plan.raise_character;
    std::size_t next = 0, i = c;
    while (in_place && next < joining.size()) {
        if (i == 0) {
            in_place = false;
            break;
        }
        const StackedWindow& w = stack[--i];
        if (w.kind == StackedKind::own) continue;
        if (w.id == joining[next])
            ++next;
        else
            in_place = false;
    }
    if (in_place) return plan;
    plan.chain.push_back(stack[c].id);
    plan.chain.insert(plan.chain.end(), joining.begin(), joining.end());
    return plan;
}
