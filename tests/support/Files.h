#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whole files in and out, for fixtures and for checking what was saved.
// A file that cannot be read or written fails the test; reading then gives
// no bytes.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
