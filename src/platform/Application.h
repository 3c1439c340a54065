#pragma once

#include <QIcon>
#include <memory>
#include <string>

#include "platform/Forms.h"

class QApplication;

// The application object: its title, its icon, the main form, the message
// loop, and the reporting of errors that leave event handlers.
class TApplication : public TComponent {
public:
    // Uses the running QApplication, or makes one from the command line.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize() {}

    // Makes a form owned by the application and runs its OnCreate. The
    // first form made becomes the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto* form = new Form(this);
        reference = form;
        form->AfterConstruction();
        if (!mainForm_) mainForm_ = form;
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The error box for `e`.
    void ShowException(const Exception& e);
    // What happens to an exception that left an event handler: a mouse
    // capture is cancelled first, a silent exception ends there, any other
    // is shown in the error box.
    void HandleException(const Exception& e);

    const std::string& Title() const { return title_; }
    const QIcon& Icon() const { return icon_; }

private:
    std::unique_ptr<QApplication> ownApp_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string title_;
    QIcon icon_;
};

extern TApplication* Application;

// The title the application takes from its executable's path: the file
// name without its folder and without everything from its first "." on,
// with every letter after the first character in lower case.
std::string TitleFromExecutable(const std::string& path);

// The application's icon MAINICON.
QIcon MainIcon();

// Milliseconds since the system started, as a 32-bit count that wraps.
std::uint32_t GetTickCount();
