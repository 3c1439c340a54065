#include "platform/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cctype>
#include <ctime>

#include "platform/Dialogs.h"
#include "platform/MainIcon.h"

TApplication* Application = nullptr;

std::string TitleFromExecutable(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 1; i < name.size(); ++i) name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
    return std::uint32_t(ms);
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (!QApplication::instance()) ownApp_ = std::make_unique<QApplication>(argc, argv);
    // Only closing the main form ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    title_ = TitleFromExecutable(QCoreApplication::applicationFilePath().toStdString());
    icon_ = MainIcon();
    QApplication::setWindowIcon(icon_);
    // The window speaks Traditional Chinese whatever the user's language, and
    // so do Qt's own texts in it: the file dialogs, the menus of the text
    // fields. Without Qt's translations installed they stay English.
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator_.get());
    previous_ = Application;
    Application = this;
    previousHandler_ = SetExceptionHandler([this](const Exception& e) { HandleException(e); });
    previousDisplayName_ = SetApplicationDisplayName(title_);
}

TApplication::~TApplication() {
    DestroyComponents();
    QCoreApplication::removeTranslator(translator_.get());
    SetApplicationDisplayName(std::move(previousDisplayName_));
    SetExceptionHandler(std::move(previousHandler_));
    if (Application == this) Application = previous_;
}

void TApplication::SetMainForm(TForm* form) {
    mainForm_ = form;
    form->SetClosingEndsApplication([this] { Terminate(); });
}

void TApplication::OwnedComponentRemoved(TComponent* component) {
    if (component == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!mainForm_ || terminated_) return;
    MainForm()->Show();
    if (!terminated_) QApplication::exec();
}

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::ShowException(const Exception& e) { ShowErrorBox(ErrorBoxText(e.Message())); }

void TApplication::HandleException(const Exception& e) {
    CancelCapture();
    if (dynamic_cast<const EAbort*>(&e)) return;
    ShowException(e);
}
