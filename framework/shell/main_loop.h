// The main thread's event loop. The platform's toolkit runs on it when a display is there;
// without one the loop still dispatches commands and timers. The shell backend defines it.
#pragma once

#include <functional>

using LoopSourceId = unsigned;

// Opens the toolkit on the display once. False (and the loop stays plain) without a display.
bool main_loop_open_display();
bool main_loop_has_display();
// The toolkit's own display connection once it is open (an Xlib Display* on X11); null before.
void* main_loop_native_display();

// Runs until main_loop_quit.
void main_loop_run();
void main_loop_quit();

// Calls back on the loop's thread whenever fd is readable; the callback must consume it.
LoopSourceId main_loop_watch_readable(int fd, std::function<void()> on_readable);
// Calls back every interval until it returns false (or the source is removed). The seconds
// form uses the coarse timer so several wake-ups of the process can share one.
LoopSourceId main_loop_add_timeout_ms(unsigned milliseconds, std::function<bool()> on_timeout);
LoopSourceId main_loop_add_timeout_seconds(unsigned seconds, std::function<bool()> on_timeout);
// Removes a source; 0 and ids already gone are ignored.
void main_loop_remove(LoopSourceId id);
