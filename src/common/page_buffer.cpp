/*
 * Allocates page-aligned blocks, or adopts the whole pages of a moved-in string, and fills them by
 * bounded appends. The destructor and move assignment free only allocated blocks; a string-backed
 * block is freed along with the string that owns it. Appends only ever grow size_, which stays at
 * most capacity_, so prefault and padToPage write within the block.
 */
#include "common/page_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <malloc.h>
#endif

#include "common/huge_pages.h"

namespace ms {

namespace {
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

char* allocateAligned(size_t alignment, size_t bytes) {
#ifdef _WIN32
    return static_cast<char*>(_aligned_malloc(bytes, alignment));
#else
    return static_cast<char*>(std::aligned_alloc(alignment, bytes));
#endif
}

void release(char* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}
}  // namespace

PageBuffer::PageBuffer(size_t capacity) {
    // A whole number of pages, so padToPage() always stays inside the block.
    const size_t alignment = capacity >= kHugePage ? kHugePage : kPage;
    // A capacity of 0 still gets one page; capacity 5000 gives 8192 bytes, and 3 MiB gives 4 MiB
    // with 2 MiB alignment. The size is thus a multiple of the alignment, as aligned_alloc
    // requires.
    const size_t bytes = roundUp(capacity == 0 ? 1 : capacity, alignment);
    data_ = allocateAligned(alignment, bytes);
    // On failure capacity_ stays 0, so every non-empty append is refused.
    if (!data_) return;
    capacity_ = bytes;
    preferHugePages(data_, bytes);
}

PageBuffer::PageBuffer(std::string&& storage) {
    const auto begin = reinterpret_cast<uintptr_t>(storage.data());
    const uintptr_t first = roundUp(begin, kPage);
    const uintptr_t end = (begin + storage.size()) / kPage * kPage;
    // With less than one whole page the string is not moved from, and the block stays empty.
    if (end <= first) return;
    storage_ = std::make_unique<std::string>(std::move(storage));
    // A long string's bytes stay where they are when the string is moved.
    data_ = storage_->data() + (first - begin);
    capacity_ = end - first;
}

PageBuffer::~PageBuffer() {
    if (!storage_) release(data_);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      storage_(std::move(other.storage_)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        if (!storage_) release(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        storage_ = std::move(other.storage_);
    }
    return *this;
}

bool PageBuffer::append(std::string_view bytes) {
    // Cannot wrap around, since size_ never exceeds capacity_.
    if (bytes.size() > capacity_ - size_) return false;
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

void PageBuffer::prefault() {
    if (data_) std::memset(data_ + size_, 0, capacity_ - size_);
}

size_t PageBuffer::padToPage() {
    const size_t padded = roundUp(size_, kPage);
    if (data_ && padded > size_) std::memset(data_ + size_, 0, padded - size_);
    return padded;
}

}  // namespace ms
