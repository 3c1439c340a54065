#pragma once

// Row loops of the pixel operations over raw bitmap bytes. Each one has a
// plain version and, on x86-64, versions for wider vector instruction sets;
// which one runs is chosen once at run time from what the processor offers,
// so the program needs no special compiler flags.

#include <cstddef>
#include <cstdint>

#include "io/LargeBuffer.h"

enum class SimdLevel { Plain, Avx2, Avx512 };

// The widest level the processor supports, lowered by LimitSimdLevel.
SimdLevel ActiveSimdLevel();
// Keeps the row loops at or below `level` (tests run every version on the
// same machine this way). Not meant to be called while an operation runs.
void LimitSimdLevel(SimdLevel level);

// The kernels of one level.
struct RowKernels {
    // 24-bit B,G,R pixels in place: each becomes its gray (g, g, g).
    void (*gray24)(std::uint8_t* p, std::size_t pixels);
    // 32-bit pixels with red, green and blue in bytes 2, 1, 0, in place: each
    // becomes g * 0x010101 | orMask.
    void (*gray32)(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask);
    // dst[i] = table[src[i]]; src may equal dst.
    void (*lookup8)(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);
    // The byte at `offset` of every `step`-byte pixel (step 3 or 4): the red
    // level of 24- and 32-bit pixels.
    void (*pick)(const std::uint8_t* src, std::size_t pixels, int step, int offset, std::uint8_t* dst);
    // 24-bit pixels: pixel i becomes (v[i], v[i], v[i]).
    void (*spread24)(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst);
    // For x in [x0, x1): pairs[2x] = 9 here[x] - here[x + 1] - below[x - 1] - below[x] - below[x + 1]
    // and pairs[2x + 1] = 0.
    void (*partialSums)(const std::uint8_t* here, const std::uint8_t* below, int x0, int x1, std::int16_t* pairs);
};

const RowKernels& Kernels();

const RowKernels& KernelsFor(SimdLevel level);

// Memory for the row buffers of an operation, at least `bytes`; false when
// it cannot be had. Beyond a small size it comes in whole huge pages, like a
// picture's memory: an operation runs once per command, and faulting in
// fresh 4 KiB pages would cost more than working the rows.
bool TryAllocateRows(LargeBuffer& buffer, std::size_t bytes);
