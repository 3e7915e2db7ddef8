#include "app/commands.h"

#include <chrono>
#include <thread>

#include "app/about_box.h"
#include "app/app_state.h"
#include "app/command_queue.h"
#include "app/character_thread.h"
#include "app/settings_keeper.h"
#include "app/shutdown.h"
#include "app/system_tray.h"
#include "model/character_mesh.h"
#include "framework/shell/main_loop.h"
#include "framework/system/autostart.h"
#include "framework/system/install_dir.h"

namespace {
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A stop request, then a short sleep so that the thread can see it.
void request_stop(App_State_Record& s, int sleep_milliseconds) {
    if (s.character_running) {
        s.stop_character = 1;
        sleep_ms(sleep_milliseconds);
    }
}

// The player belongs to the character thread, which may be deleting it: ask, do not play.
void request_appearance_sound(App_State_Record& s) {
    if (s.character_running) s.appearance_sound_request = 1;
}

void clear_current_segment(App_State_Record& s) {
    if (s.mesh) s.mesh->current_segment = nullptr;
}

// One write for the changes of the next moment; the keeper asks again after it.
void save_settings_soon(App_State_Record& s) {
    main_loop_add_timeout_ms(kSettingsWriteDelayMilliseconds, [&s] {
        if (s.settings) s.settings->Save();
        return false;
    });
}

void toggle_sound(App_State_Record& s) {
    s.sound_on = s.sound_on ? 0 : 1;
    const bool on = s.sound_on != 0;
    if (s.settings) s.settings->Change([on](Settings& kept) { kept.sound_on = on; });
}

// The entry is the switch itself; the tick shows what is there after the write.
void toggle_start_at_login(App_State_Record& s) {
    switch_autostart(executable_path(), !s.start_at_login);
    s.start_at_login = autostart_switched_on() ? 1 : 0;
}

void walk_off_run(App_State_Record& s, int sleep_milliseconds, int mode) {
    request_stop(s, sleep_milliseconds);
    // The old thread must be gone before the mode and the segment change under it.
    stop_and_join_character_thread(s);
    s.stop_character = 0;
    s.leaving = 1;
    s.character_mode = mode;
    clear_current_segment(s);
    start_character_thread(s);
}
}  // namespace

void wake_main_thread(App_State_Record& s) {
    if (s.command_queue) s.command_queue->post(kNoOperation);
}

bool character_is_live(const App_State_Record& s) {
    return s.character_thread.joinable() && s.character_loop_active && !s.stop_character;
}

void start_character_thread(App_State_Record& s) {
    if (s.character_thread.joinable()) {
        if (character_is_live(s)) return;
        // A thread that is stopping or tearing down ends first, so no restart is lost.
        s.character_thread.join();
    }
    s.character_loop_active = 1;
    s.character_thread = std::thread(character_thread_main, std::ref(s));
}

void stop_and_join_character_thread(App_State_Record& s) {
    s.stop_character = 1;
    if (s.character_thread.joinable()) s.character_thread.join();
}

bool handle_command(App_State_Record& s, int command) {
    switch (command) {
        case kAnimateTrayIcon:
            if (s.tray && s.tray->LoadAnimationIcons(130, 133)) s.tray->StartIconAnimation(50, 2);
            break;
        case kStartCharacter:
        case kStartCharacterAtStartup:
            if (character_is_live(s)) break;
            s.character_mode = 6;
            start_character_thread(s);
            break;
        case kStopCharacter:
            request_stop(s, 40);
            break;
        case kWalkOffRun:
            walk_off_run(s, 40, 4);
            break;
        case kRestartMode5:
            walk_off_run(s, 400, 5);
            break;
        case kNoOperation:
            break;
        case kSaveSettingsSoon:
            save_settings_soon(s);
            break;
        case kToggleSound:
            toggle_sound(s);
            break;
        case kToggleStartAtLogin:
            toggle_start_at_login(s);
            break;
        case kToggleCharacter:
            if (!s.character_running) {
                if (character_is_live(s)) break;  // still starting up
                s.character_mode = 6;
                start_character_thread(s);
            } else {
                request_appearance_sound(s);
                // A fade request replaces the opposite one: both at once cancel out for good.
                s.fade_in = 0;
                s.fade_out_stops = 1;
                s.fade_out = 1;
                sleep_ms(40);
            }
            break;
        case kToggleUserInterface:
            request_appearance_sound(s);
            if (!s.ui_hidden) {
                s.fade_in = 0;
                s.fade_out = 1;
                s.ui_hidden = 1;
                s.hold_opaque = 1;
            } else {
                s.fade_out = 0;
                s.fade_out_stops = 0;
                s.fade_in = 1;
                s.hold_opaque = 1;
            }
            break;
        case kAbout:
            show_about_box(s);
            break;
        case kExit:
            shutdown_program(s);
            return false;
        default:
            break;
    }
    return true;
}
