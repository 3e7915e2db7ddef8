// The live widget windows of one connection seen together: which are shown (the window
// system stacks those with the character) and whether a compositor blends them, switched for
// all of them at once when it comes or goes.
#pragma once

#include <vector>

class ArgbWidgetGroup {
public:
    // What the group asks of each widget window.
    class Member {
    public:
        virtual unsigned long window() const = 0;
        virtual bool on_screen() const = 0;
        // Blended (with a compositor) or cut out (without one), the same image either way.
        virtual void present_composited(bool composited) = 0;

    protected:
        ~Member() = default;
    };

    explicit ArgbWidgetGroup(bool composited) : composited_(composited) {}
    ArgbWidgetGroup(const ArgbWidgetGroup&) = delete;
    ArgbWidgetGroup& operator=(const ArgbWidgetGroup&) = delete;

    void add(Member* member) { members_.push_back(member); }
    void remove(Member* member);

    bool composited() const { return composited_; }
    // Only a change reaches the widgets.
    void set_composited(bool composited);
    // A live widget window of the group that is shown.
    bool shows(unsigned long window) const;

private:
    bool composited_;
    std::vector<Member*> members_;
};
