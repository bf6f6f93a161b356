/*
 * Converts entry documents between their JSON file and the editor's state, and decides how an
 * opened one relates to the current server. Opening runs in steps: ReadText decodes the file,
 * Parse checks the text and fills a Document, and MakePlan combines that with the current settings
 * into a Plan. Each step returns false with a sentence in `error` and writes its result only on
 * success. Write goes the other way, from a SaveState to bytes. Window numbers and flags are
 * stored as text, but ValueText lets the reader take plain JSON numbers and booleans as well.
 */
#include "editor/EntryDocument.h"

#include "metadata/EntryDates.h"
#include "platform/OutsideNumbers.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QVariant>

namespace EntryDocument {

namespace {

using SettingsStore::IntegerValue;

// Anything other than "true" in some letter case counts as false, including "1" and the empty
// text.
bool IsTrueText(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString BoolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Lets callers tell a missing member (nullopt) from one that is there but empty. A null, a list or
// an object also comes back as empty text.
std::optional<QString> Member(const QJsonObject& object, const char* name) {
    const auto found = object.constFind(QLatin1String(name));
    if (found == object.constEnd())
        return std::nullopt;
    return ValueText(found.value());
}

QString Quoted(const char* name) {
    return QStringLiteral("\"%1\"").arg(QLatin1String(name));
}

// The entry's "date": a date in the Data API's form within the years the
// server holds, or empty (missing, null or ""). What an earlier version wrote
// for an entry without a date (year -1, 30 November) is read as empty too.
bool ReadDate(const QJsonObject& entry, std::optional<QString>* date, QString* error) {
    // Three results are kept apart: a missing member leaves `date` unset, null or blank text sets
    // it to an empty string, and a real date sets the trimmed text.
    const auto found = entry.constFind(QLatin1String("date"));
    if (found == entry.constEnd())
        return true;
    if (found->isNull()) {
        *date = QString();
        return true;
    }
    const QString text = found->isString() ? found->toString().trimmed() : QString();
    // Matches "-0001-11-30T00:00:00", for example, with or without something after the seconds.
    static const QRegularExpression emptyMark(QStringLiteral("^-0*1-11-30T00:00:00"));
    if (found->isString() && (text.isEmpty() || emptyMark.match(text).hasMatch())) {
        *date = QString();
        return true;
    }
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)([+-]\\d\\d:\\d\\d|Z)?$"));
    const QRegularExpressionMatch match = form.match(text);
    // When the pattern does not match, the captures are empty and convert to 0. The condition
    // below tests the match itself as well.
    const int year = match.captured(1).toInt();
    // The pattern checks only the digits' places; QDate and QTime check the values.
    // "2024-02-30T10:00:00" fits the pattern but is refused because that day does not exist.
    if (!found->isString() || !match.hasMatch() ||
        !QDate(year, match.captured(2).toInt(), match.captured(3).toInt()).isValid() ||
        !QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt())
             .isValid() ||
        year < EntryDates::kFirstYear || year > EntryDates::kLastYear) {
        *error = QStringLiteral("Its entry's \"date\" (%1) is not a date.")
                     .arg(found->isString() ? text : ValueText(*found));
        return false;
    }
    *date = text;
    return true;
}

bool ReadWindowState(const QJsonObject& settings, WindowState* state, QString* error) {
    static const char* const required[] = {"width", "height", "left",       "top",
                                           "colL",  "colR",   "viewerMode", "toolBar"};
    // All missing names are gathered first, so that one message lists them together.
    QStringList missing;
    for (const char* name : required)
        if (!settings.contains(QLatin1String(name)))
            missing << Quoted(name);
    if (!missing.isEmpty()) {
        *error = QStringLiteral("Its window settings (\"docSettings\") lack %1.")
                     .arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    // Dereferences without a test, which holds only because the names passed to it were checked
    // above. A new name read through this must be added to `required`, or be handled as optional
    // like ColH.
    auto text = [&](const char* name) { return *Member(settings, name); };
    // Within what the window's arithmetic (a toolbar added, a top kept below
    // the menu bar) can take.
    auto length = [&](const char* name) {
        return OutsideNumbers::ToLength(SettingsStore::NumericValue(text(name)));
    };
    state->Width = length("width");
    state->Height = length("height");
    state->Left = length("left");
    state->Top = length("top");
    state->ColL = SettingsStore::NumericValue(text("colL"));
    state->ColR = SettingsStore::NumericValue(text("colR"));
    state->ViewerMode = text("viewerMode");
    // The one optional member. HasColH records whether it was there, so a stored 0 differs from
    // none. Its capital C matters, since JSON keys are case-sensitive, and Write uses the same
    // spelling.
    if (const auto colH = Member(settings, "ColH")) {
        state->HasColH = true;
        state->ColH = SettingsStore::NumericValue(*colH);
    }
    state->ToolBar = IsTrueText(text("toolBar"));
    return true;
}

// The record of creates whose reply never came, as far as it can be true: a
// document is a file anyone may have written, and each title costs a search
// on the server at the next deploy.
QJsonValue BoundedLostCreate(const QJsonValue& value) {
    // Other kinds of value, including the undefined one of a missing member, pass through
    // unchanged.
    if (!value.isObject())
        return value;
    QJsonObject record = value.toObject();
    const QDateTime since =
        QDateTime::fromString(record.value(QLatin1String("since")).toString(), Qt::ISODateWithMs);
    // A create cannot have been sent in the future, so such a record is dropped whole. One without
    // a readable time is kept.
    if (since.isValid() && since > QDateTime::currentDateTimeUtc())
        return QJsonValue();
    QJsonArray titles;
    // The limit counts the titles accepted, not those looked at: one that is too long or not text
    // is skipped and takes no place.
    for (const QJsonValue& title : record.value(QLatin1String("titles")).toArray()) {
        if (titles.size() == kMaxLostTitles)
            break;
        if (title.isString() && title.toString().size() <= kMaxLostTitleLength)
            titles.append(title);
    }
    // Replaces just the titles; the record's other members stay. A missing or malformed list
    // becomes an empty one.
    record.insert(QStringLiteral("titles"), titles);
    return record;
}

} // namespace

QString ValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return BoolText(value.toBool());
    case QJsonValue::Double:
        // Going through QVariant writes a whole number without decimals: 12 becomes "12", so an id
        // stored as a number compares equal to one stored as text.
        return value.toVariant().toString();
    default:
        return QString();
    }
}

