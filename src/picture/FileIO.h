#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "picture/Graphic.h"

// A whole file read into memory. Large files get the huge-page allocation of
// bitmaps, so reading them does not stall on page faults.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::size_t size);  // uninitialised; throws EOutOfResources
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    static FileBytes Copy(std::span<const std::uint8_t> bytes);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads a file whole. Fails with EFOpenError ("Cannot open file <name>") when
// it cannot be opened, EReadError when reading it fails.
FileBytes ReadWholeFile(const std::string& name);

// Writes a file through `produce` so that the old file survives any failure:
// the bytes go to a temporary file in the same folder, which replaces the
// target only once everything was written. Fails with EFCreateError
// ("Cannot create file <name>") or EWriteError ("Stream write error").
void WriteFileReplacing(const std::string& name, const std::function<void(ByteSink&)>& produce);

// A sink that collects bytes in memory (tests, and graphics that need them).
class MemorySink : public ByteSink {
public:
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override;
    std::vector<std::uint8_t> bytes;
};
