/*
 * Wraps one TrayIcon and keeps the icon number in current_icon_, so the icon can change while it
 * is hidden and shows up when it is next set. Install creates the icon with callbacks: clicks come
 * back through HandleNotify, and menu choices go straight to the command target. Animation steps
 * through a loaded list of icon numbers on a main-loop timer, then restores the icon it found when
 * it is ended or its period runs out. PopBalloon shows the balloon icon, and when the balloon goes
 * it returns to the program icon. FollowFade polls the state record so the menu keeps up while a
 * fade runs.
 */
#include "app/system_tray.h"

#include "app/app_state.h"
#include "app/tray_menu.h"
#include "framework/shell/balloon.h"
#include "framework/shell/tray_icon.h"
#include "framework/system/timer.h"

namespace {
constexpr int kBalloonIcon = 137;
constexpr int kProgramIcon = 107;
// Desktops keep a balloon up for at least about ten seconds; four lines need that long.
constexpr int kShortestBalloonSeconds = 10;
// Polling interval of FollowFade: the menu is refreshed this often while a fade lasts.
constexpr unsigned kFadeFollowMilliseconds = 250;
// A fade out and back in take about 3 s; a fade that never ends must not keep us awake.
constexpr double kFadeFollowSeconds = 4.0;
}  // namespace

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray() {
    // The timers capture this, so they are removed first; EndIconAnimation calls ChangeIcon, which
    // needs icon_, so it must run before DeleteIcon.
    main_loop_remove(fade_timer_);
    EndIconAnimation();
    DeleteIcon();
}

// The callback message, balloon text, title and icon parameters are ignored; the tip keeps at most
// kTipLengthLimit characters, so a 200-character tip keeps its first 128.
bool CSystemTray::Install(const std::string& icon_folder, CommandTarget target, int, const std::string& tip, int icon,
                          unsigned identifier, bool hidden, const std::string&, const std::string&, int,
                          int balloon_timeout_seconds) {
    icon_folder_ = icon_folder;
    target_ = std::move(target);
    identifier_ = identifier;
    tip_ = tip.substr(0, kTipLengthLimit);
    current_icon_ = icon;
    balloon_timeout_seconds_ = balloon_timeout_seconds;
    TrayIconEvents events;
    events.right_button_up = [this] { HandleNotify(identifier_, TrayMouse::right_button_up); };
    events.left_double_click = [this] { HandleNotify(identifier_, TrayMouse::left_double_click); };
    events.menu_command = [this](int command) {
        if (target_) target_(command);
    };
    // The entries are rebuilt from App_State each time the host asks, so the ticks follow the
    // record without a refresh.
    events.menu_state = [] { return tray_menu_entries(App_State); };
    icon_ = TrayIcon::create(icon_folder_, icon, tip_, std::move(events));
    if (!icon_) return false;
    hidden_ = hidden;
    removed_ = false;
    icon_->set_shown(!hidden);
    return true;
}

bool CSystemTray::DeleteIcon() {
    // A second call returns false, because removed_ is already set.
    if (!icon_ || removed_) return false;
    icon_.reset();
    hidden_ = removed_ = true;
    return true;
}

bool CSystemTray::ChangeIcon(int icon) {
    if (!icon_) return false;
    current_icon_ = icon;
    // While hidden, only the number is recorded.
    if (!hidden_) icon_->set_icon(icon);
    return true;
}

int CSystemTray::CurrentIcon() const { return icon_ ? current_icon_ : 0; }

bool CSystemTray::LoadAnimationIcons(int first, int last) {
    animation_icons_.clear();
    // If first is greater than last the list stays empty and the call fails; 3..5 gives 3, 4, 5.
    for (int id = first; id <= last; ++id) animation_icons_.push_back(id);
    return !animation_icons_.empty();
}

