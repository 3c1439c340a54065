#include "form/Unit1.h"

#include <memory>
#include <string>

#include "ops/Operations.h"
#include "formats/jpeg/Jpeg.h"

TForm1* Form1 = nullptr;
int DrawFlag = 0;

namespace {

// The window's font: 11-pixel characters of a sans serif that has the
// Traditional Chinese glyphs of the captions.
const TFont kWindowFont{"WenQuanYi Micro Hei", -11, clWindowText};

// The design's Windows drive root; the dialogs map it to a local folder (LocalFolder).
const char* const kInitialDir = "c:\\";
const char* const kPictureFilter = "BMP files (*.bmp)|*.bmp|JPG(*.jpg)|*.jpg|All files (*.*)|*.*";
// The filter entry chosen in a picture dialog decides the file type; these
// are the numbers of its entries, counted from 1. The third, "All files",
// opens by extension and saves nothing.
constexpr int kBmpEntry = 1;
constexpr int kJpgEntry = 2;

template <class T>
T* MakeComponent(TComponent* owner, const char* name) {
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}

}  // namespace

// The form as designed, built by code: every value below is one of the
// window's description.
TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    SetName("Form1");
    SetCaption("Pictoval");
    SetColor(clBtnFace);
    SetFont(kWindowFont);
    CreateComponents();
    BuildImageView();
    BuildStatusBar();
    BuildMenus();
    BuildUntouchedControls();
    BuildReadout();
    BuildPenSettings();
    SetPosition(196, 172);
    SetClientSize(862, 447);
    OnCreate = Bind(this, &TForm1::FormCreate);
}

// In the order of their declaration, which is the order the form owns them
// in.
void TForm1::CreateComponents() {
    OpenPictureDialog1 = MakeComponent<TOpenPictureDialog>(this, "OpenPictureDialog1");
    Image1 = MakeComponent<TImage>(this, "Image1");
    SavePictureDialog1 = MakeComponent<TSavePictureDialog>(this, "SavePictureDialog1");
    Label3 = MakeComponent<TLabel>(this, "Label3");
    StatusBar1 = MakeComponent<TStatusBar>(this, "StatusBar1");
    MainMenu1 = MakeComponent<TMainMenu>(this, "MainMenu1");
    N1 = MakeComponent<TMenuItem>(this, "N1");
    N2 = MakeComponent<TMenuItem>(this, "N2");
    N3 = MakeComponent<TMenuItem>(this, "N3");
    N4 = MakeComponent<TMenuItem>(this, "N4");
    N5 = MakeComponent<TMenuItem>(this, "N5");
    N8 = MakeComponent<TMenuItem>(this, "N8");
    Label1 = MakeComponent<TLabel>(this, "Label1");
    N14 = MakeComponent<TMenuItem>(this, "N14");
    Label2 = MakeComponent<TLabel>(this, "Label2");
    Memo1 = MakeComponent<TMemo>(this, "Memo1");
    Memo3 = MakeComponent<TMemo>(this, "Memo3");
    N22 = MakeComponent<TMenuItem>(this, "N22");
    Label5 = MakeComponent<TLabel>(this, "Label5");
    Label6 = MakeComponent<TLabel>(this, "Label6");
    Label7 = MakeComponent<TLabel>(this, "Label7");
    GroupBox1 = MakeComponent<TGroupBox>(this, "GroupBox1");
    rbBlack = MakeComponent<TRadioButton>(this, "rbBlack");
    rbWhite = MakeComponent<TRadioButton>(this, "rbWhite");
    CheckBox1 = MakeComponent<TCheckBox>(this, "CheckBox1");
}

void TForm1::BuildImageView() {
    Image1->SetParent(this);
    Image1->SetBounds(152, 56, 329, 305);
    Image1->OnMouseDown = Bind(this, &TForm1::Image1MouseDown);
    Image1->OnMouseMove = Bind(this, &TForm1::Image1MouseMove);
    Image1->OnMouseUp = Bind(this, &TForm1::Image1MouseUp);
}

void TForm1::BuildStatusBar() {
    StatusBar1->SetParent(this);
    StatusBar1->SetBounds(0, 422, 862, 25);
    for (int width : {50, 50, 150, 50}) StatusBar1->Panels()->Add()->SetWidth(width);
}

