#include "io/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void* AllocateLarge(std::size_t size) {
    if (size == 0) size = 1;
    if (size < kHugePage) return std::malloc(size);
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < size) return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, rounded) != 0) return nullptr;
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeLarge(void* p) { std::free(p); }

LargeBuffer LargeBuffer::TryAllocate(std::size_t size) {
    LargeBuffer buffer;
    if (size == 0) return buffer;
    buffer.data_ = static_cast<std::uint8_t*>(AllocateLarge(size));
    if (buffer.data_) buffer.size_ = size;
    return buffer;
}

LargeBuffer::~LargeBuffer() { FreeLarge(data_); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        FreeLarge(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}
