#include "framework/system/process_memory.h"

// <malloc.h> also brings in <features.h>, which defines __GLIBC__: testing for the macro
// before any system header is included would always take the empty branch.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void limit_allocator_arenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

void return_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