void TForm1::BuildMenus() {
    N1->SetCaption("檔案");
    MainMenu1->Items()->Add(N1);
    AddCommand(N1, N2, "開啟", &TForm1::N2Click);
    AddCommand(N1, N3, "存檔", &TForm1::N3Click);
    AddCommand(N1, N4, "結束", &TForm1::N4Click);
    N5->SetCaption("影像處理");
    MainMenu1->Items()->Add(N5);
    AddCommand(N5, N14, "清除影像", &TForm1::N14Click);
    AddCommand(N5, N8, "灰階", &TForm1::N8Click);
    AddCommand(N5, N22, "高通濾波", &TForm1::N22Click);
    SetMenu(MainMenu1);
}

void TForm1::AddCommand(TMenuItem* menu, TMenuItem* item, const char* caption, void (TForm1::*handler)(TObject*)) {
    item->SetCaption(caption);
    item->OnClick = Bind(this, handler);
    menu->Add(item);
}

// Part of the design that no handler reads or writes.
void TForm1::BuildUntouchedControls() {
    Label3->SetParent(this);
    Label3->SetAutoSize(false);
    Label3->SetBounds(16, 72, 113, 25);
    Label3->SetColor(clAqua);

    Label1->SetParent(this);
    Label1->SetAutoSize(false);
    Label1->SetBounds(32, 48, 73, 17);
    Label1->SetCaption("邊緣計算");

    Memo1->SetParent(this);
    Memo1->SetBounds(16, 168, 121, 193);
    Memo1->SetTabOrder(1);

    Memo3->SetParent(this);
    Memo3->SetBounds(152, 376, 89, 25);
    Memo3->SetText("");
    Memo3->SetVisible(false);
    Memo3->SetTabOrder(2);
}

// Where the pointer readout writes, beside status panels 2 and 3.
void TForm1::BuildReadout() {
    Label2->SetParent(this);
    Label2->SetAutoSize(false);
    Label2->SetBounds(16, 120, 113, 25);
    Label2->SetCaption("指標灰階");
    Label2->SetColor(clSkyBlue);

    Label5->SetParent(this);
    Label5->SetBounds(320, 8, 32, 13);
    Label5->SetCaption("Label5");
    Label6->SetParent(this);
    Label6->SetBounds(400, 8, 32, 13);
    Label6->SetCaption("Label6");
    Label7->SetParent(this);
    Label7->SetBounds(480, 8, 32, 13);
    Label7->SetCaption("Label7");
}

void TForm1::BuildPenSettings() {
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(544, 0, 249, 41);
    GroupBox1->SetCaption("畫筆設定");
    GroupBox1->SetColor(clSkyBlue);
    GroupBox1->SetTabOrder(3);

    rbBlack->SetParent(GroupBox1);
    rbBlack->SetBounds(8, 16, 57, 17);
    rbBlack->SetCaption("黑");
    rbBlack->SetTabOrder(0);

    rbWhite->SetParent(GroupBox1);
    rbWhite->SetBounds(80, 16, 65, 17);
    rbWhite->SetCaption("白");
    rbWhite->SetChecked(true);
    rbWhite->SetTabStop(true);
    rbWhite->SetTabOrder(1);

    CheckBox1->SetParent(GroupBox1);
    CheckBox1->SetBounds(160, 16, 97, 17);
    CheckBox1->SetCaption("點線");
    CheckBox1->SetState(cbChecked);
    CheckBox1->SetTabOrder(2);
}

void TForm1::FormCreate(TObject*) {
    Image1->SetAutoSize(true);
    OpenPictureDialog1->SetInitialDir(kInitialDir);
    OpenPictureDialog1->SetFilter(kPictureFilter);
    OpenPictureDialog1->SetFilterIndex(1);
    SavePictureDialog1->SetInitialDir(kInitialDir);
    SavePictureDialog1->SetFilter(kPictureFilter);
    SavePictureDialog1->SetFilterIndex(1);
}

void TForm1::N2Click(TObject*) {
    OpenPictureDialog1->SetInitialDir(kInitialDir);
    if (!OpenPictureDialog1->Execute()) {
        ShowMessage("You didn't pick up a picture!!!");
        return;
    }
    const std::string& fileName = OpenPictureDialog1->FileName();
    if (OpenPictureDialog1->FilterIndex() == kJpgEntry)
        OpenJpegFile(fileName);
    else
        OpenPictureFile(fileName);
}

