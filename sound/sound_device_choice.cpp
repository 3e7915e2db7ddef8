/*
 * Picks the device at build time: OpenAL when it is compiled in, otherwise a silent device that
 * carries the reason.
 */
#include "sound/sound_device_choice.h"

#ifdef WOBBLETO_HAVE_OPENAL
#include "framework/backends/openal/openal_sound_device.h"
#endif

std::unique_ptr<SoundDevice> make_sound_device() {
#ifdef WOBBLETO_HAVE_OPENAL
    return make_openal_sound_device();
#else
    return make_null_sound_device("this build has no audio backend");
#endif
}
