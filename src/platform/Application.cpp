#include "platform/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cctype>
#include <ctime>
#include <new>

#include "platform/Dialogs.h"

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
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void TApplication::Run() {
    if (!mainForm_ || terminated_) return;
    mainForm_->Show();
    if (!terminated_) QApplication::exec();
}

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::ShowException(const Exception& e) { ShowErrorBox(ErrorBoxText(e.Message())); }

void TApplication::HandleException(const Exception& e) {
    if (TControl* capture = CaptureControl()) capture->CancelMouseCapture();
    if (dynamic_cast<const EAbort*>(&e)) return;
    ShowException(e);
}

void CallHandler(const std::function<void()>& handler) noexcept {
    auto report = [](const Exception& e) {
        if (Application) Application->HandleException(e);
    };
    try {
        handler();
    } catch (const Exception& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        report(Exception("Out of memory"));
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception(""));
    }
}
