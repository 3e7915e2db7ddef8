/*
 * Limits the allocator's arenas, then returns what run_wobbleto returns.
 */
#include "app/startup.h"
#include "framework/system/process_memory.h"

int main() {
    limit_allocator_arenas();
    return run_wobbleto();
}
