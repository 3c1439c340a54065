/*
 * Registers the picture formats before GoogleTest runs the tests, whose result becomes the exit
 * code.
 */
#include <gtest/gtest.h>

#include "formats/Formats.h"

int main(int argc, char** argv) {
    RegisterPictureFormats();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
