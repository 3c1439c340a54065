#pragma once

#include <string>

// A file of the tests' data folder (tests/data), by its path inside it.
std::string TestDataPath(const std::string& relative);
