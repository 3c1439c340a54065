#pragma once

#include <exception>
#include <string>

// The failures a user sees. Each carries the message the error box shows;
// nothing in the program catches them except the application object.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EJPEG : public Exception {
public:
    using Exception::Exception;
};

// A picture too large for this machine's memory.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The messages, in one place so that every raiser words them the same.
namespace messages {
inline constexpr const char* kCanOnlyModifyBitmap = "Can only modify an image if it contains a bitmap";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kStreamWrite = "Stream write error";
inline constexpr const char* kBitmapInvalid = "Bitmap image is not valid";
inline constexpr const char* kIconInvalid = "Icon image is not valid";
inline constexpr const char* kMetafileInvalid = "Metafile is not valid";
inline constexpr const char* kNoMemoryForPicture = "Not enough memory for the picture";
inline std::string CannotOpenFile(const std::string& name) { return "Cannot open file " + name; }
inline std::string CannotCreateFile(const std::string& name) { return "Cannot create file " + name; }
inline std::string UnknownExtension(const std::string& ext) { return "Unknown picture file extension (." + ext + ")"; }
inline std::string JpegError(int code) { return "JPEG error #" + std::to_string(code); }
inline std::string OutOfMemoryForBitmap(long long w, long long h) {
    return "Not enough memory for a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
}
}  // namespace messages
