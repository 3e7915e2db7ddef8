// The notification-area icon on today's Linux desktops: a StatusNotifierItem (D-Bus) where a
// watcher runs, else an XEmbed tray icon; it docks again whenever a host or watcher appears.
// The menu is built once and its ticks and grey states are refreshed before it shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TrayMenuEntry {
    const char* label = "";
    int command = 0;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool is_default = false;  // shown in bold
};

struct TrayIconEvents {
    std::function<void()> right_button_up;       // XEmbed hosts only
    std::function<void()> left_double_click;     // XEmbed hosts only
    std::function<void(int command)> menu_command;
    std::function<std::vector<TrayMenuEntry>()> menu_state;  // asked before the menu shows
};

struct TrayIconGeometry {
    int x = 0, y = 0, width = 0, height = 0;  // zero size: not known
};

class TrayIcon {
public:
    // Needs an open display (main_loop_open_display). The pictures come from
    // <icon_folder>/<id>-<size>.png. Null when no icon can be made at all.
    static std::unique_ptr<TrayIcon> create(const std::string& icon_folder, int icon_id, const std::string& tip,
                                            TrayIconEvents events);
    virtual ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void set_icon(int icon_id);
    int icon() const { return icon_id_; }
    void set_tip(const std::string& tip);
    // Shown: the icon is offered to hosts; hidden: withdrawn from them.
    void set_shown(bool shown);
    // Shows the menu at the pointer (the current click), states asked from menu_state.
    void popup_menu();
    // Ticks and grey states changed: the StatusNotifierItem's exported menu follows (the
    // menu is built on the first call).
    void refresh_menu();

    bool docked() const;
    // A tray (XEmbed selection owner) or a StatusNotifierWatcher is there.
    bool tray_host_present() const;
    // Offers the icon to the XEmbed tray anew (a tray that started at the same moment as
    // the program can miss it).
    void offer_again();
    bool registered_with_watcher() const;
    bool embedded_in_tray() const;
    // Where the icon is on the screen, when the host tells.
    TrayIconGeometry geometry() const;

private:
    struct Native;
    TrayIcon();
    int icon_id_ = 0;
    std::unique_ptr<Native> native_;
};
