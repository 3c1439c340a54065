#include "platform/EventDispatch.h"

#include <QDialog>
#include <new>

namespace {
TCaptureHolder* gCaptureHolder = nullptr;
TExceptionHandler gExceptionHandler;

void Report(const Exception& e) {
    if (gExceptionHandler) gExceptionHandler(e);
}
}  // namespace

TCaptureHolder* CaptureHolder() { return gCaptureHolder; }
void SetCaptureHolder(TCaptureHolder* holder) { gCaptureHolder = holder; }

void ReleaseCapture(TCaptureHolder* holder) {
    if (gCaptureHolder == holder) gCaptureHolder = nullptr;
}

void CancelCapture() {
    TCaptureHolder* holder = gCaptureHolder;
    if (!holder) return;
    // Taken off first: the release it hears may report an error, whose box
    // must not cancel the same capture again.
    gCaptureHolder = nullptr;
    holder->CaptureCancelled();
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler) {
    std::swap(gExceptionHandler, handler);
    return handler;
}

void CallHandler(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const Exception& e) {
        Report(e);
    } catch (const std::bad_alloc&) {
        Report(Exception("Out of memory"));
    } catch (const std::exception& e) {
        Report(Exception(e.what()));
    } catch (...) {
        Report(Exception(""));
    }
}

int RunModal(QDialog& dialog) {
    CancelCapture();
    return dialog.exec();
}
