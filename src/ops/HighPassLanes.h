#pragma once

#include "ops/LevelRows.h"
#include "ops/RowKernels.h"

// The in-place high-pass filter with 32 rows at a time in the 16-bit lanes
// of AVX-512 registers. Only for SimdLevel::Avx512; the bitmap is at least
// 3 x 3. Returns false, having changed nothing, when its row buffers cannot
// be had.
bool HighPassInLanes(LevelRows& rows, const RowKernels& kernels);
