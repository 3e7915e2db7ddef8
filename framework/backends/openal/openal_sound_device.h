// The sound device on OpenAL Soft. Includes no OpenAL header, so callers need none.
#pragma once

#include <memory>

#include "framework/audio/sound_device.h"

/// The default playback device (ALSOFT_DRIVERS chooses the backend).
std::unique_ptr<SoundDevice> make_openal_sound_device();

/// A loopback device: nothing reaches a sound card; RenderLoopback mixes into memory.
/// Its format is mono 32-bit float at the rate the primary format asks for.
std::unique_ptr<SoundDevice> make_openal_loopback_device();

/// Mixes frames of mono float samples from a loopback device. False for any other device.
bool RenderLoopback(SoundDevice* device, float* samples, int frames);
