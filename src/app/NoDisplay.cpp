#include "app/NoDisplay.h"

#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A message of Qt's, with copies of the texts its context points to.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

// The message handler is a plain function: what it needs lives here while a
// report does.
QtMessageHandler gPrevious = nullptr;
std::vector<HeldMessage> gHeld;
QByteArray gLine;

void PassOnHeldMessages() {
    for (const HeldMessage& m : gHeld) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        gPrevious(m.type, context, m.text);
    }
    gHeld.clear();
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        gHeld.push_back(HeldMessage{type, context.file, context.function, context.category, context.line, text});
        return;
    }
    // Qt gives up on its platform, the connection to the display, in one
    // fatal message that names the platform plugin.
    if (text.contains(QLatin1String("platform plugin"))) {
        std::fputs(gLine.constData(), stderr);
        std::fflush(stderr);
        // At once: Qt is half made, and nothing of the program ran yet.
        std::_Exit(kNoDisplayStatus);
    }
    PassOnHeldMessages();
    gPrevious(type, context, text);
}

// The line, for a program started as `program` and DISPLAY set to `display`
// (empty when it is not set).
QString NoDisplayLine(const QString& program, const QString& display) {
    const QString where =
        display.isEmpty() ? QStringLiteral(" (DISPLAY is not set)") : QStringLiteral(" at ") + display;
    return QFileInfo(program).fileName() + QStringLiteral(": no display found") + where +
           QStringLiteral("; to run it on a virtual display: xvfb-run -a ") + program + QStringLiteral(" [FILE]\n");
}

}  // namespace

NoDisplayReport::NoDisplayReport(const QString& program) {
    gLine = NoDisplayLine(program, qEnvironmentVariable("DISPLAY")).toLocal8Bit();
    gPrevious = qInstallMessageHandler(&Handle);
}

NoDisplayReport::~NoDisplayReport() {
    qInstallMessageHandler(gPrevious);
    PassOnHeldMessages();
}
