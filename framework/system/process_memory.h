// What the allocator keeps of the process's memory.
#pragma once

// Fewer allocator arenas: the threads that allocate rarely do so at once, and each extra
// arena keeps its own free pages. Call before any thread starts.
void limit_allocator_arenas();

// Hands the pages that start-up freed back to the system.
void return_freed_memory();
