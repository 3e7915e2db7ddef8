// The notification-area icon: installs it, changes and animates its picture, shows the
// balloon and answers the host's clicks. Icons are named by their resource numbers
// (pictures <folder>/<id>-<size>.png).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/main_loop.h"

class TrayIcon;
struct App_State_Record;
struct TrayIconGeometry;

enum class TrayMouse { right_button_up, left_double_click, other };

constexpr unsigned kTrayIconIdentifier = 130;
constexpr int kTrayCallbackMessage = 32778;
constexpr int kAnimationTimerId = 4567;
constexpr int kTipLengthLimit = 128;

class CSystemTray {
public:
    CSystemTray();
    // Removes the icon.
    virtual ~CSystemTray();
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // Where a notification or a menu choice goes: the command target (the main window).
    using CommandTarget = std::function<void(int command)>;
    // Puts the icon in the notification area; false when there is no display to put it on.
    bool Install(const std::string& icon_folder, CommandTarget target, int callback_message, const std::string& tip,
                 int icon, unsigned identifier, bool hidden, const std::string& balloon_text,
                 const std::string& balloon_title, int balloon_icon, int balloon_timeout_seconds);
    bool DeleteIcon();
    bool ChangeIcon(int icon);
    // The icon shown, 0 when none is installed.
    int CurrentIcon() const;
    // The animation list: every icon from first to last; an empty range fails.
    bool LoadAnimationIcons(int first, int last);
    bool StartIconAnimation(int delay_milliseconds, int period_seconds);
    bool NextAnimationFrame();
    bool EndIconAnimation();
    // Shows the balloon with icon 137 in the tray until it has gone; the kind is not used.
    bool PopBalloon(const std::string& text, const std::string& title, int icon_kind, int timeout_seconds);
    // A mouse message from the host for an icon identifier.
    virtual void HandleNotify(unsigned identifier, TrayMouse message);
    // Called before the menu shows; does nothing here.
    virtual void CustomizeMenu() {}

    // Ticks and grey states may have changed (hosts that keep a copy of the menu follow).
    void RefreshMenu();
    // While a fade runs the character thread changes the ticks at its end: follow it until
    // the fade is over.
    void FollowFade(const App_State_Record& s);
    bool Docked() const;
    // A tray or watcher is running, and the icon may be offered to it again.
    bool HostPresent() const;
    void OfferAgain();
    bool Removed() const { return removed_; }
    bool Animating() const { return animation_timer_ != 0; }

private:
    void AnimationTimerStep();

    std::unique_ptr<TrayIcon> icon_;
    std::string icon_folder_;
    CommandTarget target_;
    unsigned identifier_ = 0;
    int current_icon_ = 0;
    std::string tip_;
    bool hidden_ = true;
    bool removed_ = true;
    std::vector<int> animation_icons_;
    LoopSourceId animation_timer_ = 0;
    LoopSourceId fade_timer_ = 0;
    size_t animation_index_ = 0;
    double animation_start_ = 0;
    int animation_period_ = 0;
    int icon_before_animation_ = 0;
    int default_item_ = 0;
    bool default_by_position_ = true;
    int balloon_timeout_seconds_ = 10;
};
