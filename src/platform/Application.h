#pragma once

// The window layer over Qt Widgets: application object, forms, controls,
// menus, status bar, dialogs and boxes. It stands beside the pixel
// operations (ops/) and the formats (formats/), over the picture model
// (picture/), and includes neither of its neighbours: the form (form/Unit1)
// is where the three meet, and only it and the entry (app/) stand above.

#include <QIcon>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/EventDispatch.h"
#include "platform/Forms.h"

class QApplication;
class QTranslator;

// The application object: its title, its icon, the main form, the message
// loop, and the reporting of errors that leave event handlers.
//
// It installs itself where the window layer looks for it (the exception
// handler of EventDispatch, the display name of the boxes, the global
// Application). One made while another exists, as a test does, takes over
// until it goes and then hands back.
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
        if (!mainForm_) SetMainForm(form);
    }

    // The main form; nullptr before the first form is made and after it is
    // destroyed.
    TForm* MainForm() const { return static_cast<TForm*>(mainForm_); }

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

protected:
    void OwnedComponentRemoved(TComponent* component) override;

private:
    void SetMainForm(TForm* form);

    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<QTranslator> translator_;
    // Kept as a component: it is compared with components that are going
    // away, when nothing of the form is left but that.
    TComponent* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string title_;
    QIcon icon_;
    // What this object took over from the one before it.
    TApplication* previous_ = nullptr;
    TExceptionHandler previousHandler_;
    std::string previousDisplayName_;
};

extern TApplication* Application;

// The title the application takes from its executable's path: the file
// name without its folder and without everything from its first "." on,
// with every letter after the first character in lower case.
std::string TitleFromExecutable(const std::string& path);

// Milliseconds since the system started, as a 32-bit count that wraps.
std::uint32_t GetTickCount();
