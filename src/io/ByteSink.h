#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Where a graphic writes its file bytes. The file-backed sink raises
// EWriteError when a write falls short.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
    void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
    // Several pieces in order (the rows of a bitmap). The file-backed sink
    // hands them to the system together instead of copying them first.
    virtual void WritePieces(std::span<const std::span<const std::uint8_t>> pieces) {
        for (const auto& piece : pieces) Write(piece.data(), piece.size());
    }
};

// A sink that collects bytes in memory (tests, and graphics that need them).
class MemorySink : public ByteSink {
public:
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override;
    std::vector<std::uint8_t> bytes;
};
