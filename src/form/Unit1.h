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
    // The components, owned by the form, in the order they are declared. The
    // names are the design's own; what each one is:
    TOpenPictureDialog* OpenPictureDialog1;  // the open dialog of 開啟
    TImage* Image1;                          // the picture view
    TSavePictureDialog* SavePictureDialog1;  // the save dialog of 存檔
    TLabel* Label3;                          // an empty aqua box
    TStatusBar* StatusBar1;                  // 0, 1: the picture size; 2, 3: the pointer readout
    TMainMenu* MainMenu1;                    // the menu bar
    TMenuItem* N1;                           // 檔案 (file menu)
    TMenuItem* N2;                           // 檔案 → 開啟 (open)
    TMenuItem* N3;                           // 檔案 → 存檔 (save)
    TMenuItem* N4;                           // 檔案 → 結束 (exit)
    TMenuItem* N5;                           // 影像處理 (image processing menu)
    TMenuItem* N8;                           // 影像處理 → 灰階 (grayscale)
    TLabel* Label1;                          // "邊緣計算", a caption only
    TMenuItem* N14;                          // 影像處理 → 清除影像 (clear)
    TLabel* Label2;                          // the gray value under the pointer
    TMemo* Memo1;                            // a free notepad
    TMemo* Memo3;                            // hidden
    TMenuItem* N22;                          // 影像處理 → 高通濾波 (high-pass filter)
    TLabel* Label5;                          // the red under the pointer
    TLabel* Label6;                          // the green
    TLabel* Label7;                          // the blue
    TGroupBox* GroupBox1;                    // 畫筆設定, the pen settings
    TRadioButton* rbBlack;                   // 黑: draw black
    TRadioButton* rbWhite;                   // 白: draw white
    TCheckBox* CheckBox1;                    // 點線: draw dotted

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
    // The constructor's parts, by what they build.
    void CreateComponents();
    void BuildImageView();
    void BuildStatusBar();
    void BuildMenus();
    // A command at the end of `menu`: its caption and its handler.
    void AddCommand(TMenuItem* menu, TMenuItem* item, const char* caption, void (TForm1::*handler)(TObject*));
    void BuildUntouchedControls();
    void BuildReadout();
    void BuildPenSettings();

    void ShowPictureSize();
};

extern TForm1* Form1;

// 1 while a freehand stroke is on, else 0.
extern int DrawFlag;
