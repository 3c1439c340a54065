#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include "form/Unit1.h"
#include "formats/jpeg/Jpeg.h"

namespace {

constexpr int kUsageError = 2;

// Texts and file names go on as UTF-8.
std::string Utf8(const QString& s) { return s.toStdString(); }

// The usage as Qt writes it, but for its first line: Qt names the program
// there after the running application object, or with a placeholder before
// one exists (the command line is read before: --help and --version must
// work without a display). That line names it as it was started.
std::string Usage(const QCommandLineParser& parser, const QString& program) {
    const QString text = parser.helpText();
    return Utf8(QStringLiteral("Usage: ") + program + QStringLiteral(" [options] [file]") +
                text.mid(text.indexOf(QLatin1Char('\n'))));
}

// A JPEG file is decoded into the picture's bitmap, as the "JPG(*.jpg)"
// entry of "開啟" does, so that the readout, the drawing and the commands work
// on it; a JPEG image held as it is would refuse them all. Any other file
// opens by its extension.
void OpenFromCommandLine(TForm1& form, const std::string& fileName) {
    if (IsJpegFile(fileName))
        form.OpenJpegFile(fileName);
    else
        form.OpenPictureFile(fileName);
}

// Opens a file in the form once its window has been shown: from the message
// loop after the Show event, not inside show(), so that any error box opens
// over the window. It goes with the window if that goes first.
class OpenerAfterShow : public QObject {
public:
    OpenerAfterShow(TForm1& form, std::string fileName)
        : QObject(form.Widget()), form_(form), fileName_(std::move(fileName)) {
        if (form.Showing())
            OpenSoon();
        else
            form.Widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            form_.Widget()->removeEventFilter(this);
            OpenSoon();
        }
        return false;
    }

private:
    void OpenSoon() {
        QTimer::singleShot(0, this, [this] {
            CallHandler([this] { OpenFromCommandLine(form_, fileName_); });
            deleteLater();
        });
    }

    TForm1& form_;
    std::string fileName_;
};

}  // namespace

CommandLineRequest ReadCommandLine(const QStringList& arguments) {
    const QString program = arguments.isEmpty() ? QStringLiteral("pictoval") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a picture from a BMP, JPEG, icon or metafile file; turns it gray, filters it "
                       "and draws on it."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The picture to open: a JPEG file (by its content, or named .jpg, "
                                                ".jpeg, .jpe or .jfif) is decoded into a bitmap; any other file "
                                                "opens by its extension: .bmp, .ico, .emf or .wmf."),
                                 QStringLiteral("[file]"));

    CommandLineRequest request;
    auto refuse = [&](const QString& why) {
        request.exitStatus = kUsageError;
        request.standardError = Utf8(program + QStringLiteral(": ") + why + QLatin1Char('\n')) + Usage(parser, program);
        return request;
    };
    if (!parser.parse(arguments)) {
        // In English as the usage is, also where Qt's own texts are
        // translated.
        const QStringList unknown = parser.unknownOptionNames();
        return refuse(unknown.isEmpty() ? parser.errorText()
                                        : QStringLiteral("Unknown option '%1'.").arg(unknown.first()));
    }
    if (parser.isSet(help)) {
        request.exitStatus = 0;
        request.standardOutput = Usage(parser, program);
        return request;
    }
    if (parser.isSet(version)) {
        request.exitStatus = 0;
        request.standardOutput = Utf8(program) + " " PICTOVAL_VERSION "\n";
        return request;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return refuse(QStringLiteral("only one file can be opened at a time."));
    if (files.size() == 1) request.fileName = Utf8(QFileInfo(files.first()).absoluteFilePath());
    return request;
}

void OpenWhenShown(TForm1& form, const std::string& fileName) { new OpenerAfterShow(form, fileName); }
