// Build tool: renders the application icon's SVG into PNG files of the given sizes, named
// <size>x<size>.png in the output folder.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: tavorin-icon-renderer ICON.svg OUTPUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer icon(arguments.at(1));
    if (!icon.isValid() || !QDir().mkpath(arguments.at(2))) {
        std::fprintf(stderr, "tavorin-icon-renderer: cannot read the icon or make the folder\n");
        return 1;
    }
    for (const QString& sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.render(&painter);
        painter.end();
        const QString path = QDir(arguments.at(2)).filePath(QStringLiteral("%1x%1.png").arg(size));
        if (size <= 0 || !image.save(path)) {
            std::fprintf(stderr, "tavorin-icon-renderer: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
