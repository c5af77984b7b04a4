// What the machine itself allows: the floor that no loader of this text can beat.
#pragma once

#include "BenchCore.h"

#include <string>

namespace bench {

// Copying bytes between two buffers already in memory.
Result MemoryCopy(const RunPolicy& policy, size_t bytes);

// Reading a file into memory and widening each byte to a UTF-16 unit in freshly allocated memory, in a
// plain loop: what loading that file as single-byte text costs at the least.
Result ReadAndWiden(const RunPolicy& policy, const std::string& path);

// The memory a store may use for this text: two bytes per character and forty per paragraph.
Result StoreMemoryBound(double chars, double paragraphs);

} // namespace bench
