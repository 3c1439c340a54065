#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "io/ByteSink.h"
#include "io/LargeBuffer.h"

#include <sys/uio.h>

// A whole file read into memory. Large files get the huge-page allocation of
// bitmaps, so reading them does not stall on page faults.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::size_t size) : buffer_(size) {}  // uninitialised; throws EOutOfResources

    static FileBytes Copy(std::span<const std::uint8_t> bytes);

    std::uint8_t* data() { return buffer_.data(); }
    const std::uint8_t* data() const { return buffer_.data(); }
    std::size_t size() const { return buffer_.size(); }
    bool empty() const { return buffer_.size() == 0; }
    std::span<const std::uint8_t> span() const { return {buffer_.data(), buffer_.size()}; }

private:
    LargeBuffer buffer_;
};

// After a scatter or gather call moved `done` bytes of `pieces` (from index
// `first` on): steps `first` past the pieces it finished and trims the one it
// stopped inside, so the call can simply be repeated.
void AdvancePieces(std::span<iovec> pieces, std::size_t& first, std::size_t done);

// An open file descriptor, closed with the handle.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&&) = delete;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens a picture file for reading and tells its size. Only regular files
// count: a folder, a pipe or a device is no picture, and reading one could
// block or never end. Fails with EFOpenError ("Cannot open file <name>").
FileHandle OpenForReading(const std::string& name, std::uint64_t& size);

// Reads a file whole. Fails with EFOpenError ("Cannot open file <name>") when
// it cannot be opened, EReadError when reading it fails.
FileBytes ReadWholeFile(const std::string& name);

// Writes a file through `produce` so that the old file survives any failure:
// the bytes go to a temporary file in the same folder, which replaces the
// target only once everything was written. Fails with EFCreateError
// ("Cannot create file <name>") or EWriteError ("Stream write error").
void WriteFileReplacing(const std::string& name, const std::function<void(ByteSink&)>& produce);
