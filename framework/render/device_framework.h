// The device framework: makes the one rendering device and calls the program's device
// callbacks around it.
//
// Order of calls: CreateDevice asks "device acceptable" and then "modify device settings",
// makes the device and calls "created" and "reset"; Shutdown calls "lost" and "destroyed".
// A failing "created" or "reset" callback is reported on stderr, the callbacks that undo it
// run ("lost" after a failed reset, then "destroyed"), and the program goes on without a
// device (GetDevice returns null).
#pragma once

#include <memory>
#include <string>

#include "framework/render/render_device.h"
#include "framework/result.h"

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };
enum D3DFORMAT { D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22 };

constexpr unsigned D3DCREATE_MULTITHREADED = 0x00000004u;
constexpr unsigned D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020u;
constexpr unsigned D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040u;

struct DeviceSettings {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    D3DFORMAT AdapterFormat = D3DFMT_X8R8G8B8;
    D3DFORMAT BackBufferFormat = D3DFMT_X8R8G8B8;
    unsigned BehaviorFlags = 0;
    int BackBufferWidth = 0, BackBufferHeight = 0;
    bool Windowed = true;
};

using IsDeviceAcceptableCallback = bool (*)(const DeviceCaps& caps, D3DFORMAT adapter_format,
                                            D3DFORMAT back_buffer_format, bool windowed, void* user_context);
using ModifyDeviceSettingsCallback = bool (*)(DeviceSettings* settings, const DeviceCaps& caps, void* user_context);
using DeviceCreatedCallback = HRESULT (*)(RenderDevice* device, void* user_context);
using DeviceResetCallback = HRESULT (*)(RenderDevice* device, void* user_context);
using DeviceLostCallback = void (*)(void* user_context);
using DeviceDestroyedCallback = void (*)(void* user_context);

// Makes the platform's device, current on the calling thread; null with the reason in
// error when none can be had.
using DeviceFactory = std::unique_ptr<RenderDevice> (*)(std::string* error);

// Says on stderr that the slow reference rasteriser was chosen.
void show_reference_rasteriser_warning();

class DeviceFramework {
public:
    explicit DeviceFramework(DeviceFactory factory);
    ~DeviceFramework();
    DeviceFramework(const DeviceFramework&) = delete;
    DeviceFramework& operator=(const DeviceFramework&) = delete;

    void SetCallbackDeviceCreated(DeviceCreatedCallback callback, void* user_context = nullptr);
    void SetCallbackDeviceReset(DeviceResetCallback callback, void* user_context = nullptr);
    void SetCallbackDeviceLost(DeviceLostCallback callback, void* user_context = nullptr);
    void SetCallbackDeviceDestroyed(DeviceDestroyedCallback callback, void* user_context = nullptr);

    // There is no command line or hot key handling here; show_messages sends the
    // framework's error messages to stderr.
    HRESULT Init(bool parse_command_line, bool handle_default_hotkeys, bool show_messages, bool handle_alt_enter);

    // Makes the device (left current on the calling thread) and its objects. The suggested
    // size is that of the framework's own back buffer, which is never shown.
    HRESULT CreateDevice(bool windowed, int suggested_width, int suggested_height,
                         IsDeviceAcceptableCallback is_acceptable, ModifyDeviceSettingsCallback modify_settings,
                         void* user_context = nullptr);
    RenderDevice* GetDevice() const { return device_.get(); }
    const DeviceSettings& GetDeviceSettings() const { return settings_; }

    // Lost, then reset: what a display change would do.
    HRESULT ResetDevice();

    // Lost and destroyed callbacks, then the device goes. Safe to call more than once.
    void Shutdown(int exit_code);
    int GetExitCode() const { return exit_code_; }

private:
    void report(const char* message) const;
    void release_device();
    // The reset callback; the lost one only after a reset.
    HRESULT reset_objects();
    void lose_objects();

    DeviceFactory factory_;
    std::unique_ptr<RenderDevice> device_;
    DeviceSettings settings_;
    bool show_messages_ = true;
    bool objects_created_ = false;
    bool objects_reset_ = false;
    int exit_code_ = 0;

    // A callback with the context it was set with.
    template <class Function>
    struct Callback {
        Function call = nullptr;
        void* user = nullptr;
    };
    Callback<DeviceCreatedCallback> created_;
    Callback<DeviceResetCallback> reset_;
    Callback<DeviceLostCallback> lost_;
    Callback<DeviceDestroyedCallback> destroyed_;
};
