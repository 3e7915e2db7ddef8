// The group's restack plan on stacking orders written out by hand: when the character rises,
// which widgets join it below, and what is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/windows/group_stacking.h"

namespace {

// A stacking order as letters, bottom first: C the character, W.. shown widgets (ids 11..),
// o another program's window, M another program's menu, u an own window that is left alone.
// Ids: C = 1, widgets 11, 12, ... in the order written, others 101, 102, ...
std::vector<StackedWindow> stack_of(const std::string& letters) {
    std::vector<StackedWindow> out;
    unsigned long widget = 11, other = 101, own = 201;
    for (char l : letters) {
        switch (l) {
        case 'C':
            out.push_back({1, StackedKind::character});
            break;
        case 'W':
            out.push_back({widget++, StackedKind::widget});
            break;
        case 'o':
            out.push_back({other++, StackedKind::other});
            break;
        case 'M':
            out.push_back({other++, StackedKind::others_menu});
            break;
        case 'u':
            out.push_back({own++, StackedKind::own});
            break;
        }
    }
    return out;
}

struct Case {
    const char* name;
    const char* stack;  // bottom first
    bool raise;
    std::vector<unsigned long> chain;  // top first
};

TEST(GroupStacking, PlansTheRestackOfTheCharacterAndItsWidgets) {
    const std::vector<Case> cases = {
        {"nothing of ours", "oMo", false, {}},
        {"already on top, widgets below it", "oWWC", false, {}},
        {"own windows between do not count", "oWuWCu", false, {}},
        {"window mapped over the group", "oWWCo", true, {1, 12, 11}},
        {"window between the widgets and the character", "oWWoC", false, {1, 12, 11}},
        {"window between two widgets", "WoWC", false, {1, 12, 11}},
        {"widget left low", "WooWC", false, {1, 12, 11}},
        {"menu above the group: nothing moves", "oWWCM", false, {}},
        {"menu, then a window above: still nothing", "WWCMo", false, {}},
        {"window under a menu still covers: the widgets close up, the character stays", "WoWCoM", false, {1, 12, 11}},
        {"widget behind a menu stays, the one above it joins", "WMoWCo", true, {1, 12}},
        {"widget behind a menu, the rest in place", "WMWC", false, {}},
        {"widget above the character goes below it", "oCWo", true, {1, 11}},
        {"widget above the character, nothing else above", "oWCW", false, {1, 12, 11}},
        {"widget above a menu above the character comes down", "WCMW", false, {1, 12, 11}},
        {"no widgets shown: only the character rises", "uCo", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.stack);
        const GroupRestack plan = plan_group_restack(stack_of(c.stack));
        EXPECT_EQ(plan.raise_character, c.raise);
        EXPECT_EQ(plan.chain, c.chain);
        EXPECT_EQ(plan.needed(), c.raise || !c.chain.empty());
    }
}

// The plan carried out leaves nothing more to do: a second look finds the order right.
TEST(GroupStacking, ACarriedOutPlanIsStable) {
    for (const char* letters : {"oWWCo", "WoWC", "WooWC", "oCWo", "WMoWCo", "oWCW", "WoWCoM"}) {
        SCOPED_TRACE(letters);
        std::vector<StackedWindow> stack = stack_of(letters);
        const GroupRestack plan = plan_group_restack(stack);
        auto take = [&](unsigned long id) {
            for (auto it = stack.begin(); it != stack.end(); ++it)
                if (it->id == id) {
                    StackedWindow w = *it;
                    stack.erase(it);
                    return w;
                }
            return StackedWindow{};
        };
        if (plan.raise_character) stack.push_back(take(1));
        for (std::size_t k = 1; k < plan.chain.size(); ++k) {
            StackedWindow w = take(plan.chain[k]);
            for (auto it = stack.begin(); it != stack.end(); ++it)
                if (it->id == plan.chain[k - 1]) {
                    stack.insert(it, w);  // directly below the one before
                    break;
                }
        }
        EXPECT_FALSE(plan_group_restack(stack).needed());
    }
}

}  // namespace
