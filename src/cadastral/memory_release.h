#pragma once

// Giving memory back to the system. A map of millions of parcels frees hundreds of
// megabytes when the next map replaces it; without this the C library keeps them
// for itself, and every reload in the same window leaves the process larger.

namespace navrik {

// Sets the allocator up for loads spread over several threads: blocks of half a
// megabyte and more come straight from the system and go straight back to it.
// Once per process; later calls do nothing.
void prepare_allocator_for_loads();

// Returns the memory that is free inside the process to the system, where the
// platform allows it. Call once the new map is in place and the old one is gone.
void release_free_memory();

}  // namespace navrik