bool CSystemTray::StartIconAnimation(int delay_milliseconds, int period_seconds) {
    if (animation_icons_.empty()) return false;
    // Ending a running animation first restores the icon, so the icon saved below is the real one
    // and not a frame.
    EndIconAnimation();
    animation_index_ = 0;
    animation_start_ = timer_absolute_time();
    animation_period_ = period_seconds;
    icon_before_animation_ = CurrentIcon();
    // The first frame comes after one delay. The callback returns false once AnimationTimerStep
    // has zeroed animation_timer_, which drops the source.
    animation_timer_ = main_loop_add_timeout_ms(static_cast<unsigned>(delay_milliseconds), [this] {
        AnimationTimerStep();
        return animation_timer_ != 0;
    });
    return true;
}

void CSystemTray::AnimationTimerStep() {
    // A period of 0 or less runs until EndIconAnimation. With a period of 5 and a start at 100.0,
    // a step at 105.2 stops the animation.
    if (animation_period_ > 0 && timer_absolute_time() - animation_start_ > animation_period_) {
        // The source returns false to the loop, which removes it.
        animation_timer_ = 0;
        ChangeIcon(icon_before_animation_);
        return;
    }
    NextAnimationFrame();
}

bool CSystemTray::NextAnimationFrame() {
    if (animation_icons_.empty()) return false;
    const int icon = animation_icons_[animation_index_];
    // Wraps around: with three icons, index 2 goes back to 0.
    animation_index_ = (animation_index_ + 1) % animation_icons_.size();
    return ChangeIcon(icon);
}

bool CSystemTray::EndIconAnimation() {
    if (!animation_timer_) return false;
    main_loop_remove(animation_timer_);
    animation_timer_ = 0;
    return ChangeIcon(icon_before_animation_);
}

bool CSystemTray::PopBalloon(const std::string& text, const std::string& title, int, int timeout_seconds) {
    if (!icon_ || removed_) return false;
    BalloonContent content;
    content.text = text.substr(0, 256);
    content.title = title.substr(0, 64);
    content.icon_folder = icon_folder_;
    content.icon_id = kBalloonIcon;
    // The timeout has a floor of 10 s: a request for 2 s becomes 10000 ms.
    content.timeout_ms = std::max(timeout_seconds, kShortestBalloonSeconds) * 1000;
    ChangeIcon(kBalloonIcon);
    show_balloon(content, icon_->geometry(), [this] {
        // When the balloon has gone the icon returns to kProgramIcon, unless an animation is now
        // setting the frames.
        if (!animation_timer_) ChangeIcon(kProgramIcon);
    });
    return true;
}

void CSystemTray::HandleNotify(unsigned identifier, TrayMouse message) {
    if (identifier != identifier_ || !icon_) return;
    switch (message) {
        case TrayMouse::right_button_up:
            CustomizeMenu();
            icon_->popup_menu();
            break;
        case TrayMouse::left_double_click:
            // By position, default_item_ indexes kTrayMenu130, so the default 0 runs command
            // 32792; otherwise default_item_ is the command itself.
            if (target_) target_(default_by_position_ ? kTrayMenu130[default_item_].command : default_item_);
            break;
        case TrayMouse::other:
            break;
    }
}

void CSystemTray::RefreshMenu() {
    if (icon_) icon_->refresh_menu();
}

void CSystemTray::FollowFade(const App_State_Record& s) {
    // Only one follow timer runs at a time, and none starts without a fade.
    if (fade_timer_ || !(s.fade_in || s.fade_out)) return;
    const double until = timer_absolute_time() + kFadeFollowSeconds;
    // s is captured by reference, so the record must outlive the timer. Polling stops after 4 s
    // even if the fade flags stay set.
    fade_timer_ = main_loop_add_timeout_ms(kFadeFollowMilliseconds, [this, &s, until] {
        RefreshMenu();
        if ((s.fade_in || s.fade_out) && timer_absolute_time() < until) return true;
        fade_timer_ = 0;
        return false;
    });
}

bool CSystemTray::Docked() const { return icon_ && icon_->docked(); }

bool CSystemTray::HostPresent() const { return icon_ && icon_->tray_host_present(); }

void CSystemTray::OfferAgain() {
    // A hidden icon is not offered.
    if (icon_ && !hidden_) icon_->offer_again();
}
