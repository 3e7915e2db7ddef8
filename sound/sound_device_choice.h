// The audio device the player opens: OpenAL Soft where it was built, else the silent one.
#pragma once

#include <memory>

#include "framework/audio/sound_device.h"

std::unique_ptr<SoundDevice> make_sound_device();
