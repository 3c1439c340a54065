#include <gtest/gtest.h>

#include <QApplication>

#include "formats/Formats.h"
#include "platform/Application.h"

// One QApplication for the whole binary, and the application object on it.
int main(int argc, char** argv) {
    // Offscreen unless told otherwise, also when only the tests are listed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    RegisterPictureFormats();
    QApplication app(argc, argv);
    TApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
