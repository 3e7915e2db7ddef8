#include "framework/system/url_opener.h"

#include <cstdio>

#include "framework/system/process_spawn.h"

bool open_url(const char* address) {
    // A null or empty address is refused without starting anything.
    if (!address || !*address) return false;
    std::string why;
    if (start_detached_process({kUrlOpener, address}, &why)) return true;
    std::fprintf(stderr, "Wobbleto: cannot start %s to open %s (%s)\n", kUrlOpener, address, why.c_str());
    return false;
}

std::string file_url(const std::string& absolute_path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolute_path) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 15];
        }
    }
    return url;
}
