#pragma once

#include <string>

// The program's name on its boxes: the caption of the message dialog and of
// the error box. The application object sets its title here when it is made;
// setting returns the name before, so that it can be put back.
const std::string& ApplicationDisplayName();
std::string SetApplicationDisplayName(std::string name);

// Shows `text` in a modal message dialog captioned with the application's
// display name and returns when the user has closed it. Like every modal box
// of the program, it ends the mouse capture first.
void ShowMessage(const std::string& text);

// The error box's text for an exception's message: a "." is appended when
// the message ends in a character whose code lies above that of ".".
std::string ErrorBoxText(const std::string& message);

// The system's error box: captioned with the application's display name, an
// error icon and one OK button, modal to the whole program.
void ShowErrorBox(const std::string& text);

// Object names by which the message dialog and its parts can be found.
inline constexpr const char* kMessageDialogName = "MessageDialog";
inline constexpr const char* kMessageTextName = "MessageText";
inline constexpr const char* kErrorBoxName = "ErrorBox";
