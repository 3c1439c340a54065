#pragma once

#include <QStringList>
#include <optional>
#include <string>

class TForm1;

// What the command line asks for. Either the program ends at once (help,
// version, or a command line it cannot follow) with `exitStatus`, after
// printing the two texts; or it starts its window, and opens `fileName` in
// it when one was given.
struct CommandLineRequest {
    std::optional<int> exitStatus;
    std::string standardOutput;
    std::string standardError;
    // The file to open, made absolute from the current folder.
    std::optional<std::string> fileName;
};

// Reads the program's arguments, its own name first: at most one file name,
// --help (-h) and --version (-v). An unknown option or a second file name
// ends the program with the usage and exit status 2.
CommandLineRequest ReadCommandLine(const QStringList& arguments);

// Opens `fileName` in the main window once the message loop runs, that is
// once the window is shown. A JPEG file (IsJpegFile: by its content or its
// extension) is decoded into a bitmap as "開啟" does with the "JPG(*.jpg)"
// entry; any other file opens by its extension, as with the "All files"
// entry. A failure shows the error box and the window goes on empty.
void OpenWhenShown(TForm1& form, const std::string& fileName);
