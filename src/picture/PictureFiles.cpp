#include "picture/PictureFiles.h"

#include <limits>

#include "picture/Exceptions.h"

namespace {
// Every failure of the byte layer with the message the user sees for it.
[[noreturn]] void Raise(FileStatus status, const std::string& name) {
    switch (status) {
        case FileStatus::CannotOpen: throw EFOpenError(messages::CannotOpenFile(name));
        case FileStatus::ReadFailed: throw EReadError(messages::kStreamRead);
        case FileStatus::OutOfMemory: throw EOutOfResources(messages::kNoMemoryForPicture);
        case FileStatus::CannotCreate: throw EFCreateError(messages::CannotCreateFile(name));
        case FileStatus::WriteFailed: throw EWriteError(messages::kStreamWrite);
        case FileStatus::TooLarge:  // the caller's own refusal, raised there
        case FileStatus::Ok: break;
    }
    throw EInvalidOperation("Unexpected file status");
}

// Stops the producer at the first write that falls short, with the message
// of a short write, instead of letting it run on into a dropped file.
class CheckedSink : public ByteSink {
public:
    CheckedSink(FileSink& file, const std::string& name) : file_(file), name_(name) {}
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override {
        file_.Write(data, size);
        Check();
    }
    void WritePieces(std::span<const std::span<const std::uint8_t>> pieces) override {
        file_.WritePieces(pieces);
        Check();
    }

private:
    void Check() const {
        if (file_.Status() != FileStatus::Ok) Raise(file_.Status(), name_);
    }
    FileSink& file_;
    const std::string& name_;
};
}  // namespace

FileHandle OpenForReading(const std::string& name, std::uint64_t& size) {
    FileHandle file;
    if (const FileStatus status = TryOpenForReading(name, file, size); status != FileStatus::Ok) Raise(status, name);
    return file;
}

std::uint64_t ReadFileAt(const FileHandle& file, std::uint64_t offset,
                         std::span<const std::span<std::uint8_t>> pieces) {
    std::uint64_t done = 0;
    if (const FileStatus status = TryReadAt(file, offset, pieces, done); status != FileStatus::Ok) Raise(status, "");
    return done;
}

bool ReadWholeFileUpTo(const std::string& name, std::uint64_t maxBytes, FileBytes& bytes) {
    FileBytes read;
    const FileStatus status = TryReadWholeFile(name, maxBytes, read);
    if (status == FileStatus::TooLarge) return false;
    if (status != FileStatus::Ok) Raise(status, name);
    bytes = std::move(read);
    return true;
}

FileBytes ReadWholeFile(const std::string& name) {
    FileBytes bytes;
    if (!ReadWholeFileUpTo(name, std::numeric_limits<std::uint64_t>::max(), bytes))
        throw EOutOfResources(messages::kNoMemoryForPicture);
    return bytes;
}

FileBytes CopyFileBytes(std::span<const std::uint8_t> bytes) {
    FileBytes copy = FileBytes::TryCopy(bytes);
    if (copy.size() != bytes.size()) throw EOutOfResources(messages::kNoMemoryForPicture);
    return copy;
}

void WriteFileReplacing(const std::string& name, const std::function<void(ByteSink&)>& produce) {
    const FileStatus status = TryWriteFileReplacing(name, [&](FileSink& file) {
        CheckedSink sink(file, name);
        produce(sink);
    });
    if (status != FileStatus::Ok) Raise(status, name);
}
