#pragma once

#include <string>
#include <vector>

#include "platform/Classes.h"

// One entry of a dialog's filter: a description shown in the list of file
// types and the patterns of the files it lists ("*.bmp", or "*.a;*.b").
struct FilterEntry {
    std::string description;
    std::string pattern;
};

// Splits "description|pattern|description|pattern...".
std::vector<FilterEntry> ParseFilter(const std::string& filter);

// The folder a dialog opens in for an initial folder as the window's
// settings name it. This desktop has no drive letters, and its user's files
// live in the home folder, not in the root folder: a folder on a drive
// ("c:\", "D:\pictures") stands for the same path from `home` ("/home/ann",
// "/home/ann/pictures"); any other folder is taken as it is.
std::string LocalFolder(const std::string& folder, const std::string& home);

// The common file dialogs for pictures: Qt's own dialog, with a preview of
// the selected file's picture and its size beside the file list.
//
// Execute shows the dialog modally and returns true when the user
// confirmed a name. FileName is then the full path chosen or typed, with no
// extension added, and FilterIndex the filter entry selected, counted from
// 1. A cancelled dialog leaves both as they were, and the next Execute
// proposes them again.
class TOpenDialog : public TComponent {
public:
    using TComponent::TComponent;

    bool Execute();

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }

protected:
    // Saving: a name that does not exist yet is what is wanted, and an
    // existing file is replaced without a question.
    virtual bool ForSaving() const { return false; }

private:
    std::string fileName_;
    int filterIndex_ = 1;
    std::string initialDir_;
    std::string filter_;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool ForSaving() const override { return true; }
};

class TOpenPictureDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
};

class TSavePictureDialog : public TSaveDialog {
public:
    using TSaveDialog::TSaveDialog;
};

// Object names by which the dialog and its preview can be found.
inline constexpr const char* kPictureDialogName = "PictureDialog";
inline constexpr const char* kPreviewName = "PicturePreview";
inline constexpr const char* kPreviewSizeName = "PicturePreviewSize";
