/*
 * Reads and writes whole binary files, reporting trouble as a non-fatal test failure, so the
 * caller carries on after it.
 */
#include "support/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a failure of that last write also shows in the
    // stream state tested next.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}
