/*
 * Puts the folder named by the PICTOVAL_TEST_DATA macro before a relative path.
 */
#include "support/TestData.h"

std::string TestDataPath(const std::string& relative) { return std::string(PICTOVAL_TEST_DATA) + "/" + relative; }
