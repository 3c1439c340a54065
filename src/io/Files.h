#pragma once

// The bottom layer: bytes in and out of files. Nothing here knows pictures or
// the messages a user sees; every failure comes back as a FileStatus, and the
// picture model turns it into its error (picture/PictureFiles.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "io/ByteSink.h"
#include "io/LargeBuffer.h"

#include <sys/uio.h>

enum class FileStatus {
    Ok,
    CannotOpen,  // missing, closed to us, or no regular file
    ReadFailed,
    TooLarge,  // larger than the caller's limit; nothing was allocated
    OutOfMemory,
    CannotCreate,  // no file can be made in its place
    WriteFailed,   // a write fell short: a full disk, a file-size limit
};

// A whole file read into memory. Large files get the huge-page allocation of
// bitmaps, so reading them does not stall on page faults.
class FileBytes {
public:
    FileBytes() = default;
    // `size` uninitialised bytes, or empty when the memory cannot be had.
    static FileBytes TryAllocate(std::size_t size);
    // A copy of `bytes`, or empty when the memory cannot be had.
    static FileBytes TryCopy(std::span<const std::uint8_t> bytes);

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
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens a file for reading and tells its size. Only regular files count: a
// folder, a pipe or a device is no picture, and reading one could block or
// never end (CannotOpen).
FileStatus TryOpenForReading(const std::string& name, FileHandle& file, std::uint64_t& size);

// Reads a file whole into `bytes`. A file larger than `maxSize` is refused
// (TooLarge) from its size alone, before anything is allocated or read.
FileStatus TryReadWholeFile(const std::string& name, std::uint64_t maxSize, FileBytes& bytes);

// A scattered read: the file's bytes from `offset` on go straight into
// `pieces`, one after another, with no buffer of ours between. `done` tells
// how many came: fewer than the pieces hold where the file ends first.
// ReadFailed when the system refuses a read.
FileStatus TryReadAt(const FileHandle& file, std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces,
                     std::uint64_t& done);

// The sink a save writes through: buffered, into one open file. The first
// write that falls short sets Status() to WriteFailed; from then on every
// write is dropped, so the producer may stop at its next look or run on.
class FileSink : public ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override;
    void WritePieces(std::span<const std::span<const std::uint8_t>> pieces) override;
    // Hands the buffered bytes to the system.
    void Flush();
    FileStatus Status() const { return status_; }

private:
    void WriteAll(std::span<iovec> pieces);

    int fd_;
    FileStatus status_ = FileStatus::Ok;
    std::size_t used_ = 0;
    std::uint8_t buffer_[1 << 16];
};

// Writes a file through `produce` so that the old file survives any failure:
// the bytes go to a temporary file in the same folder, which replaces the
// target only once everything was written. A symbolic link (or a chain of
// them) stays as it is: the file it points to is the target, replaced in its
// own folder, or made there when it does not exist yet. CannotCreate when no
// file can be made there or the links lead nowhere (a loop), WriteFailed when
// a write or the closing fails; the temporary file is removed then, and also
// when `produce` throws (the exception passes on).
//
// A process over its file-size limit would be killed by SIGXFSZ in the middle
// of a write; each call makes the process ignore that signal, so that such a
// write simply falls short.
FileStatus TryWriteFileReplacing(const std::string& name, const std::function<void(FileSink&)>& produce);
