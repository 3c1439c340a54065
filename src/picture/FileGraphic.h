#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/Graphic.h"
#include "picture/PictureFiles.h"

// A graphic that is shown from the file it was loaded from and saved as
// exactly that file: the JPEG image, the icon and the metafile. It keeps the
// bytes, writes them back, and bounds the file it reads whole.
class TFileGraphic : public TGraphic {
public:
    // Reads the file whole and gives it to LoadFromBytes. EFOpenError when it
    // cannot be opened; a file larger than MaxFileBytes() is refused from its
    // size, before anything is read, with RefuseLargeFile(): the kind's own
    // refusal, so that the user reads the message the format gives any file
    // that holds no picture it can show.
    void LoadFromFile(const std::string& name) final;
    // Reads the graphic from a file's bytes and keeps them (KeepFile). A
    // failure leaves the graphic as it was.
    virtual void LoadFromBytes(FileBytes&& bytes) = 0;
    // Writes exactly the bytes that were loaded; nothing before a load.
    void SaveToSink(ByteSink& sink) const final;

protected:
    TFileGraphic() = default;
    // Called by LoadFromBytes once the bytes are accepted.
    void KeepFile(FileBytes&& bytes) { file_ = std::move(bytes); }
    std::span<const std::uint8_t> File() const { return file_.span(); }

private:
    virtual std::uint64_t MaxFileBytes() const = 0;
    [[noreturn]] virtual void RefuseLargeFile() const = 0;

    FileBytes file_;
};
