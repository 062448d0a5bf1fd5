#pragma once
// preferHugePages: asks the kernel to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages, before the block is first written. A large buffer then costs a few page
// faults instead of thousands, and when it is freed it leaves whole huge pages that the next
// large buffer reuses without faulting them in again. Only a hint: blocks under 2 MiB, systems
// without the facility and refusals change nothing.
#include <cstddef>
#include <string>

namespace ms {

constexpr size_t kHugePage = size_t{2} << 20;

void preferHugePages(const void* data, size_t bytes);
// Reserves room for bytes in text and asks for huge pages for that room, before anything is
// written to it: how the large buffers of a file's load are made.
void reserveLarge(std::string& text, size_t bytes);

}  // namespace ms
