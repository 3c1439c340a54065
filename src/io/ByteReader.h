#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// Numbers read from bytes in memory that came from a file, never past their
// end. Every decoder reads its headers, tables and records through one of
// these, so that a field a file supplies cannot make it read outside.
//
// A read that does not fit is a failure, and the caller chooses what a
// failure is:
//   - with a failure handler, the reader calls it; the handler throws the
//     caller's own error (a file format raises its message, the bottom layer
//     knows none of them). It should not return.
//   - without one (or should the handler return), the read gives 0, or an
//     empty span, and the reader stays failed: a caller that tolerates damage
//     reads a group of fields and asks ok() once.
// Little-endian unless the name ends in BE (PNG and JPEG are big-endian).
class ByteReader {
public:
    using FailureHandler = void (*)();

    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes, FailureHandler onFailure = nullptr)
        : bytes_(bytes), onFailure_(onFailure) {}

    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::uint64_t Size() const { return bytes_.size(); }
    // False once any read did not fit.
    bool ok() const { return !failed_; }

    // Whether `count` bytes from `at` are there; never a failure.
    bool Has(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    // Whether `count` items of `itemSize` bytes each, from `at`, are there.
    // Written as a division, so that no count a file gives can wrap.
    bool HasItems(std::uint64_t at, std::uint64_t count, std::uint64_t itemSize) const {
        if (at > bytes_.size()) return false;
        return itemSize == 0 || count <= (bytes_.size() - at) / itemSize;
    }

    // Reads at an offset from the start; the cursor stays where it is.
    std::uint8_t U8(std::uint64_t at) {
        const std::uint8_t* p = At(at, 1);
        return p ? p[0] : 0;
    }
    std::uint16_t U16(std::uint64_t at) {
        const std::uint8_t* p = At(at, 2);
        return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    std::uint32_t U32(std::uint64_t at) {
        const std::uint8_t* p = At(at, 4);
        return p ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                       (std::uint32_t(p[3]) << 24)
                 : 0;
    }
    std::int16_t I16(std::uint64_t at) { return std::bit_cast<std::int16_t>(U16(at)); }
    std::int32_t I32(std::uint64_t at) { return std::bit_cast<std::int32_t>(U32(at)); }
    // An IEEE 754 single, as metafiles store transforms and angles.
    float F32(std::uint64_t at) { return std::bit_cast<float>(U32(at)); }
    std::uint16_t U16BE(std::uint64_t at) {
        const std::uint8_t* p = At(at, 2);
        return p ? std::uint16_t((p[0] << 8) | p[1]) : 0;
    }
    std::uint32_t U32BE(std::uint64_t at) {
        const std::uint8_t* p = At(at, 4);
        return p ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
                       std::uint32_t(p[3])
                 : 0;
    }
    // The bytes themselves, without copying.
    std::span<const std::uint8_t> Span(std::uint64_t at, std::uint64_t count) {
        const std::uint8_t* p = At(at, count);
        return p ? std::span<const std::uint8_t>(p, std::size_t(count)) : std::span<const std::uint8_t>();
    }

    // Reads at the cursor, which moves past what was read (and stays where
    // it was when a read does not fit).
    std::uint64_t Position() const { return position_; }
    std::uint64_t Remaining() const { return position_ <= bytes_.size() ? bytes_.size() - position_ : 0; }
    // Whether `count` items of `itemSize` bytes each lie ahead of the
    // cursor; never a failure. Asked before a count the file gives is read.
    bool HasAhead(std::uint64_t count, std::uint64_t itemSize = 1) const {
        return HasItems(position_, count, itemSize);
    }
    void Seek(std::uint64_t at) {
        if (at > bytes_.size()) {
            Fail();
            return;
        }
        position_ = at;
    }
    void Skip(std::uint64_t count) {
        if (!Has(position_, count)) {
            Fail();
            return;
        }
        position_ += count;
    }
    std::uint8_t ReadU8() { return Advance(U8(position_), 1); }
    std::uint16_t ReadU16() { return Advance(U16(position_), 2); }
    std::uint32_t ReadU32() { return Advance(U32(position_), 4); }
    std::int16_t ReadI16() { return Advance(I16(position_), 2); }
    std::int32_t ReadI32() { return Advance(I32(position_), 4); }
    float ReadF32() { return Advance(F32(position_), 4); }
    std::uint16_t ReadU16BE() { return Advance(U16BE(position_), 2); }
    std::uint32_t ReadU32BE() { return Advance(U32BE(position_), 4); }
    std::span<const std::uint8_t> ReadSpan(std::uint64_t count) {
        const std::span<const std::uint8_t> s = Span(position_, count);
        if (s.size() == count) position_ += count;
        return s;
    }

private:
    const std::uint8_t* At(std::uint64_t at, std::uint64_t count) {
        if (!Has(at, count)) {
            Fail();
            return nullptr;
        }
        return bytes_.data() + at;
    }
    void Fail() {
        failed_ = true;
        if (onFailure_) onFailure_();
    }
    template <class T>
    T Advance(T value, std::uint64_t size) {
        if (Has(position_, size)) position_ += size;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    FailureHandler onFailure_ = nullptr;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};
