#include "Unit1.h"
#include "formats/Formats.h"

int main(int argc, char* argv[]) {
    RegisterPictureFormats();
    // The application object exists before the program's own steps run.
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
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
