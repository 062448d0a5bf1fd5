/*
 * Asks for huge pages for the whole 2 MiB pages of a block, and reserves string room that way.
 */
#include "common/huge_pages.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace ms {

void preferHugePages([[maybe_unused]] const void* data, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<uintptr_t>(data);
    // Start rounds up and end rounds down to 2 MiB, so only whole huge pages inside the block are
    // advised.
    const uintptr_t first = (begin + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    const uintptr_t last = (begin + bytes) & ~(uintptr_t{kHugePage} - 1);
    if (data && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void reserveLarge(std::string& text, size_t bytes) {
    text.reserve(bytes);
    preferHugePages(text.data(), text.capacity());
}

}  // namespace ms
