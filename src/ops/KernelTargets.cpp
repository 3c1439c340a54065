#include "ops/KernelTargets.h"

#include "hwy/targets.h"
#include "io/Assert.h"

std::vector<KernelTarget> KernelTargets() {
    hwy::SetSupportedTargetsForTest(0);
    std::vector<KernelTarget> targets;
    for (const std::int64_t id : hwy::SupportedAndGeneratedTargets()) targets.push_back({id, hwy::TargetName(id)});
    return targets;
}

void UseKernelTarget(std::int64_t id) {
    // A target the kernels were not built for, or one this processor lacks,
    // would quietly run another.
    PICTOVAL_ASSERT(id == 0 || (id & (id - 1)) == 0);
    hwy::SetSupportedTargetsForTest(id);
    PICTOVAL_ASSERT(id == 0 || hwy::SupportedAndGeneratedTargets() == std::vector<std::int64_t>{id});
}
