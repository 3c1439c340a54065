#include "platform/FileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cctype>
#include <memory>
#include <new>

#include "picture/Picture.h"
#include "platform/EventDispatch.h"

std::vector<FilterEntry> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<FilterEntry> entries;
    if (filter.empty()) return entries;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        entries.push_back(FilterEntry{parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string()});
    return entries;
}

std::string LocalFolder(const std::string& folder, const std::string& home) {
    const bool onDrive = folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':';
    if (!onDrive) return folder;
    std::string path = home + "/" + folder.substr(2);
    for (char& c : path)
        if (c == '\\') c = '/';
    // "/\..." and "//..." collapse to one slash, and the drive's root is the
    // home folder itself, without a slash after it.
    std::string collapsed;
    for (char c : path)
        if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/')) collapsed += c;
    if (collapsed.size() > 1 && collapsed.back() == '/') collapsed.pop_back();
    return collapsed;
}

namespace {

// The pattern Qt filters by for one of an entry's patterns. "*.*" lists
// every file, as its text promises: here a name need not have a dot, and
// Qt's "*.*" would hide the names without one.
QString QtPattern(const QString& pattern) { return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern; }

// The name filter Qt is given for an entry: its description, then in
// parentheses the patterns Qt filters by. The dialog hides that last part
// (HideNameFilterDetails), so that the list of file types shows each
// description exactly as given, whatever Qt filters by.
QString QtNameFilter(const FilterEntry& entry) {
    QStringList patterns;
    for (const QString& pattern : QString::fromStdString(entry.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << QtPattern(pattern.trimmed());
    return QString::fromStdString(entry.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

// Shows the selected file's picture, scaled down to fit, and its size.
class PicturePreview : public QWidget {
public:
    PicturePreview() {
        setObjectName(kPreviewName);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 0, 0, 0);
        image_ = new QLabel;
        image_->setFixedSize(kThumbnailSide, kThumbnailSide);
        image_->setAlignment(Qt::AlignCenter);
        image_->setFrameShape(QFrame::StyledPanel);
        size_ = new QLabel;
        size_->setObjectName(kPreviewSizeName);
        size_->setAlignment(Qt::AlignCenter);
        layout->addWidget(image_);
        layout->addWidget(size_);
        layout->addStretch();
        Clear();
    }

    void ShowFile(const QString& path) {
        Clear();
        QFileInfo info(path);
        if (path.isEmpty() || !info.isFile()) return;
        try {
            // The file is read as the picture would be opened, with the same
            // checks on everything it says.
            TPicture picture;
            picture.LoadFromFile(path.toStdString());
            const TGraphic* graphic = picture.Graphic();
            if (!graphic) return;
            size_->setText(QStringLiteral("%1 x %2").arg(graphic->Width()).arg(graphic->Height()));
            if (graphic->Empty()) return;
            image_->setPixmap(QPixmap::fromImage(Thumbnail(*graphic)));
        } catch (const std::exception&) {
            Clear();
        }
    }

private:
    static constexpr int kThumbnailSide = 160;

    void Clear() {
        image_->clear();
        // "None", in the language of the dialog around it.
        image_->setText(QStringLiteral("(無)"));
        size_->clear();
    }

    // Samples the graphic a row at a time, so that a large picture is never
    // rendered whole for its thumbnail.
    static QImage Thumbnail(const TGraphic& graphic) {
        const int w = graphic.Width(), h = graphic.Height();
        const double scale = std::min(1.0, std::min(double(kThumbnailSide) / w, double(kThumbnailSide) / h));
        const int tw = std::max(1, int(w * scale)), th = std::max(1, int(h * scale));
        QImage thumb(tw, th, QImage::Format_ARGB32_Premultiplied);
        QImage row(w, 1, QImage::Format_ARGB32_Premultiplied);
        if (thumb.isNull() || row.isNull()) return QImage();
        for (int ty = 0; ty < th; ++ty) {
            const int y = std::min(h - 1, int((ty + 0.5) * h / th));
            row.fill(Qt::white);
            graphic.Paint(TRect{0, y, w, y + 1}, ArgbTarget{reinterpret_cast<std::uint32_t*>(row.bits()), w});
            const auto* src = reinterpret_cast<const std::uint32_t*>(row.constBits());
            auto* dst = reinterpret_cast<std::uint32_t*>(thumb.scanLine(ty));
            for (int tx = 0; tx < tw; ++tx) dst[tx] = src[std::min(w - 1, int((tx + 0.5) * w / tw))];
        }
        return thumb;
    }

    QLabel* image_ = nullptr;
    QLabel* size_ = nullptr;
};

// Qt's save dialog puts the extension of a newly chosen file type in place
// of the one in the name field (pic.bmp becomes pic.jpg with the JPG entry).
// The name chosen is what the user typed or picked, whatever type follows:
// the field gets back what it showed before the choice. The list of types
// tells its new choice first (currentIndexChanged), then Qt rewrites the
// name and tells the choice once more (activated), after Qt's own slot.
void KeepNameWhenTheTypeChanges(QFileDialog& dialog) {
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!types || !name) return;
    auto shown = std::make_shared<QString>();
    QObject::connect(types, &QComboBox::currentIndexChanged, name, [name, shown] { *shown = name->text(); });
    QObject::connect(types, &QComboBox::activated, name, [name, shown] {
        if (name->text() != *shown) name->setText(*shown);
    });
}

}  // namespace

bool TOpenDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(kPictureDialogName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(ForSaving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted in both.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own titles, in the language of its translation.
    dialog.setWindowTitle(ForSaving() ? QFileDialog::tr("Save As") : QFileDialog::tr("Open"));

    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList names, descriptions;
    for (const FilterEntry& entry : ParseFilter(filter_)) {
        names << QtNameFilter(entry);
        descriptions << QString::fromStdString(entry.description);
    }
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.at(filterIndex_ >= 1 && filterIndex_ <= names.size() ? filterIndex_ - 1 : 0));
    }
    const std::string folder = LocalFolder(initialDir_, QDir::homePath().toStdString());
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    if (!fileName_.empty()) dialog.selectFile(QString::fromStdString(fileName_));
    KeepNameWhenTheTypeChanges(dialog);

    auto* preview = new PicturePreview;
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { preview->ShowFile(path); });

    if (RunModal(dialog) != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    fileName_ = files.first().toStdString();
    // Qt 6.4 answers with the text shown; later versions with the whole filter.
    const QString chosen = dialog.selectedNameFilter();
    qsizetype selected = descriptions.indexOf(chosen);
    if (selected < 0) selected = names.indexOf(chosen);
    if (selected >= 0) filterIndex_ = int(selected) + 1;
    return true;
}
