#include <cstdio>
#include <memory>

#include "form/Unit1.h"
#include "app/CommandLine.h"
#include "app/NoDisplay.h"
#include "formats/Formats.h"

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = ReadCommandLine(arguments);
    if (request.exitStatus) {
        std::fputs(request.standardOutput.c_str(), stdout);
        std::fputs(request.standardError.c_str(), stderr);
        return *request.exitStatus;
    }

    RegisterPictureFormats();
    // Qt is given only the program's name: every argument was read above,
    // and a file name that looks like one of Qt's own options stays a file
    // name.
    int qtArgc = 1;
    // The application object exists before the program's own steps run. It
    // opens the display, and without one the program ends here.
    auto noDisplay = std::make_unique<NoDisplayReport>(arguments.first());
    TApplication application(qtArgc, argv);
    noDisplay.reset();
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        if (request.fileName) OpenWhenShown(*Form1, *request.fileName);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        try {
            throw Exception("");
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
    }
    return 0;
}
