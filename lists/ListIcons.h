#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

// The three plain shapes of the list's tool row (search, refresh, remove),
// drawn from our own SVG and tinted through their alpha with one flat colour:
// dark grey when the action has something to act on, light grey when it has
// nothing or while a page loads.
namespace ListIcons {

enum class Shape { Search, Refresh, Remove };
enum class Tint { Dark, Light };

// #555555 and #868686.
QColor TintColor(Tint tint);

// The shape at its natural size (16 x 16 points), drawn for a screen of this
// pixel ratio: every pixel the colour of the tint, with the shape's alpha.
QImage TintedTemplate(Shape shape, Tint tint, qreal devicePixelRatio);
QPixmap TintedPixmap(Shape shape, Tint tint, qreal devicePixelRatio);

} // namespace ListIcons
