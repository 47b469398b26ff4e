// SPDX-License-Identifier: MIT
// Lays out the help document's Markdown with its pictures and writes it as a PDF:
//   cellweave-helpdoc Help.md PICTURE_FOLDER OUTPUT.pdf
// Pictures are looked up in PICTURE_FOLDER, where the build renders them. Every picture stands
// on a line of its own as ![CAPTION](NAME.png) and gets its caption, numbered, under it.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// Markdown keeps an image's text only as its alternative text, which a printed page never shows:
// the caption is written out as a paragraph of its own under the picture. Returns false when a
// picture has no caption or shares its line with other text.
bool AddCaptions(QString& markdown) {
    const QRegularExpression picture(R"(^(\s*)!\[([^\]]+)\]\([^)/]+\.png\)\s*$)");
    const QRegularExpression anyPicture(R"(\]\([^)/]+\.png\))");
    QStringList lines = markdown.split('\n');
    QStringList out;
    int number = 0;
    for (const QString& line : lines) {
        out.append(line);
        const QRegularExpressionMatch match = picture.match(line);
        if (match.hasMatch()) {
            out.append(QString());
            out.append(QStringLiteral("%1*Picture %2. %3*")
                           .arg(match.captured(1))
                           .arg(++number)
                           .arg(match.captured(2)));
        } else if (anyPicture.match(line).hasMatch()) {
            std::fprintf(stderr,
                         "cellweave-helpdoc: a picture without a line and caption of its "
                         "own: %s\n",
                         qPrintable(line));
            return false;
        }
    }
    markdown = out.join('\n');
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cellweave-helpdoc Help.md PICTURE_FOLDER OUTPUT.pdf\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cellweave-helpdoc: cannot read %s\n", argv[1]);
        return 1;
    }
    // Printing lays out a copy of the document, which keeps neither added resources nor the base
    // address, so every picture is named by its absolute file address. A picture that is missing
    // fails the build instead of leaving a hole in the document.
    QString markdown = QString::fromUtf8(source.readAll());
    if (!AddCaptions(markdown)) return 1;
    const QDir pictures(QString::fromLocal8Bit(argv[2]));
    const QRegularExpression reference(R"(\]\(([^)/]+\.png)\))");
    for (auto match = reference.globalMatch(markdown); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (QImage(pictures.filePath(name)).isNull()) {
            std::fprintf(stderr, "cellweave-helpdoc: cannot read %s\n",
                         qPrintable(pictures.filePath(name)));
            return 1;
        }
    }
    markdown.replace(reference,
                     "](" + QUrl::fromLocalFile(pictures.absolutePath()).toString() + "/\\1)");
    QTextDocument document;
    document.setMarkdown(markdown);

    QPdfWriter writer(QString::fromLocal8Bit(argv[3]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(150);
    writer.setTitle("Cellweave Help");
    writer.setCreator("Cellweave");
    document.print(&writer);
    return QFile::exists(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