// Only what follows the last dot counts, in any letter case: "a.JSON" qualifies, while
// "a.json.txt" and plain "json" do not.
bool IsEntryDocumentName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot + 1).compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

bool ReadText(const QString& path, QString* text, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("The file does not exist.");
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("It is not a file.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("It cannot be read: %1").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it has even after a read error. Without this test a partly read file
    // would pass for the whole document.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("It cannot be read: %1").arg(file.errorString());
        return false;
    }
    // Stateless makes a multi-byte character cut off at the end of the file an error. A decoder
    // that keeps state would hold the bytes back and wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("It is not UTF-8 text.");
        return false;
    }
    // A byte-order mark is no part of the text.
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    *text = decoded;
    return true;
}

// Either test is enough: "text/plain" is accepted with any extension, "application/json" only
// through the extension. The extension is expected without its dot.
bool AcceptedForOpen(const QString& mimeType, const QString& extension) {
    return mimeType.contains(QLatin1String("text"), Qt::CaseInsensitive) ||
           extension.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

bool SameDocument(const QString& a, const QString& b) {
    // An empty path belongs to no file, so two documents without a path are not taken for the same
    // one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    auto canonical = [](const QString& path) {
        const QFileInfo info(path);
        // Resolves symbolic links, so that two routes to one file compare equal. The result is
        // empty for a file that does not exist; the cleaned absolute path is then used instead.
        const QString real = info.canonicalFilePath();
        return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
    };
    return canonical(a) == canonical(b);
}

// Moves the top edge down to 44 and shortens the height by the same amount, so the bottom edge
// stays put: top 20 with height 600 becomes top 44 with height 576, both ending at 620.
void KeepBelowTop(int& top, int& height) {
    if (top <= 43) {
        height -= 44 - top;
        top = 44;
    }
}

