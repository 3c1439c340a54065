/*
 * Reads reference pictures into plain pixel arrays and builds or alters JPEG files in memory. The
 * two readers check the header first and throw std::runtime_error on a layout they don't handle,
 * so a bad fixture ends the test instead of giving wrong pixels. EncodeJpeg makes a valid file;
 * SetFrameSize and WithExtraScans then change such a file, both finding their place through
 * FindMarkers, which walks the segments from the start.
 */
#include "support/JpegTestSupport.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace jpegtest {

std::string DataPath(const std::string& name) { return TestDataPath("jpeg/" + name); }

Ppm ReadPpm(const std::string& path) {
    const Bytes file = ReadFileBytes(path);
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < file.size() && std::isspace(file[pos])) ++pos;
    };
    // Skips leading white space and leaves pos just after the last digit. Without a digit it gives
    // 0, so a missing maxval fails the comparison with 255.
    auto number = [&] {
        skipSpace();
        int v = 0;
        while (pos < file.size() && std::isdigit(file[pos])) v = v * 10 + (file[pos++] - '0');
        return v;
    };
    if (file.size() < 2 || file[0] != 'P' || file[1] != '6') throw std::runtime_error("not a P6 file: " + path);
    pos = 2;
    Ppm ppm;
    ppm.width = number();
    ppm.height = number();
    if (number() != 255) throw std::runtime_error("maxval is not 255: " + path);
    ++pos;  // the one whitespace before the samples
    const std::size_t size = std::size_t(ppm.width) * std::size_t(ppm.height) * 3;
    if (file.size() - pos < size) throw std::runtime_error("short PPM: " + path);
    ppm.rgb.assign(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + size));
    return ppm;
}

IndexedBmp ReadIndexedBmp(const std::string& path) {
    const Bytes f = ReadFileBytes(path);
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') throw std::runtime_error("not a BMP file: " + path);
    const std::uint32_t pixelOffset = Get32(f, 10);
    const std::uint32_t headerSize = Get32(f, 14);
    const auto width = std::int32_t(Get32(f, 18));
    const auto height = std::int32_t(Get32(f, 22));
    // A positive height means that the rows are stored bottom first; a negative one would mean top
    // first and is refused here.
    if (Get16(f, 28) != 8 || Get32(f, 30) != 0 || width <= 0 || height <= 0)
        throw std::runtime_error("not an uncompressed bottom-up 8-bit BMP: " + path);
    std::uint32_t colours = Get32(f, 46);
    // A colour count of 0 stands for the full palette of an 8-bit picture.
    if (colours == 0) colours = 256;
    IndexedBmp bmp;
    bmp.width = width;
    bmp.height = height;
    for (std::uint32_t i = 0; i < colours; ++i) {
        // The palette follows the 14-byte file header and the info header, four bytes an entry in
        // the order blue, green, red, unused. With a 40-byte header, entry 2 starts at 14 + 40 + 8
        // = 62 and its red is at 64.
        const std::size_t e = 14 + headerSize + 4 * std::size_t(i);
        bmp.paletteRgb.push_back((std::uint32_t(f.at(e + 2)) << 16) | (std::uint32_t(f.at(e + 1)) << 8) | f.at(e));
        bmp.paletteGray.push_back(f.at(e + 2));
    }
    // Stored rows are padded to a multiple of four bytes: a width of 5 takes 8. Only the first
    // width bytes of a row are copied below.
    const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
    if (f.size() < pixelOffset + stride * std::size_t(height)) throw std::runtime_error("short BMP: " + path);
    for (int y = 0; y < height; ++y) {
        // Turns the picture top first: y = 0 reads the last stored row.
        const std::size_t row = pixelOffset + stride * std::size_t(height - 1 - y);
        bmp.indices.insert(bmp.indices.end(), f.begin() + std::ptrdiff_t(row),
                           f.begin() + std::ptrdiff_t(row + std::size_t(width)));
    }
    return bmp;
}

