// The desktop's size in pixels, as the windows backend sees it.
#pragma once

// False when there is no desktop to ask (no display); the sizes are then left alone.
bool query_desktop_size(int* width, int* height);
