/*
 * Renders small SVG shapes at a screen's pixel ratio and recolours them with one flat tint.
 * ShapeSvg supplies the drawing, TintedTemplate rasterises it and swaps the colour under its
 * alpha, and TintedPixmap converts the result for widgets. Nothing is cached, so each call draws
 * anew.
 */
#include "lists/ListIcons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ListIcons {

namespace {

constexpr int kPoints = 16;

// Black shapes on nothing; only their alpha counts.
QByteArray ShapeSvg(Shape shape) {
    switch (shape) {
    case Shape::Search:
        return QByteArrayLiteral(
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
            "<circle cx='6.5' cy='6.5' r='4.5' fill='none' stroke='#000' stroke-width='1.8'/>"
            "<path d='M9.8 9.8 L14.2 14.2' stroke='#000' stroke-width='2.2' "
            "stroke-linecap='round'/></svg>");
    case Shape::Refresh:
        return QByteArrayLiteral(
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
            "<path d='M13 8 A5 5 0 1 1 10.9 3.9' fill='none' stroke='#000' stroke-width='1.8' "
            "stroke-linecap='round'/>"
            "<path d='M9.2 1.4 L14.2 2.6 L11.4 6.8 Z' fill='#000'/></svg>");
    case Shape::Remove:
        return QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
                                 "<rect x='3' y='7' width='10' height='2' rx='0.5' "
                                 "fill='#000'/></svg>");
    }
    return QByteArray();
}

} // namespace

QColor TintColor(Tint tint) {
    return tint == Tint::Dark ? QColor(0x55, 0x55, 0x55) : QColor(0x86, 0x86, 0x86);
}

QImage TintedTemplate(Shape shape, Tint tint, qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A ratio of 1.25 gives 16 * 1.25 = 20 pixels a side.
    const int pixels = qRound(kPoints * ratio);
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it must be cleared before painting.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are edited directly below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(ShapeSvg(shape));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Keep the alpha, take the colour.
    const QRgb colour = TintColor(tint).rgb();
    for (int y = 0; y < image.height(); ++y) {
        // Format_ARGB32 isn't premultiplied, so the colour bits can be replaced without scaling
        // them by the alpha.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (colour & 0x00ffffffu) | (line[x] & 0xff000000u);
    }
    // Set after painting, so that the drawing above works in whole pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

QPixmap TintedPixmap(Shape shape, Tint tint, qreal devicePixelRatio) {
    return QPixmap::fromImage(TintedTemplate(shape, tint, devicePixelRatio));
}

} // namespace ListIcons
