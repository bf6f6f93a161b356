/*
 * Turns the settings window's place, panel and toolbar flag into compact JSON and back. Encode
 * adds the toolbar offset to the top when the toolbar is hidden and Decode takes it off again, so
 * the two must change together. Load passes the file's text to Decode, which reads members through
 * MemberText and the position further through LeadingInteger. Load only reports damage; removing
 * the file through Discard is left to the caller.
 */
#include "preferences/WindowState.h"

#include "platform/OutsideNumbers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <cmath>
#include <limits>

namespace WindowState {

namespace {

// A position kept within the range of an int: the stored numbers come
// clamped, and the toolbar's offset must not carry them past it.
int WithinInt(qint64 value) {
    // The callers add or subtract in 64 bits, so nothing overflows before the clamp: a top of
    // 2147483640 plus 56 comes out as 2147483647.
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

constexpr std::array<const char*, 8> kPanelNames = {
    "APIToolButton",    "BlogsToolButton",   "PathsToolButton", "ImagesToolButton",
    "UploadToolButton", "CaptureToolButton", "PDFToolButton",   "EntryToolButton",
};

// A member as text: the file holds strings, but a hand-edited number reads the same.
QString MemberText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    // Fixed notation keeps an exponent out: 1000000 stays "1000000", where the default format
    // gives "1e+06" and LeadingInteger would stop at the "e" and return 1.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects give an empty text, which LeadingInteger turns into 0.
    return QString();
}

} // namespace

QString PanelName(int panel) {
    if (panel < 0 || panel >= static_cast<int>(kPanelNames.size()))
        return QString::fromLatin1(kPanelNames[0]);
    return QString::fromLatin1(kPanelNames[static_cast<size_t>(panel)]);
}

int PanelForName(const QString& name) {
    for (size_t i = 0; i < kPanelNames.size(); ++i) {
        if (name.compare(QLatin1String(kPanelNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int LeadingInteger(const QString& text) {
    const QString s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    const int digitsStart = i;
    // isDigit also accepts digits of other scripts, so the code point test holds the scan to 0 to
    // 9.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    int end = i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        end = i;
    }
    // No digit was found: the text is empty, a bare sign, a lone point, or starts with something
    // else. A text such as "-12.7px" gets past this as "-12.7" and ends as -12.
    if (end == digitsStart || (end == digitsStart + 1 && s[digitsStart] == u'.'))
        return 0;
    bool ok = false;
    const double value = s.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return OutsideNumbers::ToInt(value);
}

QString Encode(const State& state) {
    QJsonObject object;
    int top = state.Top;
    if (state.ToolBarVisible) {
        object.insert(QStringLiteral("toolbar"), QStringLiteral("true"));
    } else {
        object.insert(QStringLiteral("toolbar"), QStringLiteral("false"));
        top = WithinInt(qint64(top) + kHiddenToolbarOffset);
    }
    object.insert(QStringLiteral("left"), QString::number(state.Left));
    object.insert(QStringLiteral("top"), QString::number(top));
    object.insert(QStringLiteral("currentpanel"), state.CurrentPanel);
    // QJsonObject keeps its members sorted, so the same state gives the same text.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Reading Decode(const QString& text) {
    Reading reading;
    QJsonObject object;
    // Blank text is not parsed; the object stays empty and the position check below reports the
    // damage.
    if (!text.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            reading.Damaged = true;
            return reading;
        }
        object = document.object();
    }

    const QJsonValue left = object.value(QStringLiteral("left"));
    const QJsonValue top = object.value(QStringLiteral("top"));
    if (left.isUndefined() || top.isUndefined()) {
        reading.Damaged = true;
        return reading;
    }
    const QJsonValue toolbar = object.value(QStringLiteral("toolbar"));
    // Worked out before the position, because the stored top depends on it: "156" with "toolbar"
    // at "false" means a top of 100. A missing toolbar counts as shown here and is reported as
    // damage only after position and panel are kept.
    const bool hidden =
        !toolbar.isUndefined() &&
        MemberText(toolbar).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    reading.HasPosition = true;
    reading.Left = LeadingInteger(MemberText(left));
    reading.Top = LeadingInteger(MemberText(top));
    // The stored top of a hidden toolbar carries the toolbar's height; the window's
    // own top does not change with the toolbar here, so it is taken back at once.
    if (hidden)
        reading.Top = WithinInt(qint64(reading.Top) - kHiddenToolbarOffset);

    const QJsonValue panel = object.value(QStringLiteral("currentpanel"));
    if (panel.isUndefined()) {
        reading.Damaged = true;
        return reading;
    }
    reading.HasPanel = true;
    reading.CurrentPanel = MemberText(panel);

    if (toolbar.isUndefined()) {
        reading.Damaged = true;
        return reading;
    }
    reading.HasToolbar = true;
    reading.ToolBarVisible = !hidden;
    return reading;
}

Loaded Load(const QString& path) {
    Loaded loaded;
    QFile file(path);
    // A missing file is not damage: the reading keeps its defaults, with no Has flag set.
    if (!file.exists())
        return loaded;
    loaded.Exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.Read.Damaged = true;
        return loaded;
    }
    loaded.Read = Decode(QString::fromUtf8(file.readAll()));
    return loaded;
}

void Discard(const QString& path) {
    QFile::remove(path);
}

} // namespace WindowState
