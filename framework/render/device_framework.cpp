/*
 * Drives one RenderDevice through its life. CreateDevice takes it from the factory, lets the
 * program's callbacks vet and adjust the settings, then runs the "created" and "reset" callbacks.
 * ResetDevice runs "lost" and then "reset"; release_device runs "lost" and "destroyed" and frees
 * the device. Two flags record which callbacks have run, so each undoing callback follows its
 * partner, and only once.
 */
#include "framework/render/device_framework.h"

#include <cstdio>

#include "framework/render/device_messages.h"

void show_reference_rasteriser_warning() { std::fprintf(stderr, "%s\n", device_messages::kReferenceRasteriser); }

DeviceFramework::DeviceFramework(DeviceFactory factory) : factory_(factory) {}

// Uses the exit code last given to Shutdown; release_device does nothing if the device is already
// gone.
DeviceFramework::~DeviceFramework() { Shutdown(exit_code_); }

void DeviceFramework::SetCallbackDeviceCreated(DeviceCreatedCallback callback, void* user_context) {
    created_ = {callback, user_context};
}
void DeviceFramework::SetCallbackDeviceReset(DeviceResetCallback callback, void* user_context) {
    reset_ = {callback, user_context};
}
void DeviceFramework::SetCallbackDeviceLost(DeviceLostCallback callback, void* user_context) {
    lost_ = {callback, user_context};
}
void DeviceFramework::SetCallbackDeviceDestroyed(DeviceDestroyedCallback callback, void* user_context) {
    destroyed_ = {callback, user_context};
}

// Only show_messages is kept; the other flags are ignored.
HRESULT DeviceFramework::Init(bool, bool, bool show_messages, bool) {
    show_messages_ = show_messages;
    return S_OK;
}

void DeviceFramework::report(const char* message) const {
    if (show_messages_) std::fprintf(stderr, "%s\n", message);
}

HRESULT DeviceFramework::CreateDevice(bool windowed, int suggested_width, int suggested_height,
                                      IsDeviceAcceptableCallback is_acceptable,
                                      ModifyDeviceSettingsCallback modify_settings, void* user_context) {
    // A second call keeps the existing device and reruns no callbacks.
    if (device_) return S_OK;
    std::string why;
    // A null factory counts as no device; why then stays empty, which the message prints as "no
    // backend".
    std::unique_ptr<RenderDevice> device = factory_ ? factory_(&why) : nullptr;
    if (!device) {
        if (show_messages_)
            std::fprintf(stderr, "%s (%s). %s\n", device_messages::kNoDevice, why.empty() ? "no backend" : why.c_str(),
                         device_messages::kDrawingOff);
        return E_FAIL;
    }
    const DeviceCaps& caps = device->GetCaps();

    // The off-screen device draws into its own targets, so adapter and back buffer share
    // the 32-bit format of the character's target.
    if (is_acceptable && !is_acceptable(caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed, user_context)) {
        report(device_messages::kNoAcceptableDevice);
        report(device_messages::kDrawingOff);
        return E_FAIL;
    }
    DeviceSettings settings;
    // Type and vertex processing come from the caps before modify_settings can change them.
    settings.DeviceType = caps.reference_rasteriser ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    settings.BehaviorFlags = caps.hardware_transform_and_lighting ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                  : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    settings.BackBufferWidth = suggested_width;
    settings.BackBufferHeight = suggested_height;
    settings.Windowed = windowed;
    if (modify_settings && !modify_settings(&settings, caps, user_context)) {
        report(device_messages::kNoAcceptableDevice);
        report(device_messages::kDrawingOff);
        return E_FAIL;
    }
    // Settings and device are kept only after both checks pass; on an earlier return the local
    // device is destroyed.
    settings_ = settings;
    device_ = std::move(device);

    HRESULT hr = created_.call ? created_.call(device_.get(), created_.user) : S_OK;
    objects_created_ = true;  // even when partly: "destroyed" releases what was made
    if (FAILED(hr)) {
        report(device_messages::kCreatingObjectsFailed);
        release_device();
        return hr;
    }
    // Runs only after "created" succeeded; on failure release_device still calls "lost", because
    // reset_objects sets the flag.
    hr = reset_objects();
    if (FAILED(hr)) {
        report(device_messages::kResettingObjectsFailed);
        release_device();
        return hr;
    }
    return S_OK;
}

HRESULT DeviceFramework::reset_objects() {
    const HRESULT hr = reset_.call ? reset_.call(device_.get(), reset_.user) : S_OK;
    objects_reset_ = true;  // even when partly: "lost" releases what was made
    return hr;
}

void DeviceFramework::lose_objects() {
    // Clearing the flag makes a second call do nothing until the next reset.
    if (objects_reset_ && lost_.call) lost_.call(lost_.user);
    objects_reset_ = false;
}

HRESULT DeviceFramework::ResetDevice() {
    if (!device_) return E_FAIL;
    HRESULT hr;
    {
        DeviceCurrentScope current(device_.get());
        // "lost" comes before "reset", so objects from the earlier reset are released before new
        // ones are made.
        lose_objects();
        hr = reset_objects();
    }
    if (FAILED(hr)) {
        report(device_messages::kResettingObjectsFailed);
        release_device();
    }
    return hr;
}

void DeviceFramework::release_device() {
    if (!device_) return;
    // The result decides whether ReleaseCurrent is called, after the callbacks have run.
    bool current = device_->MakeCurrent();
    lose_objects();
    // "destroyed" runs only after "created" has run, so a device that failed its checks never gets
    // it.
    if (objects_created_ && destroyed_.call) destroyed_.call(destroyed_.user);
    objects_created_ = false;
    if (current) device_->ReleaseCurrent();
    // The device is freed last, after every callback that might still use it.
    device_.reset();
}

void DeviceFramework::Shutdown(int exit_code) {
    exit_code_ = exit_code;
    release_device();
}
