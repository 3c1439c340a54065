#pragma once

#include <cstddef>
#include <cstdint>

// Owns the bytes of a bitmap. Large buffers are 2 MiB aligned and advised for
// transparent huge pages: the first touch of a fresh 4 KiB page costs far more
// than copying it, so without this a big picture spends most of its loading
// time in page faults.
class LargeBuffer {
public:
    LargeBuffer() = default;
    // `size` uninitialised bytes, or an empty buffer when the memory cannot be
    // had: a caller that asked for more than 0 bytes checks size().
    static LargeBuffer TryAllocate(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The same allocation for other large, short-lived buffers (a file read whole).
void* AllocateLarge(std::size_t size);  // nullptr on failure
void FreeLarge(void* p);
