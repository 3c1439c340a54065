#pragma once

// Names for the cases of a value-parameterised table, so that each case is a
// test of its own that `ctest -R` or `--gtest_filter` reaches by name.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

// A case's description as a test name: its words capitalised and joined,
// everything but letters and digits dropped ("pixel offset 0" gives
// "PixelOffset0", "row's end" "RowsEnd"), a minus sign before a number written out ("width -2"
// gives "WidthMinus2"). Two cases of one table must not give the same name:
// googletest refuses the table then.
std::string CaseName(std::string_view description);

// Names each case of a table by its `what` (for INSTANTIATE_TEST_SUITE_P).
struct NameByWhat {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.what);
    }
};
