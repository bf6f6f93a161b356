// Build step: draws every picture of the resources folder from its SVG source.
//   vorn_render_pictures <svg folder> <resources folder>
// Each picture <name> is read from "<svg folder>/<name>.svg" and written as a
// PNG, at twice the size in points of the controls that show it, under its
// exact file name in the resources folder.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {
struct Picture {
    const char* name;
    const char* file;
    int points;
};

const Picture kPictures[] = {
#define VORN_PICTURE(name, file, points) {#name, file, points},
#include "texts/PictureTable.inc"
#undef VORN_PICTURE
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn_render_pictures <svg folder> <resources folder>\n");
        return 2;
    }
    const QString sources = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(target)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    int failures = 0;
    for (const Picture& picture : kPictures) {
        const QString source = sources + QLatin1Char('/') + QLatin1String(picture.name) + ".svg";
        QSvgRenderer renderer(source);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
            ++failures;
            continue;
        }
        const int pixels = picture.points * 2;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        QSaveFile file(target + QLatin1Char('/') + QString::fromUtf8(picture.file));
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "cannot write the picture %s\n", picture.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
