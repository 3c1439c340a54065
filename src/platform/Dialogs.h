#pragma once

#include <string>

// Shows `text` in a modal message dialog captioned with the application's
// title and returns when the user has closed it.
void ShowMessage(const std::string& text);

// The error box's text for an exception's message: a "." is appended when
// the message ends in a character whose code lies above that of ".".
std::string ErrorBoxText(const std::string& message);

// The system's error box: captioned with the application's title, an error
// icon and one OK button, modal to the whole program.
void ShowErrorBox(const std::string& text);

// Object names by which the message dialog and its parts can be found.
inline constexpr const char* kMessageDialogName = "MessageDialog";
inline constexpr const char* kMessageTextName = "MessageText";
inline constexpr const char* kErrorBoxName = "ErrorBox";
