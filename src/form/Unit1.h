#pragma once

#include <string>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/Forms.h"
#include "platform/ImageControl.h"
#include "platform/Menus.h"
#include "platform/StatusBar.h"
#include "platform/StdControls.h"

// The main window: a picture view, the pen settings, the pointer readout
// and the menus that open, save and process the picture.
class TForm1 : public TForm {
public:
    // The components, owned by the form, in the order they are declared.
    TOpenPictureDialog* OpenPictureDialog1;
    TImage* Image1;
    TSavePictureDialog* SavePictureDialog1;
    TLabel* Label3;
    TStatusBar* StatusBar1;
    TMainMenu* MainMenu1;
    TMenuItem* N1;
    TMenuItem* N2;
    TMenuItem* N3;
    TMenuItem* N4;
    TMenuItem* N5;
    TMenuItem* N8;
    TLabel* Label1;
    TMenuItem* N14;
    TLabel* Label2;
    TMemo* Memo1;
    TMemo* Memo3;
    TMenuItem* N22;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TGroupBox* GroupBox1;
    TRadioButton* rbBlack;
    TRadioButton* rbWhite;
    TCheckBox* CheckBox1;

    // The event handlers, bound to their events when the form is built.
    void FormCreate(TObject* Sender);
    void N2Click(TObject* Sender);
    void N4Click(TObject* Sender);
    void N8Click(TObject* Sender);
    void N3Click(TObject* Sender);
    void N14Click(TObject* Sender);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void N22Click(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    explicit TForm1(TComponent* Owner);

    // Opens a picture file by its extension, as "開啟" does with the "BMP
    // files" or "All files" entry, and shows the view's size in panels 0 and
    // 1. A failure leaves the picture, the view and the panels as they were.
    void OpenPictureFile(const std::string& fileName);
    // Decodes a file as JPEG, whatever its name says, into the picture's
    // bitmap, as "開啟" does with the "JPG(*.jpg)" entry, and shows the view's
    // size in panels 0 and 1. A picture that held no bitmap keeps the empty
    // one it got when the file's header was read but its decoding failed.
    void OpenJpegFile(const std::string& fileName);

private:
    void ShowPictureSize();
};

extern TForm1* Form1;

// 1 while a freehand stroke is on, else 0.
extern int DrawFlag;
