// The main thread's tray: the icon with menu 130, the balloon 25 minutes after start-up and
// a notice on stderr when no notification area hosts the icon.
#pragma once

#include <memory>
#include <string>

#include "app/balloon_schedule.h"
#include "app/system_tray.h"

struct App_State_Record;
class CommandQueue;

constexpr const char* kTrayTip = "WOBBLETO!";
constexpr const char* kBalloonTitle = "Vonzi-Works Character Factory";
// Broken by hand into short lines, none a lone word, that both a notification and our own
// window show as they are; each line but the last ends with a blank.
constexpr const char* kBalloonText =
    "Built in zero gravity at the \n"
    "orbiting VonziWorks space factory, \n"
    "Vonzi Rovazar Toys are the creation \n"
    "of the mysterious Professor Q. \n"
    "VonziWorks robots are hard at work \n"
    "building the greatest 3D interactive \n"
    "characters, creatures, vehicles.";
constexpr int kBalloonTimeoutSeconds = 2;
// How long a host may take to dock the icon before the user hears that there is none.
constexpr unsigned kDockGraceSeconds = 3;
constexpr int kDockOffers = 3;

class TrayWindow {
public:
    TrayWindow();
    virtual ~TrayWindow();
    TrayWindow(const TrayWindow&) = delete;
    TrayWindow& operator=(const TrayWindow&) = delete;

    // Installs the icon (menu commands and clicks go into the queue) and starts the balloon
    // timer; false without a display.
    bool Create(App_State_Record& s, CommandQueue& queue, const std::string& icon_folder);
    CSystemTray& tray() { return tray_; }

private:
    // Runs a grace period after start-up: docked, or offered again to a tray that is there
    // but missed it, or the user hears once that there is none. True: look again later.
    bool CheckDocked();

    CSystemTray tray_;
    std::unique_ptr<BalloonTimer> balloon_;
    LoopSourceId dock_check_ = 0;
    int dock_offers_ = 0;
};
