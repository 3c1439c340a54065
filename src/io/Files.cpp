#include "io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "picture/Exceptions.h"
#include "io/LargeBuffer.h"

void AdvancePieces(std::span<iovec> pieces, std::size_t& first, std::size_t done) {
    while (done > 0 && first < pieces.size()) {
        iovec& piece = pieces[first];
        if (done >= piece.iov_len) {
            done -= piece.iov_len;
            ++first;
        } else {
            piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + done;
            piece.iov_len -= done;
            done = 0;
        }
    }
}

FileBytes FileBytes::Copy(std::span<const std::uint8_t> bytes) {
    FileBytes copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle OpenForReading(const std::string& name, std::uint64_t& size) {
    // Non-blocking, so that opening a pipe with no writer cannot hang us
    // before we see it is no regular file.
    FileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(messages::CannotOpenFile(name));
    size = std::uint64_t(st.st_size);
    return file;
}

FileBytes ReadWholeFile(const std::string& name) {
    std::uint64_t size = 0;
    const FileHandle fd = OpenForReading(name, size);
    FileBytes bytes{std::size_t(size)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError(messages::kStreamRead);
        if (n == 0) break;  // the file shrank while we read it
        done += std::size_t(n);
    }
    if (done < bytes.size()) return FileBytes::Copy(bytes.span().first(done));
    return bytes;
}

namespace {
class FdSink : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        if (size >= sizeof buffer_) {
            Flush();
            WriteAll(p, size);
            return;
        }
        if (used_ + size > sizeof buffer_) Flush();
        std::memcpy(buffer_ + used_, p, size);
        used_ += size;
    }
    void WritePieces(std::span<const std::span<const std::uint8_t>> pieces) override {
        Flush();
        std::vector<iovec> batch;
        for (std::size_t next = 0; next < pieces.size();) {
            batch.clear();
            for (; next < pieces.size() && batch.size() < IOV_MAX; ++next)
                batch.push_back({const_cast<std::uint8_t*>(pieces[next].data()), pieces[next].size()});
            WriteAll(batch);
        }
    }
    void Flush() {
        WriteAll(buffer_, used_);
        used_ = 0;
    }

private:
    void WriteAll(std::vector<iovec>& pieces) {
        std::size_t first = 0;
        while (first < pieces.size()) {
            const ssize_t n = ::writev(fd_, &pieces[first], int(pieces.size() - first));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EWriteError(messages::kStreamWrite);
            AdvancePieces(pieces, first, std::size_t(n));
        }
    }
    void WriteAll(const std::uint8_t* p, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw EWriteError(messages::kStreamWrite);
            p += n;
            size -= std::size_t(n);
        }
    }
    int fd_;
    std::uint8_t buffer_[1 << 16];
    std::size_t used_ = 0;
};

std::string FolderOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}
}  // namespace

void WriteFileReplacing(const std::string& name, const std::function<void(ByteSink&)>& produce) {
    // A folder in the way, or a folder that is missing or closed to us, is
    // found before anything is written.
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(messages::CannotCreateFile(name));
    if (exists && ::access(name.c_str(), W_OK) != 0) throw EFCreateError(messages::CannotCreateFile(name));

    std::string temp = FolderOf(name) + "/.pictoval-save-XXXXXX";
    FileHandle fd(::mkstemp(temp.data()));
    if (fd.get() < 0) throw EFCreateError(messages::CannotCreateFile(name));
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    try {
        auto sink = std::make_unique<FdSink>(fd.get());
        produce(*sink);
        sink->Flush();
        // The replaced file keeps its permissions; a new one gets the usual
        // ones for a user's file.
        mode_t mode = 0666;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        ::fchmod(fd.get(), mode);
        if (::close(fd.release()) != 0) throw EWriteError(messages::kStreamWrite);
        if (::rename(temp.c_str(), name.c_str()) != 0) throw EFCreateError(messages::CannotCreateFile(name));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}
