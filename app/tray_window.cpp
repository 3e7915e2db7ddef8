/*
 * Owns the CSystemTray. Create installs it, posts menu commands into the queue and publishes the
 * tray in the state record. It also starts a check that waits kDockGraceSeconds and the balloon
 * timer. CheckDocked repeats while it returns true, offering the icon again up to kDockOffers
 * times, and then prints a single notice.
 */
#include "app/tray_window.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/command_queue.h"
#include "framework/system/timer.h"

TrayWindow::TrayWindow() = default;

TrayWindow::~TrayWindow() { main_loop_remove(dock_check_); }

// Returning false ends the loop source, so dock_check_ is zeroed on each such path.
bool TrayWindow::CheckDocked() {
    if (tray_.Docked()) {
        dock_check_ = 0;
        return false;
    }
    const bool host = tray_.HostPresent();
    // With a host present, the first three checks offer the icon again and the fourth prints the
    // notice.
    if (host && dock_offers_ < kDockOffers) {
        ++dock_offers_;
        tray_.OfferAgain();
        return true;
    }
    if (host)
        std::fprintf(stderr, "Wobbleto: the notification area (system tray) did not take the icon\n");
    else
        std::fprintf(stderr,
                     "Wobbleto: no notification area (system tray) is running; the icon appears when one "
                     "starts. Until then SIGTERM or Ctrl-C ends the program.\n");
    dock_check_ = 0;
    return false;
}

bool TrayWindow::Create(App_State_Record& s, CommandQueue& queue, const std::string& icon_folder) {
    // The commands of the menu and the double click run from the loop, like any other.
    auto post = [&queue](int command) { queue.post(command); };
    if (!tray_.Install(icon_folder, post, kTrayCallbackMessage, kTrayTip, 107, kTrayIconIdentifier, false, "", "", 0,
                       10))
        return false;
    // The record points into this object, so the TrayWindow must outlive any use of s.tray.
    s.tray = &tray_;
    dock_check_ = main_loop_add_timeout_seconds(kDockGraceSeconds, [this] { return CheckDocked(); });
    // PopBalloon raises the 2-second timeout to its 10-second floor.
    balloon_ = std::make_unique<BalloonTimer>(timer_absolute_time, [this] {
        tray_.PopBalloon(kBalloonText, kBalloonTitle, 1, kBalloonTimeoutSeconds);
    });
    balloon_->Start();
    return true;
}
