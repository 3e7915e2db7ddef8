// The device framework's messages to the user, in one place.
#pragma once

namespace device_messages {
// Printed when the "created" callback fails.
constexpr const char* kCreatingObjectsFailed = "Failed creating Direct3D device objects.";
constexpr const char* kResettingObjectsFailed = "Failed resetting Direct3D device objects.";
// Printed with the factory's reason in parentheses, then kDrawingOff.
constexpr const char* kNoDevice = "No OpenGL 3.3 rendering device could be made";
constexpr const char* kNoAcceptableDevice = "The rendering device does not offer what the program needs.";
// Follows the no-device and not-acceptable messages.
constexpr const char* kDrawingOff = "The character will not be drawn.";
// Printed by show_reference_rasteriser_warning whatever show_messages says.
constexpr const char* kReferenceRasteriser =
    "Warning: the rendering device is a reference rasteriser; drawing will be very slow.";
}  // namespace device_messages
