#pragma once

// How many scans a JPEG file may have and how much work they may ask for, and
// the hook through which libjpeg charges every decoding (TJPEGImage's and the
// fuzz target's tracing pass) before each scan's work. The other limits are
// TJPEGImage's (formats/jpeg/Jpeg.h).
//
// All of it runs inside libjpeg's C frames, which its errors leave by
// longjmp: plain functions over plain data, failing with ERREXIT.

#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including stdio.h

#include <jpeglib.h>

namespace jpeglimits {

// - a file with more scans is refused when the next one starts:
//   JERR_BAD_SCAN_SCRIPT. Real progressive files have about ten; a file
//   of thousands of empty scans would otherwise make each of them walk
//   the whole picture.
inline constexpr int kMaxScans = 500;
// - the work of the scans is charged when each one starts, before libjpeg
//   reads its data, and a scan that would take the total past
//   kScanWorkPerBlock units per 8 x 8 block of the frame (all components,
//   padding blocks included) is refused: JERR_BAD_SCAN_SCRIPT. A scan
//   costs, for each block it covers, one unit per coefficient of its band
//   (all 64 in a sequential scan) plus kBlockVisitWork for visiting the
//   block at all, which libjpeg does even for a block the scan changes
//   nothing in. The count of scans alone does not bound the work: each
//   scan may cover the whole picture, and a refinement scan walks 63
//   coefficients of every block even when its data says nothing.
//   libjpeg's standard progression (cjpeg and jpegtran -progressive)
//   costs 287 units a block in a gray file and 255 in a 4:2:0 colour one;
//   sending every coefficient in four bit planes, as mozjpeg does at
//   most, costs 366 (JpegScanWork.EncoderScriptsCostWhatTheLimitAssumes).
//   640 leaves room for more while stopping a file whose refinement scans
//   repeat the same bit at its seventh
//   (JpegScanWork.ScansThatRepeatWorkAreRefused).
inline constexpr std::uint64_t kScanWorkPerBlock = 640;
inline constexpr std::uint64_t kBlockVisitWork = 16;
// - an arithmetic-coded coefficient costs kArithCoefWork units in a first
//   scan (sequential, or the first of its bits in a progressive file) and
//   kArithRefineWork in a refinement scan, and the allowance per block is
//   kScanWorkPerBlock coefficients at the first price. Huffman data costs
//   about what its bytes cost, and the file's size bounds those
//   (TJPEGImage::kMaxFileBytes); the adaptive arithmetic coder may spend a
//   fraction of a byte on the up to 33 binary decisions of one coefficient,
//   so it is charged for its coefficients instead, at their worst: every
//   coefficient at the largest magnitude. The two prices are such a
//   coefficient's decoding time over a Huffman refinement's (a first scan
//   takes up to 33 decisions, a refinement at most three); the hostile
//   arithmetic files (scripts/hostile.sh) check them.
inline constexpr std::uint64_t kArithCoefWork = 320;
inline constexpr std::uint64_t kArithRefineWork = 32;
// - no decoding may ask for more than kMaxScanWork in all, whatever its
//   picture's size. Huffman-coded pictures stay below it: the rule per
//   block gives the largest of them (kMaxPixels of four components) at most
//   7.3 billion units. It stops arithmetic-coded ones whose coefficients
//   would all cost the most at about 420,000 blocks of the frame (a gray
//   picture of 27 million pixels, a 4:2:0 colour one of 18 million), whose
//   worst then takes about as long as the largest Huffman picture's.
inline constexpr std::uint64_t kMaxScanWork = std::uint64_t(1) << 33;
// - up to this much work, what a sequential gray picture of about 3
//   million pixels costs, is always allowed, so the rule above never
//   refuses a small picture; kMaxScans bounds those.
inline constexpr std::uint64_t kMinScanWork = std::uint64_t(1) << 22;

}  // namespace jpeglimits

// What the scans read so far have cost, in work units (see
// jpeglimits::kScanWorkPerBlock). Plain data.
struct JpegWorkMeter {
    jpeg_progress_mgr pub;  // first, so that libjpeg's pointer to it is ours too
    int chargedScans;       // scans paid for so far
    std::uint64_t spent;
    std::uint64_t allowed;  // set when the first scan is charged
};

// Charges every scan to `meter` (zeroed by the caller) before libjpeg reads
// any of its data; a scan over either limit fails with JERR_BAD_SCAN_SCRIPT.
// Any time before jpeg_start_decompress.
void ChargeJpegScans(jpeg_decompress_struct* cinfo, JpegWorkMeter* meter);

// The work units of the scan libjpeg has just started, and what a whole
// decoding of the frame may spend.
std::uint64_t JpegScanWork(const jpeg_decompress_struct& cinfo);
std::uint64_t JpegWorkAllowed(const jpeg_decompress_struct& cinfo);
