#pragma once
// PageBuffer: a fixed-capacity byte block aligned to a memory page (to 2 MiB from 2 MiB up, and
// offered to the kernel as huge pages there), so copying tens of megabytes into it costs a few
// page faults instead of thousands, and it can be written to a file unbuffered. Appending past
// the capacity is refused (returns false, nothing appended); a buffer that could not be
// allocated has capacity 0.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ms {

class PageBuffer {
public:
    static constexpr size_t kPage = 4096;

    PageBuffer() = default;
    explicit PageBuffer(size_t capacity);
    // A block made of the memory of a string whose bytes are no longer needed (a load's decoded
    // text once the editor holds it): its pages are in memory already, so filling the block
    // takes no page faults and no second block of that size. The block is the whole pages
    // inside [data(), data() + size()) of the string; empty when there are none.
    explicit PageBuffer(std::string&& storage);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    bool append(std::string_view bytes);
    // Writes every page of the block once, so that filling it later takes no page faults (the
    // contents are left zero; size() is unchanged).
    void prefault();
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }
    // True for a block made of a string's memory.
    bool madeOfString() const { return storage_ != nullptr; }
    // The size rounded up to whole pages, with the bytes past size() zeroed: what an unbuffered
    // write must hand to the kernel (the file is cut back to size() afterwards).
    size_t padToPage();

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;  // always a whole number of pages
    // Owns the memory when the block was made of a string (data_ then points into it).
    std::unique_ptr<std::string> storage_;
};

}  // namespace ms
