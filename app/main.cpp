#include "app/startup.h"
#include "framework/process_memory.h"

int main() {
    limit_allocator_arenas();
    return run_wobbleto();
}
