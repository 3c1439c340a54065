#pragma once

#include <functional>

#include "platform/Classes.h"

class QDialog;

// How the window layer calls the program's event handlers, and the one
// mouse capture. The application object installs what happens to an
// exception that leaves a handler; until it does, such an exception is
// dropped. Every modal box runs through RunModal, which ends the capture
// first, so no stroke goes on under a box.

// Something that can hold the mouse capture: after its left button went down
// on it, it gets every mouse event until that button is released.
class TCaptureHolder {
public:
    // The capture is taken away (an error is reported, a modal box opens):
    // the holder lets go and hears its left-button release.
    virtual void CaptureCancelled() = 0;

protected:
    ~TCaptureHolder() = default;
};

// The holder of the capture, or nullptr.
TCaptureHolder* CaptureHolder();
void SetCaptureHolder(TCaptureHolder* holder);
// `holder` lets go by itself (its button went up, it goes away); nothing
// happens if another holds the capture.
void ReleaseCapture(TCaptureHolder* holder);
// Ends the capture as the window system does before a modal box opens.
void CancelCapture();

// What happens to an exception that left an event handler. Returns the one
// installed before, so that whoever installs can put it back.
using TExceptionHandler = std::function<void(const Exception&)>;
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Calls an event handler. An exception that leaves it goes to the installed
// exception handler, and the caller goes on; anything thrown that is not an
// Exception arrives as one (out of memory, a standard exception's text, or
// an empty message).
void CallHandler(const std::function<void()>& handler) noexcept;

// Shows `dialog` modally and returns its result, after ending the capture.
int RunModal(QDialog& dialog);
