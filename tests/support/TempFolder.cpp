/*
 * Makes a uniquely named folder for one test and clears it away afterwards. The constructor stores
 * the name only once mkdtemp has made the folder, so an empty path_ tells the destructor that
 * there is nothing to remove.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::string pattern = ((error ? fs::path("/tmp") : base) / "pictoval-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real name once this succeeds.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
    else
        ADD_FAILURE() << "cannot make a temporary folder like " << pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    // A test may have taken its own rights away (a read-only folder); they
    // come back first, or nothing inside could be removed.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The walk visits a folder before stepping into it, so the rights given here are in place when
    // the next increment opens it.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         !ignored && it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(path_, error); !error && it != fs::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().string());
    // directory_iterator promises no order; sorting lets a test compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}
