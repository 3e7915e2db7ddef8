// The balloon: a desktop notification where a notification server answers on the session
// bus, else a small window of our own near the tray icon that closes by itself or on a click.
#pragma once

#include <functional>
#include <string>

#include "framework/shell/tray_icon.h"

struct BalloonContent {
    std::string title;
    std::string text;  // shown in the lines it is given, not wrapped again
    std::string icon_folder;
    int icon_id = 0;
    int timeout_ms = 10000;
};

// Shows the balloon; `done` runs when it has gone (closed, timed out or not shown at all).
void show_balloon(const BalloonContent& content, const TrayIconGeometry& near_icon, std::function<void()> done);

// The window of our own, for when no server answers (the tests reach it directly).
void show_balloon_window(const BalloonContent& content, const TrayIconGeometry& near_icon, std::function<void()> done);
