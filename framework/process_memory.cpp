/*
 * With glibc, caps malloc at two arenas and trims freed memory; elsewhere both do nothing.
 */
#include "framework/process_memory.h"

#if defined(__GLIBC__)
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