void TForm1::OpenJpegFile(const std::string& fileName) {
    // The JPEG image is only a go-between, released on every path out of
    // here, a failed load or decode included.
    const auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromFile(fileName);
    // A picture that held another graphic, or none, gets its empty bitmap
    // here; a decoding that fails afterwards leaves it that way.
    Image1->Picture()->Bitmap()->Assign(*jpeg);
    ShowPictureSize();
}

void TForm1::OpenPictureFile(const std::string& fileName) {
    Image1->Picture()->LoadFromFile(fileName);
    ShowPictureSize();
}

void TForm1::ShowPictureSize() {
    StatusBar1->Panels()->Items(0)->SetText("X=" + std::to_string(Image1->Width()));
    StatusBar1->Panels()->Items(1)->SetText("Y=" + std::to_string(Image1->Height()));
}

void TForm1::N4Click(TObject*) { Close(); }

void TForm1::N8Click(TObject*) {
    const std::uint32_t t0 = GetTickCount();
    ImageSurface surface(Image1->View());
    ConvertToGray(surface);
    const std::uint32_t t1 = GetTickCount();
    Canvas()->TextOut(10, 10, ElapsedText(ElapsedMs(t0, t1)));
    ShowMessage("Done");
}

void TForm1::N3Click(TObject*) {
    if (!SavePictureDialog1->Execute()) return;
    // The extension is added whatever the name already ends with, and the
    // picture is written in the format of the graphic it holds, not the one
    // the extension names. The "All files" entry writes nothing.
    const std::string& fileName = SavePictureDialog1->FileName();
    const int entry = SavePictureDialog1->FilterIndex();
    if (entry == kBmpEntry)
        Image1->Picture()->SaveToFile(fileName + ".bmp");
    else if (entry == kJpgEntry)
        Image1->Picture()->SaveToFile(fileName + ".jpg");
}

void TForm1::N14Click(TObject*) { ClearImage(Image1->View()); }

// The pointer readout, then the freehand drawing step. The readout shows the
// pixel as it was before this move's line is drawn. A picture that holds no
// bitmap fails at the first canvas access, before any text changes.
void TForm1::Image1MouseMove(TObject*, TShiftState, int X, int Y) {
    // Read from the bitmap itself, never from the screen: outside it (the
    // pointer dragged off the view) this is the invalid colour, all 255s.
    const PixelRGB pixel(TColor(Image1->Canvas()->Pixels[X][Y]));
    const int gray = GrayValue(pixel);
    StatusBar1->Panels()->Items(2)->SetText("游標 (X,Y)=(" + std::to_string(X) + "," + std::to_string(Y) + ")");
    StatusBar1->Panels()->Items(3)->SetText("游標所指的灰階值=" + std::to_string(gray));
    Label2->SetCaption("灰階值=" + std::to_string(gray));
    Label5->SetCaption("R= " + std::to_string(pixel.red));
    Label6->SetCaption("G= " + std::to_string(pixel.green));
    Label7->SetCaption("B= " + std::to_string(pixel.blue));

    if (DrawFlag == 1) Image1->Canvas()->LineTo(X, Y);
}

void TForm1::N22Click(TObject*) {
    TBitmap* bitmap = Image1->Picture()->Bitmap();
    BitmapSurface surface(*bitmap);
    HighPassFilter(surface);
    ShowMessage("Operation is done!");
}

// A press of any button starts a stroke (or restarts one that is on) with
// the pen settings of this moment; the press point gets its dot at once, so a
// click without a move leaves exactly one pixel.
void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    // Taken first: on a picture without a bitmap the press fails here and
    // changes nothing.
    TCanvas* canvas = Image1->Canvas();
    canvas->Pen.Style = CheckBox1->Checked() ? psDot : psSolid;
    DrawFlag = 1;
    if (rbWhite->Checked()) {
        canvas->Pen.Color = clWhite;
        canvas->Pixels[X][Y] = clWhite;
    }
    if (rbBlack->Checked()) {
        canvas->Pen.Color = clBlack;
        canvas->Pixels[X][Y] = clBlack;
    }
    canvas->MoveTo(X, Y);
}

// The release of any button that reaches the view ends the stroke, whichever
// buttons are still held.
void TForm1::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { DrawFlag = 0; }
