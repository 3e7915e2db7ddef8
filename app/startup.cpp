#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/about_box.h"
#include "app/app_state.h"
#include "app/backends.h"
#include "app/character_windows.h"
#include "app/command_queue.h"
#include "app/commands.h"
#include "app/ragdoll_state.h"
#include "app/scene.h"
#include "app/settings_exchange.h"
#include "app/settings_keeper.h"
#include "app/state_exchange.h"
#include "app/tray_window.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"
#include "physics/wobbleto_ragdoll.h"
#include "framework/system/autostart.h"
#include "framework/system/file_system.h"
#include "framework/system/install_dir.h"
#include "framework/system/instance_lock.h"
#include "framework/system/settings_file.h"
#include "framework/system/termination_requests.h"
#include "framework/shell/main_loop.h"

namespace {

std::string display_name() {
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

// Start-up cannot go on: says why and gives the exit code. Nothing is running yet, so
// returning ends the process, and the instance lock goes with it.
int startup_failure(const std::string& why) {
    std::fprintf(stderr, "Wobbleto: %s; ending.\n", why.c_str());
    return 1;
}

// The device framework with the scene's callbacks. Without a device there is nothing to
// show: running on invisibly would only hold the lock, so start-up fails and says why.
bool create_device(App_State_Record& s, DeviceFramework& framework, std::string* why) {
    s.device_framework = &framework;
    register_device_callbacks(framework, s);
    framework.Init(false, false, true, true);
    const HRESULT hr = framework.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s);
    s.device = framework.GetDevice();
    if (FAILED(hr) || !s.device) {
        *why = s.device_objects_error.empty()
                   ? std::string("no usable rendering device")
                   : s.device_objects_error + " (installation folder " + current_folder() + ")";
        return false;
    }
    setup_fixed_function_lights(s.device);
    return true;
}

void create_long_lived_objects(App_State_Record& s) {
    // The character model ("Wob_Idles.X"), the behaviour ("walk_test.xml"), the ragdoll
    // and the segment sequencer are created here, in that order.
    s.mesh = new CCharacterMesh;
    load_character(s, s.device, *s.mesh, "Wob_Idles.X");
    s.behavior = new wob_behavior;
    s.behavior->load_file("walk_test.xml", s.mesh);
    s.ragdoll = new Wobbleto_Ragdoll(s.device, s.mesh, ragdoll_settings(s));
    s.mixer = new Mix_Control_Sequencer;

    // The character thread draws with the device from here on.
    if (s.device) s.device->ReleaseCurrent();
}

// Absolute, because StatusNotifierItem hosts read the icons from there themselves.
std::string installation_icon_folder() {
    const std::string cwd = current_folder();
    return (cwd.empty() ? std::string(".") : cwd) + "/icons";
}

// Commands run on the main thread in the order they were posted; Exit ends the loop.
void run_waiting_commands(App_State_Record& s, CommandQueue& queue) {
    queue.acknowledge_wake();
    while (std::optional<int> command = queue.try_take()) {
        if (!handle_command(s, *command)) {
            main_loop_quit();
            return;
        }
    }
    if (s.tray) {
        s.tray->RefreshMenu();
        s.tray->FollowFade(s);
    }
}

}  // namespace

int run_wobbleto() {
    App_State_Record& s = App_State;

    // Ctrl-C, SIGTERM and a logout ask for Exit. Held back before any thread starts, so
    // every thread inherits that, and watched from the start: a start-up that hangs on
    // something still ends when asked.
    hold_termination_requests();
    // Never destroyed: the watcher may post to it until the very end of the process.
    static CommandQueue& queue = *new CommandQueue;
    watch_termination_requests([] { queue.post(kExit); });

    static InstanceLock instance_lock;  // held until the process ends
    const InstanceLockResult lock = instance_lock.acquire(display_name());
    if (lock == InstanceLockResult::held_elsewhere) return 0;
    // Without a lock we can trust, a second copy could be running on this display.
    if (lock == InstanceLockResult::unavailable) return startup_failure(instance_lock.why());

    std::string why;
    if (!enter_installation_folder(&why)) return startup_failure(why);
    why = character_display_problem();
    if (!why.empty()) return startup_failure(why);
    static DeviceFramework framework(make_render_device);  // until the process ends; Exit shuts it down
    if (!create_device(s, framework, &why)) return startup_failure(why);
    create_long_lived_objects(s);
    // Changes come from both threads; the main loop writes them a moment later, Exit at once.
    SettingsKeeper settings(settings_file_path(), [] { queue.post(kSaveSettingsSoon); });
    s.settings = &settings;
    apply_kept_settings(s, settings.Load());
    s.start_time = std::time(nullptr);
    register_autostart(executable_path());
    s.start_at_login = autostart_switched_on() ? 1 : 0;

    s.command_queue = &queue;
    // GTK's X error handlers go in here; ours replace them after, so a lost X server ends
    // the process with code 0 from GTK's connection too.
    if (!main_loop_open_display() && !display_name().empty())
        std::fprintf(stderr, "Wobbleto: cannot open the display %s for the tray icon\n", display_name().c_str());
    end_process_on_display_loss(main_loop_native_display());
    // The character starts before the tray icon is made: its first frame needs nothing of
    // the tray, and the icon's set-up runs beside it. The error handlers are in place by now.
    handle_command(s, kStartCharacterAtStartup);
    TrayWindow tray_window;
    if (main_loop_has_display()) tray_window.Create(s, queue, installation_icon_folder());
    main_loop_watch_readable(queue.wake_fd(), [&s] { run_waiting_commands(s, queue); });
    main_loop_run();
    close_about_box(s);
    s.tray = nullptr;
    s.command_queue = nullptr;
    s.settings = nullptr;
    return 0;
}
