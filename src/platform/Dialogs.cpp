#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/EventDispatch.h"

namespace {
std::string gDisplayName;

QString BoxCaption() { return QString::fromStdString(gDisplayName); }
}  // namespace

const std::string& ApplicationDisplayName() { return gDisplayName; }

std::string SetApplicationDisplayName(std::string name) {
    std::swap(gDisplayName, name);
    return name;
}

std::string ErrorBoxText(const std::string& message) {
    // Byte by byte: every byte of a multi-byte UTF-8 character lies above
    // 0x2E, as the character itself does.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) return message + ".";
    return message;
}

void ShowErrorBox(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, BoxCaption(), QString::fromStdString(text), QMessageBox::Ok);
    box.setObjectName(kErrorBoxName);
    // "OK" in every language, as the system's box says it: Qt would give its
    // button the translated text.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    RunModal(box);
}

void ShowMessage(const std::string& text) {
    QDialog dialog;
    dialog.setObjectName(kMessageDialogName);
    dialog.setWindowTitle(BoxCaption());
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFont(QApplication::font("QMessageBox"));

    // Wrapped at word boundaries so that no line is wider than half the
    // screen; line breaks in the text break lines.
    const QString message = QString::fromStdString(text);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->geometry().width() / 2 : 640;
    auto* label = new QLabel(message);
    label->setObjectName(kMessageTextName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const QRect textRect = QFontMetrics(dialog.font())
                               .boundingRect(QRect(0, 0, maxWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, message);
    label->setFixedSize(textRect.size());

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(label);
    layout->addLayout(buttons);

    dialog.adjustSize();
    if (screen) dialog.move(screen->geometry().center() - dialog.rect().center());
    ok->setFocus();
    // Escape and the close box reject the dialog; both simply close it.
    RunModal(dialog);
}