// Adjusts copies of the top and height, so the caller's state is unchanged. The "markdown" member
// that Parse accepts is not written: MakePlan would prefer it to "body", so the saved body is what
// the next open shows.
QByteArray Write(const SaveState& state) {
    int top = state.Window.Top;
    int height = state.Window.Height;
    KeepBelowTop(top, height);
    QJsonObject settings;
    settings.insert(QStringLiteral("width"), QString::number(state.Window.Width));
    settings.insert(QStringLiteral("left"), QString::number(state.Window.Left));
    settings.insert(QStringLiteral("top"), QString::number(top));
    settings.insert(QStringLiteral("height"), QString::number(height));
    settings.insert(QStringLiteral("colL"), QString::number(state.Window.ColL));
    settings.insert(QStringLiteral("colR"), QString::number(state.Window.ColR));
    settings.insert(QStringLiteral("ColH"), QString::number(state.Window.ColH));
    settings.insert(QStringLiteral("toolBar"), BoolText(state.Window.ToolBar));
    settings.insert(QStringLiteral("viewerMode"), state.Window.ViewerMode);

    QJsonObject vorn;
    vorn.insert(QStringLiteral("blog_id"), state.Server.BlogID);
    vorn.insert(QStringLiteral("entry_id"), state.Server.EntryID);
    vorn.insert(QStringLiteral("endpoint"), state.Server.Endpoint);
    vorn.insert(QStringLiteral("is_online"), BoolText(state.Server.IsOnline));
    vorn.insert(QStringLiteral("meta_saved"), BoolText(state.MetadataSaved));
    vorn.insert(QStringLiteral("ogimage_basename"), state.OGImageCF);
    vorn.insert(QStringLiteral("ogimage_url"), state.OGImageURL);
    vorn.insert(QStringLiteral("ogimage_id"), state.OGImageID);
    vorn.insert(QStringLiteral("docSettings"), settings);
    if (!state.LostCreate.isEmpty())
        vorn.insert(QStringLiteral("lost_create"), state.LostCreate);

    // Starts from the entry as given, so members not handled here are written back unchanged. The
    // inserts must follow the copy, because they replace its date, body and more with the state's
    // current values.
    QJsonObject entry = state.Entry;
    entry.insert(QStringLiteral("date"), state.Date);
    entry.insert(QStringLiteral("body"), state.Body);
    entry.insert(QStringLiteral("more"), state.More);

    QJsonObject document;
    document.insert(QStringLiteral("vorn"), vorn);
    document.insert(QStringLiteral("entry"), entry);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Works on a local Document and copies it out at the end, so a refused file leaves the caller's
// one untouched.
bool Parse(const QString& text, Document* document, QString* error) {
    QJsonObject root;
    // Blank text skips the JSON parser and leaves the root empty, so it is refused for its missing
    // "vorn" section rather than as broken JSON.
    if (!text.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            *error = QStringLiteral("It is not valid JSON (%1 at character %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
            return false;
        }
        if (!json.isObject()) {
            *error = QStringLiteral("It is not a JSON object.");
            return false;
        }
        root = json.object();
    }
    const auto vornValue = root.constFind(QLatin1String("vorn"));
    if (vornValue == root.constEnd()) {
        *error = QStringLiteral("It has no \"vorn\" section.");
        return false;
    }
    if (!vornValue->isObject()) {
        *error = QStringLiteral("Its \"vorn\" section is not an object.");
        return false;
    }
    const QJsonObject vorn = vornValue->toObject();
    Document read;
    const auto entryValue = root.constFind(QLatin1String("entry"));
    // An entry is optional: without one, HasEntry stays unset and MakePlan can take body text only
    // from "markdown".
    if (entryValue != root.constEnd()) {
        if (!entryValue->isObject()) {
            *error = QStringLiteral("Its \"entry\" is not an object.");
            return false;
        }
        read.HasEntry = true;
        read.Entry = entryValue->toObject();
        // A text member that holds anything but text (a list, an object, a
        // number, true or false) would open as an empty editor whose next
        // save replaces the document's text. Null counts as missing.
        for (const char* name :
             {"title", "body", "more", "excerpt", "keywords", "status", "basename"}) {
            const QJsonValue value = read.Entry.value(QLatin1String(name));
            if (!value.isUndefined() && !value.isNull() && !value.isString()) {
                *error = QStringLiteral("Its entry's %1 is not text.").arg(Quoted(name));
                return false;
            }
        }
        read.Body = Member(read.Entry, "body");
        read.More = Member(read.Entry, "more");
        if (!ReadDate(read.Entry, &read.Date, error))
            return false;
        read.Status = Member(read.Entry, "status");
    }
    // Required even for an entry that was never deployed.
    const auto entryID = Member(vorn, "entry_id");
    if (!entryID) {
        *error = QStringLiteral("Its \"vorn\" section has no \"entry_id\".");
        return false;
    }
    read.EntryID = IntegerValue(*entryID);
    read.BlogID = Member(vorn, "blog_id");
    read.Endpoint = Member(vorn, "endpoint");
    read.IsOnline = Member(vorn, "is_online");
    read.MetaSaved = Member(vorn, "meta_saved");
    read.OGImageBasename = Member(vorn, "ogimage_basename");
    read.OGImageURL = Member(vorn, "ogimage_url");
    read.OGImageID = Member(vorn, "ogimage_id");
    // MakePlan prefers this text to the body. A value of another kind is refused here, because
    // ValueText would turn a list or an object into empty text that hides the body.
    if (const QJsonValue markdown = vorn.value(QLatin1String("markdown"));
        markdown.isArray() || markdown.isObject() || markdown.isDouble() || markdown.isBool()) {
        *error = QStringLiteral("Its \"markdown\" is not text.");
        return false;
    }
    read.Markdown = Member(vorn, "markdown");
    read.LostCreate = BoundedLostCreate(vorn.value(QLatin1String("lost_create")));
    const auto settings = vorn.constFind(QLatin1String("docSettings"));
    // Without window settings the Window stays unset and the document still opens. Settings that
    // are there but incomplete make the whole parse fail.
    if (settings != vorn.constEnd()) {
        if (!settings->isObject()) {
            *error = QStringLiteral("Its window settings (\"docSettings\") are not an object.");
            return false;
        }
        WindowState state;
        if (!ReadWindowState(settings->toObject(), &state, error))
            return false;
        read.Window = state;
    }
    *document = read;
    return true;
}

// Settles the contents first, then compares the document's endpoint with the current one to pick a
// rule. For example, online entry 12 of another server gives MovedOnline: the plan's own EntryID
// becomes 0 and Detached keeps the 12.
bool MakePlan(const Document& document, const Current& current, Plan* plan, QString* error) {
    Plan made;
    made.HasEntry = document.HasEntry;
    if (document.HasEntry) {
        made.Entry = document.Entry;
        made.MoreText = document.More;
        // Markdown wins when both are present. With neither, BodyText stays unset, which differs
        // from an empty body.
        if (document.Body || document.Markdown)
            made.BodyText = document.Markdown ? document.Markdown : document.Body;
        made.Date = document.Date;
        made.Status = document.Status;
    } else {
        made.BodyText = document.Markdown;
    }
    made.Window = document.Window;
    // When the member is missing, the Plan's own initial value stands.
    if (document.MetaSaved)
        made.MetadataSaved = IsTrueText(*document.MetaSaved);
    made.OGImageURL = document.OGImageURL;
    made.OGImageID = document.OGImageID;
    made.EntryID = document.EntryID;
    // A missing "is_online" reads as offline here. That is enough with no current endpoint or with
    // the same one; for a different server the member is demanded below.
    const bool online = document.IsOnline && IsTrueText(*document.IsOnline);
    const int currentBlog = IntegerValue(current.AppBlogID);
    // A starting value that the branches below may replace: the same server takes the document's
    // blog if it names one, an entry online elsewhere gets 0, and the other cases keep the current
    // blog.
    made.BlogID = currentBlog;
    // A stored field name wins even when it is empty; the application's is used only if the member
    // is missing.
    made.OGImageCF = document.OGImageBasename.value_or(current.AppOgImageCF);

    made.LostCreate = document.LostCreate; // dropped below when the entry is elsewhere
    if (!current.Endpoint) {
        made.Rule = EndpointRule::None;
        made.IsOnline = online;
        // With no current endpoint there is nothing to compare, so the document's own link is
        // carried along unchanged in Kept, with blog 0 if it names none.
        made.Kept =
            Link{document.Endpoint.value_or(QString()),
                 document.BlogID ? IntegerValue(*document.BlogID) : 0, document.EntryID, online};
    } else if (!document.Endpoint) {
        *error = QStringLiteral("Its \"vorn\" section has no \"endpoint\".");
        return false;
    } else if (document.Endpoint->compare(*current.Endpoint, Qt::CaseInsensitive) == 0) {
        // The addresses must agree in full apart from letter case.
        made.Rule = EndpointRule::Same;
        made.IsOnline = online;
        if (document.BlogID)
            made.BlogID = IntegerValue(*document.BlogID);
        if (current.Blogs.isArray()) {
            const QString id = QString::number(made.BlogID);
            // Walks the whole list without stopping at a match, so an item that is not an object
            // fails the plan wherever it stands. If two items share an id, the later one's name is
            // used.
            for (const QJsonValue& blog : current.Blogs.toArray()) {
                if (!blog.isObject()) {
                    *error = QStringLiteral("The blog list of the settings is damaged.");
                    return false;
                }
                const QJsonObject object = blog.toObject();
                // Compared as text, so an id stored as 3 or as "3" matches blog 3. Without a match
                // BlogName is not set.
                if (ValueText(object.value(QLatin1String("id"))) == id)
                    made.BlogName = ValueText(object.value(QLatin1String("name")));
            }
        }
        // The og:image field belongs to the document's blog; a stored one wins.
        if (!document.OGImageBasename) {
            // If the application is on blog "3" and the document belongs to blog 5, the field is
            // looked up for 5. When no look-up function is given, the application's field set
            // above remains.
            if (QString::number(made.BlogID) == current.AppBlogID) {
                made.OGImageCF = current.AppOgImageCF;
            } else if (current.OGImageBasename) {
                try {
                    made.OGImageCF = current.OGImageBasename(*current.Endpoint, made.BlogID);
                } catch (const std::exception&) {
                    made.OGImageCF.clear(); // a damaged blogs file knows none
                }
            }
        }
    } else if (!document.IsOnline) {
        *error = QStringLiteral("Its \"vorn\" section has no \"is_online\".");
        return false;
    } else if (online) {
        // The entry lives on the other server: this editor cannot reach it.
        made.Rule = EndpointRule::MovedOnline;
        // The old link moves to Detached and the plan's own ids become 0, because entry numbers
        // belong to one server: the same number here could name an unrelated entry.
        made.Detach = true;
        made.Detached.Endpoint = *document.Endpoint;
        made.Detached.BlogID = document.BlogID ? IntegerValue(*document.BlogID) : 0;
        made.Detached.EntryID = document.EntryID;
        made.Detached.IsOnline = true;
        made.BlogID = 0;
        made.EntryID = 0;
        made.IsOnline = false;
        // The record concerns the other server, so it does not follow the text to this one.
        made.LostCreate = QJsonValue();
    } else {
        // Never deployed: it goes to the current server, as a new entry.
        made.Rule = EndpointRule::MovedOffline;
        // BlogID keeps the current blog from above, and a zero entry id marks the entry as new.
        // The og:image field also becomes the application's, even over a stored one, as the stored
        // name belonged to the other server's blog.
        made.EntryID = 0;
        made.IsOnline = false;
        // An earlier create whose answer never came stays: the current server
        // may be the same blog under another address, and the look-up for it
        // runs there before the create goes.
        made.OGImageCF = current.AppOgImageCF;
    }
    *plan = made;
    return true;
}

} // namespace EntryDocument
