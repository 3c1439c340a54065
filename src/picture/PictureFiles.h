#pragma once

// Files as the picture model uses them: the byte input and output below
// (io/Files.h), with each failure raised as the error the user sees.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "io/Files.h"

// Opens a picture file for reading and tells its size. Only regular files
// count. Fails with EFOpenError ("Cannot open file <name>").
FileHandle OpenForReading(const std::string& name, std::uint64_t& size);

// The file's bytes from `offset` on, straight into `pieces` one after another
// (io's scattered read); tells how many came: fewer than the pieces hold
// where the file ends first. Fails with EReadError ("Stream read error") when
// a read fails.
std::uint64_t ReadFileAt(const FileHandle& file, std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces);

// Reads a file whole. Fails with EFOpenError ("Cannot open file <name>") when
// it cannot be opened, EReadError when reading it fails, and EOutOfResources
// when the memory cannot be had.
FileBytes ReadWholeFile(const std::string& name);
// The same for a reader that bounds the file: one larger than `maxBytes` is
// found from its size before anything is read, and gives false with `bytes`
// untouched, for the reader to raise its own refusal.
bool ReadWholeFileUpTo(const std::string& name, std::uint64_t maxBytes, FileBytes& bytes);

// Bytes already in memory as a file's (tests, fuzzers). Fails with
// EOutOfResources when the memory cannot be had.
FileBytes CopyFileBytes(std::span<const std::uint8_t> bytes);

// Writes a file through `produce` so that the old file survives any failure:
// the bytes go to a temporary file in the same folder, which replaces the
// target only once everything was written. Fails with EFCreateError
// ("Cannot create file <name>") or EWriteError ("Stream write error"), the
// latter as soon as a write falls short (a full disk, a file-size limit).
void WriteFileReplacing(const std::string& name, const std::function<void(ByteSink&)>& produce);
