#pragma once

// The instruction sets the pixel kernels are built for (Highway's targets),
// so that tests can run every one this processor has and benchmarks can
// time each. The program itself never chooses: the best one runs.

#include <cstdint>
#include <vector>

struct KernelTarget {
    std::int64_t id;   // Highway's bit for the target
    const char* name;  // as Highway names it: "AVX3_DL", "AVX2", "SSE4", "SCALAR", ...
};

// Those this processor can run, best first. Undoes any UseKernelTarget.
std::vector<KernelTarget> KernelTargets();

// The kernels run at `id` (one of KernelTargets()) from now on, or at the
// best again for 0. Not meant to be called while an operation runs.
void UseKernelTarget(std::int64_t id);
