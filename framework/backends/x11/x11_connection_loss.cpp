#include "framework/backends/x11/x11_connection_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace {

// Xlib cannot go on with a lost connection (calls after it crash), and the thread that
// noticed may be deep inside the toolkit or the frame loop: no orderly Exit can run from
// here, and exit() would run static destructors under the other threads. Nothing of the
// program needs saving, and the kernel frees the lock, the sound device and the memory.
[[noreturn]] void end_process() {
    static const char message[] = "Wobbleto: the connection to the X server was lost; ending.\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(0);
}

int on_io_error(Display*) { end_process(); }

void on_io_error_exit(Display*, void*) { end_process(); }

}  // namespace

void end_process_on_x11_connection_loss(void* xlib_display) {
    XSetIOErrorHandler(on_io_error);
    // Reached when some library puts the default IO error handler back, which returns.
    if (xlib_display) XSetIOErrorExitHandler(static_cast<Display*>(xlib_display), on_io_error_exit, nullptr);
}
