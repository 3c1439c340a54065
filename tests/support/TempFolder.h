#pragma once

#include <string>
#include <vector>

// A folder of the test's own under TMPDIR (or /tmp), removed with everything
// in it when the object goes. A folder that cannot be made fails the test
// and leaves Path() empty.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder itself.
    const std::string& Path() const { return path_; }
    // A name inside the folder (which need not exist).
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // The names of what the folder holds, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};
