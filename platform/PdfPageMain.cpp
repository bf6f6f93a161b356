// vorn-pdf-page: reads a PDF's first page for VORN in a process of its own,
// so that a file the PDF library never finishes (or crashes on) costs a
// killed helper and not the program. Installed beside the program.
//   vorn-pdf-page PATH                       "W H\n": the page's size in points
//   vorn-pdf-page PATH BW BH MAXPIXELS       "W H\n", then the page rendered
//       within BW x BH (-1 -1: at its size in points) as PNG, when the
//       rendering has at most MAXPIXELS pixels
// Exit status 0 when everything asked for was written.
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 5)
        return 2;
    QPdfDocument document;
    if (document.load(args.at(1)) != QPdfDocument::Error::None || document.pageCount() < 1)
        return 1;
    const QSizeF points = document.pagePointSize(0);
    const QSize size = points.toSize();
    std::printf("%d %d\n", size.width(), size.height());
    std::fflush(stdout);
    if (args.size() == 2)
        return 0;
    if (points.isEmpty())
        return 1;
    const QSize bounds(args.at(2).toInt(), args.at(3).toInt());
    const qint64 most = args.at(4).toLongLong();
    QSize target = size;
    if (bounds.isValid())
        target = points.scaled(QSizeF(bounds), Qt::KeepAspectRatio).toSize();
    if (target.isEmpty() || qint64(target.width()) * target.height() > most)
        return 1;
    const QImage page = document.render(0, target);
    if (page.isNull())
        return 1;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Little compression: the bytes only cross a pipe.
    if (!page.save(&buffer, "PNG", 90))
        return 1;
    return std::fwrite(png.constData(), 1, size_t(png.size()), stdout) == size_t(png.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
