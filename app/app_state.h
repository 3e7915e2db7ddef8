// The process-wide state record shared by the main thread and the character thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "app/frame_timing.h"
#include "framework/maths/d3dx_math.h"
#include "framework/relaxed_atomic.h"

class CCharacterMesh;
class wob_behavior;
class Wobbleto_Ragdoll;
class Mix_Control_Sequencer;
class SoundEffects;
class UI_Components;
class CSystemTray;
class RenderDevice;
class DeviceFramework;
class Effect;
class EffectPool;
class CubeTexture;
class CharacterPresentation;
class CommandQueue;
class AboutBox;
class SettingsKeeper;

// An X11 window id (0 = none); other platforms keep their handle in the same word.
using WindowHandle = unsigned long;

struct App_State_Record {
    // Identity and main thread
    WindowHandle tray_window = 0;
    CSystemTray* tray = nullptr;
    std::time_t start_time = 0;
    int about_open = 0;
    AboutBox* about_box = nullptr;  // the main thread's, while a box was opened
    std::thread character_thread;
    CommandQueue* command_queue = nullptr;  // the main thread's; other threads post to it
    SettingsKeeper* settings = nullptr;      // the main thread's, start-up to Exit; both threads change it
    int start_at_login = 0;                  // the autostart entry is there and switched on

    // Character lifecycle (the Relaxed words cross threads)
    Relaxed<int> stop_character{0};
    Relaxed<int> character_running{0};
    Relaxed<int> character_loop_active{0};  // from the thread's start until it leaves its loop
    Relaxed<int> character_mode{4};
    Relaxed<std::uint8_t> leaving{0};
    Relaxed<int> fade_in{0};
    Relaxed<int> fade_out{0};
    float fade_level = 0.0f;
    float fade_elapsed = 0.0f;
    float fade_rate = default_fade_settings().rate;
    Relaxed<int> ui_hidden{0};
    Relaxed<int> hold_opaque{0};
    Relaxed<int> appearance_sound_request{0};  // set by the commands, played by the character thread
    Relaxed<int> fade_out_stops{0};  // the running fade-out ends the run, even with the interface hidden
    int fade_direction_seen = 0;      // character thread: the fade the last fade step ran (1 in, -1 out)
    Relaxed<int> slow_mode{0};
    int slow_frame_count = 0;
    int physics_enabled = 0;
    int gravity_level = 0;
    int last_gravity_level = 100;
    int master_volume = -1382;       // the volume slider's, kept while the sound is off
    Relaxed<int> sound_on{1};        // main (menu "Sound"), read by the character thread

    // Long-lived objects (owning)
    RenderDevice* device = nullptr;  // not owned
    DeviceFramework* device_framework = nullptr;  // start-up's, until Exit
    CCharacterMesh* mesh = nullptr;
    wob_behavior* behavior = nullptr;
    Wobbleto_Ragdoll* ragdoll = nullptr;
    Mix_Control_Sequencer* mixer = nullptr;
    SoundEffects* sound = nullptr;
    UI_Components* ui_components = nullptr;

    // Windows and presentation
    WindowHandle ui_window = 0;
    WindowHandle character_window = 0;
    WindowHandle gdi_window = 0;
    CharacterPresentation* presentation = nullptr;  // the character thread's surfaces and windows
    int screen_width = 1024, screen_height = 768;
    float screen_aspect = 1.3333f;
    float near_plane = 20.0f, far_plane = 9999.0f;
    int character_window_width = 222, character_window_height = 222;
    int ui_window_width = 1024, ui_window_height = 256;
    float ui_window_x = 0, ui_window_y = 0;
    float character_window_x = 0, character_window_y = 0;
    float character_alpha = 255.0f;
    int place_ui_window_once = 1;
    int left_button_down = 0, middle_button_down = 0, right_button_down = 0;

    // Scene and camera
    // Shared with the material effects and the resource cache: copying the pointer is
    // taking a reference.
    std::shared_ptr<Effect> effect;
    std::shared_ptr<EffectPool> effect_pool;
    unsigned effect_flags = 0;
    std::shared_ptr<CubeTexture> environment_map;
    int pixel_shader_ok = 1;
    int device_settings_seen = 0;  // the desktop size and eye are fixed at the first device choice
    std::string device_objects_error;  // "file: reason" when the device objects could not be made
    D3DXVECTOR3 character_position{0, 0, 0};
    D3DXVECTOR3 home_position{0, 0, 0};
    int home_capture_pending = 1;
    D3DXVECTOR2 character_screen_position{0, 0};
    D3DXVECTOR3 character_view_position{0, 0, 0};
    D3DXVECTOR3 eye_position{0, 0, -1000.0f};
    D3DXMATRIX view_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXMATRIX world_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXMATRIX character_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXMATRIX view_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXVECTOR3 mesh_sphere_center{0, 0, 0};
    float mesh_sphere_radius = 0.0f;

    // Frame timing
    double app_time = 0.0;
    double frame_time = 0.0;
    double frame_accumulator = 0.0;
    double physics_step = 0.0;
    // Private to the frame gate: the last absolute time and the running total.
    double last_absolute_time = 0.0;
    double absolute_time_total = 0.0;
    bool timing_started = false;
};

// The one instance of the process.
extern App_State_Record App_State;
