#include "framework/system/instance_lock.h"

#include <string_view>

namespace {
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "007" and "7" are the same display number to Xlib.
std::string_view without_leading_zeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}
}  // namespace

std::string canonical_display_name(const std::string& display_name) {
    std::string_view name = display_name;
    // A socket path ("/tmp/.X11-unix/X0") names the local display of that number.
    constexpr std::string_view kSocketFolder = "/tmp/.X11-unix/X";
    if (name.substr(0, kSocketFolder.size()) == kSocketFolder && all_digits(name.substr(kSocketFolder.size())))
        return ":" + std::string(without_leading_zeros(name.substr(kSocketFolder.size())));
    const auto colon = name.rfind(':');
    if (colon == std::string_view::npos) return display_name;
    std::string_view host = name.substr(0, colon);
    std::string_view number = name.substr(colon + 1);
    // The screen after the number is the same desktop's other screen.
    if (auto dot = number.find('.'); dot != std::string_view::npos) number = number.substr(0, dot);
    if (all_digits(number)) number = without_leading_zeros(number);
    // "protocol/host": the local protocols reach the local server whatever the host says;
    // TCP is what a bare host name means anyway.
    if (auto slash = host.find('/'); slash != std::string_view::npos && host.substr(0, 1) != "/") {
        std::string_view protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
        if (protocol == "unix" || protocol == "local") host = {};
    }
    // Xlib takes the host "unix" for the local socket, as it does an empty one. Other host
    // names (localhost included) go over TCP and may reach another server, such as one
    // forwarded by ssh, so they stay apart.
    if (host == "unix") host = {};
    return std::string(host) + ":" + std::string(number);
}

std::string instance_lock_name(const std::string& display_name) {
    if (display_name.empty()) return "-Win9x";
    std::string name = canonical_display_name(display_name);
    for (char& c : name)
        if (c == '/') c = '_';
    std::string result = "-" + name;
    if (result.size() > 259) result.resize(259);
    return result;
}
