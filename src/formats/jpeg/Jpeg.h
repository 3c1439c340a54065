#pragma once

// The JPEG format through libjpeg: TJPEGImage. A format folder over the
// picture model (picture/) and the byte layer (io/), registered at start
// (formats/Formats.h).

#include <cstdint>
#include <memory>
#include <string>

#include "picture/FileGraphic.h"

// A JPEG file held whole in memory. Loading reads only its header; the pixels
// are decoded when the image is shown or assigned to a bitmap.
//
// Every failure of libjpeg is reported as EJPEG with the message
// "JPEG error #<code>", the code being libjpeg's message code (jerror.h);
// libjpeg's warnings (damaged or truncated data it can get over) are ignored.
class TJPEGImage : public TFileGraphic {
public:
    // Limits that keep a hostile file from taking the machine. Each is
    // reported as an ordinary libjpeg error:
    // - more than kMaxPixels pixels (width x height) is refused while the
    //   header is read, before anything is allocated: JERR_IMAGE_TOO_BIG.
    //   180 million pixels are 540 MB as a 24-bit bitmap.
    static constexpr std::uint64_t kMaxPixels = 180'000'000;
    // - libjpeg's whole-image buffers (the coefficients of progressive and
    //   multi-scan files) may take this much; more is refused before they are
    //   allocated: JERR_NO_BACKING_STORE. It covers every 4:4:4 colour
    //   progressive picture up to about 179 million pixels.
    static constexpr long kMaxDecoderMemory = 1L << 30;
    // - the scans: formats/jpeg/JpegLimits.h.
    // - a file larger than this is refused from its size, before it is read:
    //   JERR_IMAGE_TOO_BIG, the refusal of a picture too large to show. The
    //   largest picture we decode has kMaxPixels pixels of at most four
    //   samples (CMYK); an encoder at its highest quality writes even noise
    //   in fewer bytes than those raw samples, so a larger file is no
    //   picture we could show. Held in
    //   memory beside the decoded bitmap and libjpeg's buffers, it also keeps
    //   all three under 2.5 GB.
    static constexpr std::uint64_t kMaxFileBytes = kMaxPixels * 4;

    TJPEGImage();
    ~TJPEGImage() override;

    // LoadFromFile reads the file as JPEG whatever its name. EFOpenError when
    // it cannot be opened, EJPEG ("JPEG error #<code>") when libjpeg refuses
    // its header. A file of 0 bytes is an empty image. A failure leaves this
    // image as it was.
    void LoadFromBytes(FileBytes&& bytes) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Grayscale() const { return grayscale_; }

    // Decodes into `target` (a 24-bit bitmap, or 8 bits with libjpeg's 236
    // gray levels for a grayscale file); on failure `target` is unchanged.
    void AssignTo(TBitmap& target) const override;
    // Decodes once, on the first paint, and keeps the pixels for later ones.
    // A picture that cannot be decoded paints nothing (transparent).
    void Paint(const TRect& area, ArgbTarget target) const override;

private:
    std::uint64_t MaxFileBytes() const override { return kMaxFileBytes; }
    [[noreturn]] void RefuseLargeFile() const override;

    // Decodes the whole picture into `out`, a bitmap nobody else holds.
    void Decode(TBitmap& out) const;

    int width_ = 0;
    int height_ = 0;
    bool grayscale_ = false;
    // What Paint shows, decoded on demand.
    mutable std::unique_ptr<TBitmap> shown_;
    mutable bool showFailed_ = false;
};

// Whether a file is a JPEG file by its name or by its first bytes: the
// extensions in use for JPEG files (.jpg, .jpeg, .jpe, .jfif, in any case), or
// the start-of-image marker followed by the first marker's byte, which every
// JPEG file begins with. A file that cannot be read is judged by its name.
bool IsJpegFile(const std::string& fileName);
