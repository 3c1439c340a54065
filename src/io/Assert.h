#pragma once

// Programmer errors: contracts inside the program that no file and no user
// can break (raw pixel access within bounds, row widths, a vector kernel on a
// CPU level it was built for). Checked in debug and sanitizer builds, where a
// broken one stops the program at once with its place; compiled out in
// release builds. Bad input never reaches one: it gets its error message.
//
// Kept in the lowest layer so that every layer can state its contracts.

#if defined(PICTOVAL_ASSERTIONS) || !defined(NDEBUG)
#include <cstdio>
#include <cstdlib>

#define PICTOVAL_ASSERT(condition)                                                                              \
    do {                                                                                                        \
        if (!(condition)) {                                                                                     \
            std::fprintf(stderr, "%s:%d: %s: contract broken: %s\n", __FILE__, __LINE__, __func__, #condition); \
            std::abort();                                                                                       \
        }                                                                                                       \
    } while (false)
#else
#define PICTOVAL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
