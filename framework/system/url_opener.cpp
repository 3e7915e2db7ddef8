#include "framework/system/url_opener.h"

#include <cstdio>

#include "framework/system/process_spawn.h"

bool open_url(const char* address) {
    if (!address || !*address) return false;
    std::string why;
    if (start_detached_process({kUrlOpener, address}, &why)) return true;
    std::fprintf(stderr, "Wobbleto: cannot start %s to open %s (%s)\n", kUrlOpener, address, why.c_str());
    return false;
}
