// The scene: the device callbacks and their device objects (effect, effect pool,
// environment cube), the fixed-function lights, the camera's per-frame work (scene step)
// and the drawing of the character into its render target.
#pragma once

#include "framework/render/device_framework.h"

struct App_State_Record;
class CharacterPresentation;

// Device-choice callbacks; user_context is the App_State_Record.
bool IsDeviceAcceptable(const DeviceCaps& caps, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format, bool windowed,
                        void* user_context);
bool ModifyDeviceSettings(DeviceSettings* settings, const DeviceCaps& caps, void* user_context);

// Device callbacks; user_context is the App_State_Record.
HRESULT OnCreateDevice(RenderDevice* device, void* user_context);
HRESULT OnResetDevice(RenderDevice* device, void* user_context);
void OnLostDevice(void* user_context);
void OnDestroyDevice(void* user_context);

// Registers the four device callbacks, in the order created, reset, lost, destroyed.
void register_device_callbacks(DeviceFramework& framework, App_State_Record& s);

// The three directional lights of the fixed-function drawing, set once after the device is made.
void setup_fixed_function_lights(RenderDevice* device);

// Places the camera's view of the character for this frame and moves it home (every frame
// and once when the character thread starts).
void scene_step(App_State_Record& s);

// Draws the character into the presentation's target and copies it into system memory.
// Without a device the copy stays as it was.
void render_character(App_State_Record& s, CharacterPresentation& presentation);
