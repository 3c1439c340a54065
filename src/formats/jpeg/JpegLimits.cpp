#include "formats/jpeg/JpegLimits.h"

#include <jerror.h>

#include <algorithm>

namespace {

std::uint64_t BlocksAcross(const jpeg_decompress_struct& c, int samplingFactor) {
    const std::uint64_t mcuWidth = std::uint64_t(c.max_h_samp_factor) * DCTSIZE;
    return (c.image_width + mcuWidth - 1) / mcuWidth * std::uint64_t(samplingFactor);
}

std::uint64_t BlocksDown(const jpeg_decompress_struct& c, int samplingFactor) {
    const std::uint64_t mcuHeight = std::uint64_t(c.max_v_samp_factor) * DCTSIZE;
    return (c.image_height + mcuHeight - 1) / mcuHeight * std::uint64_t(samplingFactor);
}

// What decoding one coefficient of the scan libjpeg has just started costs.
std::uint64_t CoefficientWork(const jpeg_decompress_struct& c) {
    if (!c.arith_code) return 1;
    return c.Ah != 0 ? jpeglimits::kArithRefineWork : jpeglimits::kArithCoefWork;
}

// Called before each piece of input is absorbed and each batch of rows is
// produced. input_scan_number counts the start-of-scan markers read; by the
// time it has grown, libjpeg has set the new scan up but read none of its
// data, so the scan is paid for before its work.
void ChargeScans(j_common_ptr common) {
    const auto* c = reinterpret_cast<j_decompress_ptr>(common);
    auto* meter = reinterpret_cast<JpegWorkMeter*>(c->progress);
    if (c->input_scan_number == meter->chargedScans) return;
    meter->chargedScans = c->input_scan_number;
    if (c->input_scan_number > jpeglimits::kMaxScans) ERREXIT1(common, JERR_BAD_SCAN_SCRIPT, c->input_scan_number);
    if (meter->allowed == 0) meter->allowed = JpegWorkAllowed(*c);
    meter->spent += JpegScanWork(*c);
    if (meter->spent > meter->allowed) ERREXIT1(common, JERR_BAD_SCAN_SCRIPT, c->input_scan_number);
}

}  // namespace

void ChargeJpegScans(jpeg_decompress_struct* cinfo, JpegWorkMeter* meter) {
    meter->pub.progress_monitor = ChargeScans;
    cinfo->progress = &meter->pub;
}

std::uint64_t JpegScanWork(const jpeg_decompress_struct& c) {
    std::uint64_t blocks = 0;
    if (c.comps_in_scan == 1) {
        // A scan of one component covers its own blocks only.
        const jpeg_component_info* comp = c.cur_comp_info[0];
        blocks = std::uint64_t(comp->width_in_blocks) * comp->height_in_blocks;
    } else {
        // An interleaved scan covers whole MCUs, the padding blocks included.
        for (int i = 0; i < c.comps_in_scan; ++i) {
            const jpeg_component_info* comp = c.cur_comp_info[i];
            blocks += BlocksAcross(c, comp->h_samp_factor) * BlocksDown(c, comp->v_samp_factor);
        }
    }
    // libjpeg has checked the band of a progressive scan when it set the
    // scan up; a sequential scan decodes all 64 coefficients whatever its
    // header says.
    const std::uint64_t band = c.progressive_mode ? std::uint64_t(c.Se - c.Ss + 1) : DCTSIZE2;
    return blocks * (band * CoefficientWork(c) + jpeglimits::kBlockVisitWork);
}

std::uint64_t JpegWorkAllowed(const jpeg_decompress_struct& c) {
    std::uint64_t blocks = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        blocks += BlocksAcross(c, comp.h_samp_factor) * BlocksDown(c, comp.v_samp_factor);
    }
    const std::uint64_t coefficient = c.arith_code ? jpeglimits::kArithCoefWork : 1;
    const std::uint64_t allowed =
        std::min(blocks * jpeglimits::kScanWorkPerBlock * coefficient, jpeglimits::kMaxScanWork);
    return std::max(allowed, jpeglimits::kMinScanWork);
}
