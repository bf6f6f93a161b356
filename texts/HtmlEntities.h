#pragma once

#include <QString>

namespace Texts {

// Named (HTML 4) and numeric character references decoded; an unknown or
// malformed reference stays as written.
QString DecodeHTMLEntities(const QString& text);

} // namespace Texts