Bytes EncodeJpeg(int width, int height, int components, bool progressive, const std::vector<jpeg_scan_info>* script,
                 int sampling, bool arithmetic) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // libjpeg allocates and grows this buffer itself and sets out and outSize when compression
    // finishes.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set before. The call also resets sampling,
    // coding and scan settings, so the choices below must come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (sampling != 0) {
        // The high four bits are the horizontal factor and the low four the vertical: 0x21 gives 2
        // and 1.
        c.comp_info[0].h_samp_factor = sampling >> 4;
        c.comp_info[0].v_samp_factor = sampling & 0xF;
    }
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&c);
    // Comes after jpeg_simple_progression so that a given script replaces the standard one.
    // libjpeg keeps only the pointer, so the script must outlive the compression.
    if (script != nullptr) {
        c.scan_info = script->data();
        c.num_scans = int(script->size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components));
    while (c.next_scanline < c.image_height) {
        // The pattern wraps at 256: sample 40 of row 3 is 280 + 15 = 295, stored as 39.
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE((i * 7 + c.next_scanline * 5) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + outSize);
    // Destroying the compressor does not release the memory destination's buffer; it came from
    // malloc and is freed once copied.
    std::free(out);
    return bytes;
}

std::vector<std::size_t> FindMarkers(const Bytes& j, std::uint8_t code) {
    std::vector<std::size_t> found;
    std::size_t pos = 2;  // after SOI
    // A step needs the marker and its two length bytes; the two bytes of a closing EOI alone end
    // the loop.
    while (pos + 4 <= j.size()) {
        if (j[pos] != 0xFF) throw std::runtime_error("lost track of the segments");
        const std::uint8_t m = j[pos + 1];
        if (m == 0xD9) break;
        if (m == code) found.push_back(pos);
        // The length is stored high byte first and counts its own two bytes but not the marker. A
        // length of 17 therefore puts the next marker 19 bytes after this one.
        std::size_t next = pos + 2 + ((std::size_t(j[pos + 2]) << 8) | j[pos + 3]);
        if (m == 0xDA) {
            // Entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            while (next + 1 < j.size() &&
                   !(j[next] == 0xFF && j[next + 1] != 0 && (j[next + 1] < 0xD0 || j[next + 1] > 0xD7)))
                ++next;
        }
        pos = next;
    }
    return found;
}

void SetFrameSize(Bytes& j, std::uint16_t width, std::uint16_t height) {
    for (const std::uint8_t sof :
         {std::uint8_t(0xC0), std::uint8_t(0xC1), std::uint8_t(0xC2), std::uint8_t(0xC9), std::uint8_t(0xCA)}) {
        // Only the first header of the first type found is changed, in place. Both sizes are
        // stored high byte first, so a width of 320 becomes 01 40.
        const auto at = FindMarkers(j, sof);
        if (at.empty()) continue;
        // FF Cn, length (2), precision (1), height (2), width (2)
        j[at[0] + 5] = std::uint8_t(height >> 8);
        j[at[0] + 6] = std::uint8_t(height);
        j[at[0] + 7] = std::uint8_t(width >> 8);
        j[at[0] + 8] = std::uint8_t(width);
        return;
    }
    throw std::runtime_error("no frame header");
}

Bytes WithExtraScans(const Bytes& j, int copies) {
    const auto scans = FindMarkers(j, 0xDA);
    if (scans.empty() || j.size() < 2 || j[j.size() - 2] != 0xFF || j[j.size() - 1] != 0xD9)
        throw std::runtime_error("not a complete JPEG");
    // The piece to repeat runs from the last scan's marker up to EOI. If it starts at 600 in a
    // file of 1000 bytes, each copy adds 398 bytes, and two copies give 1796 with the new EOI.
    const std::size_t begin = scans.back(), end = j.size() - 2;
    Bytes out(j.begin(), j.begin() + std::ptrdiff_t(end));
    for (int i = 0; i < copies; ++i)
        out.insert(out.end(), j.begin() + std::ptrdiff_t(begin), j.begin() + std::ptrdiff_t(end));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

}  // namespace jpegtest
