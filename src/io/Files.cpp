#include "io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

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

namespace {

// What MoveAll did: the bytes it moved, and whether it stopped at a failure
// rather than at the end of a file.
struct Moved {
    std::uint64_t bytes = 0;
    bool failed = false;
};

// Moves `pieces` through `call`, a scatter or gather system call over
// `count` pieces from `at`, the bytes moved so far given for calls that take
// an offset, until every piece is done, a call moves nothing (the end of a
// file) or fails. The one place where a call cut off by a signal is made
// again.
template <class Call>
Moved MoveAll(std::span<iovec> pieces, const Call& call) {
    Moved moved;
    std::size_t first = 0;
    while (first < pieces.size()) {
        if (pieces[first].iov_len == 0) {
            ++first;
            continue;
        }
        const int count = int(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t n = call(&pieces[first], count, moved.bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            moved.failed = n < 0;
            break;
        }
        moved.bytes += std::uint64_t(n);
        AdvancePieces(pieces, first, std::size_t(n));
    }
    return moved;
}

// Reads into `pieces` from `offset` on.
Moved ReadAll(int fd, std::uint64_t offset, std::span<iovec> pieces) {
    return MoveAll(pieces, [&](const iovec* at, int count, std::uint64_t done) {
        return ::preadv(fd, at, count, off_t(offset + done));
    });
}

}  // namespace

FileBytes FileBytes::TryAllocate(std::size_t size) {
    FileBytes bytes;
    bytes.buffer_ = LargeBuffer::TryAllocate(size);
    return bytes;
}

FileBytes FileBytes::TryCopy(std::span<const std::uint8_t> bytes) {
    FileBytes copy = TryAllocate(bytes.size());
    if (copy.size() == bytes.size() && !bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileStatus TryOpenForReading(const std::string& name, FileHandle& file, std::uint64_t& size) {
    // Non-blocking, so that opening a pipe with no writer cannot hang us
    // before we see it is no regular file.
    FileHandle opened(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileStatus::CannotOpen;
    size = std::uint64_t(st.st_size);
    file = std::move(opened);
    return FileStatus::Ok;
}

FileStatus TryReadWholeFile(const std::string& name, std::uint64_t maxSize, FileBytes& bytes) {
    std::uint64_t size = 0;
    FileHandle fd;
    if (const FileStatus status = TryOpenForReading(name, fd, size); status != FileStatus::Ok) return status;
    if (size > maxSize) return FileStatus::TooLarge;
    if (size > SIZE_MAX) return FileStatus::OutOfMemory;
    FileBytes read = FileBytes::TryAllocate(std::size_t(size));
    if (read.size() != size) return FileStatus::OutOfMemory;
    iovec whole{read.data(), read.size()};
    const Moved moved = ReadAll(fd.get(), 0, {&whole, 1});
    if (moved.failed) return FileStatus::ReadFailed;
    // Fewer bytes when the file shrank while we read it.
    const auto done = std::size_t(moved.bytes);
    if (done < read.size()) {
        read = FileBytes::TryCopy(read.span().first(done));
        if (read.size() != done) return FileStatus::OutOfMemory;
    }
    bytes = std::move(read);
    return FileStatus::Ok;
}

FileStatus TryReadAt(const FileHandle& file, std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces,
                     std::uint64_t& done) {
    std::vector<iovec> list;
    list.reserve(pieces.size());
    for (const std::span<std::uint8_t> piece : pieces) list.push_back({piece.data(), piece.size()});
    const Moved moved = ReadAll(file.get(), offset, list);
    done = moved.bytes;
    return moved.failed ? FileStatus::ReadFailed : FileStatus::Ok;
}

void FileSink::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size >= sizeof buffer_) {
        Flush();
        iovec piece{const_cast<std::uint8_t*>(p), size};
        WriteAll({&piece, 1});
        return;
    }
    if (used_ + size > sizeof buffer_) Flush();
    std::memcpy(buffer_ + used_, p, size);
    used_ += size;
}

void FileSink::WritePieces(std::span<const std::span<const std::uint8_t>> pieces) {
    Flush();
    std::vector<iovec> list;
    list.reserve(pieces.size());
    for (const std::span<const std::uint8_t> piece : pieces)
        list.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
    WriteAll(list);
}

void FileSink::Flush() {
    iovec piece{buffer_, used_};
    WriteAll({&piece, 1});
    used_ = 0;
}

void FileSink::WriteAll(std::span<iovec> pieces) {
    if (status_ != FileStatus::Ok) return;
    std::uint64_t total = 0;
    for (const iovec& piece : pieces) total += piece.iov_len;
    const Moved moved =
        MoveAll(pieces, [&](const iovec* at, int count, std::uint64_t) { return ::writev(fd_, at, count); });
    if (moved.bytes < total) status_ = FileStatus::WriteFailed;
}

namespace {
std::string FolderOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

// As many links in a row as the system itself follows before it gives up on
// a name (ELOOP).
constexpr int kMaxLinksFollowed = 40;

// The file that saving under `name` replaces: a symbolic link, or a chain of
// them, is followed to the name it finally points to, so that the link stays
// a link and the file behind it gets the bytes. A link that points to nothing
// yet names the file to make. False for a chain that does not end (a loop)
// or a link that cannot be read.
bool FileBehindLinks(const std::string& name, std::string& file) {
    file = name;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (followed == kMaxLinksFollowed) return false;
        // The system holds no link longer than a path may be.
        char target[PATH_MAX];
        const ssize_t length = ::readlink(file.c_str(), target, sizeof target);
        if (length <= 0 || std::size_t(length) >= sizeof target) return false;
        const std::string points(target, std::size_t(length));
        // A relative link counts from the folder that holds it.
        const std::string folder = FolderOf(file);
        file = points.front() == '/' ? points : (folder == "/" ? "" : folder) + "/" + points;
    }
}

// Past the file-size limit the system sends SIGXFSZ, whose default action
// ends the process; ignored, the write returns EFBIG and the save fails like
// any other short write. Set on every save (one system call), so that no
// code that changed it in between can bring the default back.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// A temporary file removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : name_(std::move(pattern)), fd_(::mkstemp(name_.data())) {
        if (fd_.get() >= 0)
            ::fcntl(fd_.get(), F_SETFD, FD_CLOEXEC);
        else
            name_.clear();
    }
    ~TemporaryFile() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Made() const { return !name_.empty(); }
    int fd() const { return fd_.get(); }
    bool Close() { return ::close(fd_.release()) == 0; }
    bool RenameTo(const std::string& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    std::string name_;
    FileHandle fd_;
};
}  // namespace

FileStatus TryWriteFileReplacing(const std::string& name, const std::function<void(FileSink&)>& produce) {
    IgnoreFileSizeSignal();
    // The temporary file goes beside the file behind any links, and is
    // renamed over that file, not over the link.
    std::string file;
    if (!FileBehindLinks(name, file)) return FileStatus::CannotCreate;
    // A folder, a device or a pipe in the way, or a folder that is missing or
    // closed to us, is found before anything is written: only a regular file
    // is ever replaced.
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return FileStatus::CannotCreate;
    if (exists && ::access(file.c_str(), W_OK) != 0) return FileStatus::CannotCreate;

    TemporaryFile temp(FolderOf(file) + "/.pictoval-save-XXXXXX");
    if (!temp.Made()) return FileStatus::CannotCreate;
    {
        // On the heap: its buffer is too large for a thread's stack.
        const auto sink = std::make_unique<FileSink>(temp.fd());
        produce(*sink);
        sink->Flush();
        if (sink->Status() != FileStatus::Ok) return sink->Status();
    }
    // The replaced file keeps its permissions; a new one gets the usual ones
    // for a user's file.
    mode_t mode = 0666;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(temp.fd(), mode);
    if (!temp.Close()) return FileStatus::WriteFailed;
    if (!temp.RenameTo(file)) return FileStatus::CannotCreate;
    return FileStatus::Ok;
}
