/*
 * Carries the settings between three places: the JSON files in the preferences folder, the
 * AppSettings object in memory and the controls of the settings window. ReadPreferences goes from
 * files to memory, ReadPreferencesIntoWindow from memory to controls, and SavePreferences from
 * controls to files; most saved values reach memory only when its reread calls ReadPreferences
 * again. The parsing helpers report damage by throwing SettingsError, which ReadPreferences turns
 * into a reset that moves the folder aside and quits, while the window fill and the save let it
 * reach their caller. Because a read can start a save that starts another read, the counter
 * gResets tells the outer read that the inner one has reset.
 */
#include "settings/SettingsStore.h"

#include "platform/OutsideNumbers.h"
#include "settings/Cipher.h"
#include "texts/AppTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace SettingsStore {

namespace {

// Compares whole texts without trimming: "True" equals "true", " true" does not. Flags rely on
// this, since a save writes both "false" and "False".
bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Asking a QJsonObject for a missing key gives Undefined, while a stored null gives Null; both
// count as nil here. An empty array does not, so an empty blog list is still a known list.
bool IsNil(const QJsonValue& value) {
    return value.isNull() || value.isUndefined();
}

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

// The text form of a JSON value, as the settings read it.
QString ValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are printed as integers so that an id stored as the number 7 gives "7" and
        // matches the same id stored as text. The bound of 1e15 keeps the cast inside the range of
        // qint64; other values, such as 0.5, take the shortest form below.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        // Null and undefined become empty text, so a required key whose value is null passes the
        // presence check and reads as "".
        return QString();
    }
}

// Other kinds than numbers go through their text and give its leading number: the text "12" gives
// 12, while true, null and arrays give 0.
double DoubleValue(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : NumericValue(ValueText(value));
}

int IntValue(const QJsonValue& value) {
    return OutsideNumbers::ToInt(DoubleValue(value));
}

// A window length: within what window arithmetic can add to.
int LengthValue(const QJsonValue& value) {
    return OutsideNumbers::ToLength(DoubleValue(value));
}

// `what` only names the source in the error message. Empty text is not valid JSON and throws as
// well, so a caller that accepts an empty file has to test for that before calling.
QJsonObject ParseObject(const QString& text, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw SettingsError(
            QStringLiteral("%1 is not valid JSON: %2").arg(what, error.errorString()));
    if (!doc.isObject())
        throw SettingsError(QStringLiteral("%1 does not hold a JSON object.").arg(what));
    return doc.object();
}

// Checks presence only, not the kind of value. The error names both the file or record and the
// key, which is all a user has to find the damage.
QJsonValue RequiredValue(const QJsonObject& object, const QString& key, const QString& what) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw SettingsError(QStringLiteral("%1 has no \"%2\".").arg(what, key));
    return it.value();
}

QString Required(const QJsonObject& object, const QString& key, const QString& what) {
    return ValueText(RequiredValue(object, key, what));
}

// The kind is tested first because toObject() on another kind silently gives an empty object, and
// damage would then look like a file without entries.
QJsonObject ObjectOf(const QJsonValue& value, const QString& what) {
    if (!value.isObject())
        throw SettingsError(QStringLiteral("%1 is not a JSON object.").arg(what));
    return value.toObject();
}

QJsonArray ArrayOf(const QJsonValue& value, const QString& what) {
    if (!value.isArray())
        throw SettingsError(QStringLiteral("%1 is not a JSON array.").arg(what));
    return value.toArray();
}

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which the caller
// inserted them.
QString Compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The required text keys of the main settings file, in the order they are read.
using TextMember = QString AppSettings::*;
// Pairs a key of the file with a pointer to the AppSettings member that takes its text, so one
// loop with s.*key.Member fills them all.
struct TextKey {
    const char* Key;
    TextMember Member;
};

// Each key listed here is mandatory: a main file without it makes ReadPreferences throw and reset
// the settings. A new row therefore needs a matching insert in SavePreferences, and files written
// before it existed would no longer be accepted; a key that may be missing belongs with the
// contains() tests in ReadPreferences instead.
const TextKey kCopiedKeys[] = {
    {"Username", &AppSettings::Username},
    {"Password", &AppSettings::Password},
    {"APIVersion", &AppSettings::APIVersion},
    {"BlogID", &AppSettings::BlogID},
    {"Extensions", &AppSettings::Extensions},
    {"ConvertFrom", &AppSettings::ConvertFrom},
    {"ConvertTo", &AppSettings::ConvertTo},
    {"Reduction", &AppSettings::Reduction},
    {"ReductionSize", &AppSettings::ReductionSize},
    {"ReductionDim", &AppSettings::ReductionDim},
    {"Thumbnail", &AppSettings::Thumbnail},
    {"ThumbnailSize", &AppSettings::ThumbnailSize},
    {"ThumbnailDim", &AppSettings::ThumbnailDim},
    {"autoRenameIfExists", &AppSettings::autoRenameIfExists},
    {"normalizeOrientation", &AppSettings::normalizeOrientation},
    {"CaptureFormat", &AppSettings::CaptureFormat},
    {"CaptureMode", &AppSettings::CaptureMode},
    {"CaptureBasename", &AppSettings::CaptureBasename},
    {"CaptureAddTS", &AppSettings::CaptureAddTS},
    {"AdminCGI", &AppSettings::AdminCGI},
    {"CaptureWithDontShadow", &AppSettings::CaptureWithDontShadow},
    {"ThumbnailSquare", &AppSettings::ThumbnailSquare},
    {"PDFThumbnail", &AppSettings::PDFThumbnail},
    {"PDFThumbnailSize", &AppSettings::PDFThumbnailSize},
    {"PDFThumbnailDim", &AppSettings::PDFThumbnailDim},
    {"PDFConvertTo", &AppSettings::PDFConvertTo},
    {"PDFThumbnailSquare", &AppSettings::PDFThumbnailSquare},
    {"UploadWithEntry", &AppSettings::UploadWithEntry},
    {"TextFormat", &AppSettings::TextFormat},
    {"SaveFileExtension", &AppSettings::SaveFileExtension},
    {"DefaultStatus", &AppSettings::DefaultStatus},
    {"DeployTextFormat", &AppSettings::DeployTextFormat},
};

// Read in a second pass, after the password has been dealt with, and just as mandatory as the keys
// above.
const TextKey kLateKeys[] = {
    {"FontName", &AppSettings::FontName},
    {"FontSize", &AppSettings::FontSize},
    {"CaptureHideMe", &AppSettings::CaptureHideMe},
    {"CreateNewEntry", &AppSettings::CreateNewEntry},
    {"ShowMetadata", &AppSettings::ShowMetadata},
};

// The rules used when there is no paths file. The keys are row numbers as decimal text, counted
// from "0" without gaps, the form SavePreferences writes and ReadPreferencesIntoWindow expects.
QJsonObject DefaultRules() {
    QJsonObject rules;
    rules.insert(QStringLiteral("0"),
                 QJsonObject{{QStringLiteral("label"), AppTexts::kListDefault()},
                             {QStringLiteral("extensions"), QStringLiteral("*")},
                             {QStringLiteral("path"), QStringLiteral("files/")}});
    rules.insert(QStringLiteral("1"),
                 QJsonObject{{QStringLiteral("label"), AppTexts::kListImages()},
                             {QStringLiteral("extensions"), QStringLiteral("jpg,jpeg,gif,png")},
                             {QStringLiteral("path"), QStringLiteral("images/")}});
    return rules;
}

// Moves the whole preferences folder aside under a time-stamped name, next to
// where it was; returns the new path (empty when nothing was moved).
QString MovePreferencesAside() {
    // Builds the path by hand instead of calling PreferencesFolder(), which creates a missing
    // folder and throws when it cannot. This runs inside the error handler of ReadPreferences,
    // where a second exception would escape to the caller.
    const QString folder =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
        u'/' + AppIdentifier();
    if (!QFileInfo(folder).isDir())
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = folder + QStringLiteral(".reset-") + stamp;
    // Two resets within one second would share a stamp, so the later one gets "-2", then "-3". The
    // link test is needed besides exists(), which follows links and is false for a link whose
    // target is gone.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = folder + QStringLiteral(".reset-") + stamp + u'-' + QString::number(n);
    return QDir().rename(folder, aside) ? aside : QString();
}

// How many resets the settings reader has made in this run: a read nested in
// a save (the reread) can reset, and its callers must then stop as well.
int gResets = 0;

// The og:image basename stored for an endpoint and blog id in the blogs file;
// nothing when the file, the endpoint, its "ogimage" object or the id is
// missing. Throws when the file is not JSON or a level is not an object.
std::optional<QString> StoredOgImage(const QString& endpoint, const QString& blogID) {
    const QString file = GetPreferencesFile(QString::fromLatin1(kBlogsFile));
    if (!Exists(file))
        return std::nullopt;
    // The blogs file is one object by endpoint, each member holding the blog list and the
    // basenames by blog id, for example {"endpoint": {"Blogs": [...], "ogimage": {"7": "cover"}}}.
    // For blog id "7" this returns "cover".
    const QJsonObject root = ParseObject(ReadFromFile(file), QString::fromLatin1(kBlogsFile));
    if (!root.contains(endpoint))
        return std::nullopt;
    const QJsonObject member = ObjectOf(root.value(endpoint), endpoint);
    if (!member.contains(QStringLiteral("ogimage")))
        return std::nullopt;
    const QJsonObject ogimage = ObjectOf(member.value(QStringLiteral("ogimage")), "ogimage");
    if (!ogimage.contains(blogID))
        return std::nullopt;
    return ValueText(ogimage.value(blogID));
}

// Control values in the forms the settings files store.
class ControlValues {
public:
    // Keeps a reference and reads the control at each call, so the window must outlive this object
    // and a control changed in between gives its new value.
    explicit ControlValues(const SettingsWindowControls& window) : w(window) {}

    QString Text(const QString& control) const { return w.ControlText(control); }
    // `off` is the word stored for an unchecked box; CaptureResize passes its own spelling of it.
    QString Flag(const QString& control, const QString& off = QStringLiteral("false")) const {
        return w.IsChecked(control) ? QStringLiteral("true") : off;
    }
    // Gives the row's displayed text, or "" when nothing is selected. What the menu shows is
    // therefore what the file holds, and the window fill finds the row again by comparing that
    // text.
    QString RowText(const QString& control) const {
        const int row = w.ListIndex(control);
        if (row < 0 || row >= w.RowCount(control))
            return QString();
        return w.CellText(control, row);
    }
    // Translates a position into the stored word: member 1 of a group with kDims gives "height".
    // No selection (-1) or a member beyond the list gives "".
    QString Word(const QString& group, const QStringList& words) const {
        const int member = w.SelectedMember(group);
        return member >= 0 && member < words.size() ? words[member] : QString();
    }
    QString ByIndex(const QString& control, const QStringList& words) const {
        const int row = w.ListIndex(control);
        return row >= 0 && row < words.size() ? words[row] : QString();
    }

private:
    const SettingsWindowControls& w;
};

// The words a radio group or pop-up menu stores, by member or row; the save
// and the window's fill use the same lists.
const QStringList kDims = {QStringLiteral("width"), QStringLiteral("height"),
                           QStringLiteral("auto")};
// The position in these lists is the link to the controls: entry i stands for member or row i.
// Reordering a list without the control would make a save store a different word from the one the
// user chose.
const QStringList kCaptureModes = {QStringLiteral("selection"), QStringLiteral("object"),
                                   QStringLiteral("fullscreen")};
const QStringList kSaveFileExtensions = {QStringLiteral(".json"), QStringLiteral(".md")};
const QStringList kDeployTextFormats = {QStringLiteral("Markdown"), QStringLiteral("HTML")};
const QStringList kDefaultStatuses = {QStringLiteral("Draft"), QStringLiteral("Publish"),
                                      QStringLiteral("Future")};

} // namespace

// The column shares are written as text with up to 15 significant digits, and DecodeEditorDefaults
// reads them back through NumericValue. An unset UpperCol is left out rather than written as 0, so
// that decoding can tell "not set" from a real share of 0.
QString EncodeEditorDefaults(const EditorDefaults& d) {
    const auto fraction = [](double value) { return QString::number(value, 'g', 15); };
    QJsonObject o;
    o.insert(QStringLiteral("EditorRightCol"), fraction(d.RightCol));
    o.insert(QStringLiteral("EditorLeftCol"), fraction(d.LeftCol));
    o.insert(QStringLiteral("EditorToolBarVisible"),
             d.ToolBarVisible ? QStringLiteral("true") : QStringLiteral("false"));
    // The spelling of this key is part of the file format: DecodeEditorDefaults requires exactly
    // the same letters, and a file without them is rejected as a whole.
    o.insert(QStringLiteral("EditorWIdth"), QString::number(d.Width));
    o.insert(QStringLiteral("EditorHeight"), QString::number(d.Height));
    if (d.UpperCol)
        o.insert(QStringLiteral("EditorUpperCol"), fraction(*d.UpperCol));
    o.insert(QStringLiteral("EditorViewMode"), d.ViewMode);
    return Compact(o);
}

std::optional<EditorDefaults> DecodeEditorDefaults(const QString& text) {
    // Brings a share into 0 to 1 whatever the file says: 1.4 becomes 1, -0.2 becomes 0 and 0.25
    // stays.
    const auto share = [](double value) {
        return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    };
    // All or nothing: one missing key or bad JSON discards the whole file, so the caller never
    // applies a half-filled layout. Only EditorUpperCol may be absent.
    try {
        const QString what = QString::fromLatin1(kEditorFile);
        const QJsonObject e = ParseObject(text, what);
        EditorDefaults d;
        d.Width = LengthValue(RequiredValue(e, QStringLiteral("EditorWIdth"), what));
        d.Height = LengthValue(RequiredValue(e, QStringLiteral("EditorHeight"), what));
        d.ToolBarVisible =
            SameText(Required(e, QStringLiteral("EditorToolBarVisible"), what), "true");
        d.RightCol = share(NumericValue(Required(e, QStringLiteral("EditorRightCol"), what)));
        d.LeftCol = share(NumericValue(Required(e, QStringLiteral("EditorLeftCol"), what)));
        d.ViewMode = Required(e, QStringLiteral("EditorViewMode"), what);
        if (e.contains(QStringLiteral("EditorUpperCol")))
            d.UpperCol = share(NumericValue(ValueText(e.value(QStringLiteral("EditorUpperCol")))));
        return d;
    } catch (const SettingsError&) {
        return std::nullopt;
    }
}

// Copies the decoded layout into the settings. An unset UpperCol keeps the value s already has,
// since a layout without it says nothing about that column.
void ApplyEditorDefaults(const EditorDefaults& d, AppSettings& s) {
    s.EditorWidth = d.Width;
    s.EditorHeight = d.Height;
    s.EditorToolBarVisible = d.ToolBarVisible;
    s.EditorRightCol = d.RightCol;
    s.EditorLeftCol = d.LeftCol;
    s.EditorViewMode = d.ViewMode;
    if (d.UpperCol)
        s.EditorUpperCol = *d.UpperCol;
}

// Reads the number at the start of the text and ignores the rest: " 12px" gives 12, "1.5e3" gives
// 1500 and "1,5" gives 1. Text without a leading number, or one too large for a double such as
// "1e999", gives 0, so a caller cannot tell these from a real 0.
double NumericValue(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

int IntegerValue(const QString& text) {
    return OutsideNumbers::ToInt(NumericValue(text));
}

// Splits after the last slash, so the two parts joined give the endpoint again: "/cgi/api.cgi"
// becomes "/cgi/" and "api.cgi". Without a slash the whole text is the script and the path is
// empty; with a trailing slash the script is empty.
void SplitEndpoint(const QString& endpoint, QString& cgiPath, QString& dataAPIScript) {
    const qsizetype slash = endpoint.lastIndexOf(u'/');
    cgiPath = slash < 0 ? QString() : endpoint.left(slash + 1);
    dataAPIScript = slash < 0 ? endpoint : endpoint.mid(slash + 1);
}

// A missing entry and an entry holding "" both give "" here; ReadPreferences calls StoredOgImage
// itself because it has to tell them apart. A damaged blogs file still throws.
QString OgImageBasenameFor(const QString& endpoint, const QString& blogID) {
    return StoredOgImage(endpoint, blogID).value_or(QString());
}

QString GetOGImageBasename(const QString& endpoint, int blogID) {
    return OgImageBasenameFor(endpoint, QString::number(blogID));
}

// Fills s in place while it reads and takes nothing back on failure, so after Reset it can hold a
// mix of old and new values and must not be used further. Questions and warnings about the
// password wait until the file has been read through.
ReadResult ReadPreferences(AppSettings& s, SettingsHost& host) {
    try {
        // Done before the test for the main file, so that the template already in s has real line
        // breaks even when there are no settings yet. It turns a backslash followed by "n" into
        // one line feed.
        s.EntryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));

        const QString mainFile = GetPreferencesFile(QString::fromLatin1(kMainFile));
        const QString pathsFile = GetPreferencesFile(QString::fromLatin1(kPathsFile));
        // Having no main file is the normal state before the first save, not damage: the window is
        // shown, nothing is reset and the other files are not read.
        if (!Exists(mainFile)) {
            host.ShowSettingsWindow();
            return ReadResult::NoSettingsFile;
        }

        const QString generalFile = GetPreferencesFile(QString::fromLatin1(kGeneralFile));
        if (Exists(generalFile)) {
            const QJsonObject general =
                ParseObject(ReadFromFile(generalFile), QString::fromLatin1(kGeneralFile));
            // Both keys of this file are optional; a missing one leaves the value s already has.
            if (general.contains(QStringLiteral("LinkInsertAsHTML")))
                s.LinkInsertAsHTML =
                    SameText(ValueText(general.value(QStringLiteral("LinkInsertAsHTML"))), "true");
            if (general.contains(QStringLiteral("ImageInsertAsHTML")))
                s.ImageInsertAsHTML =
                    SameText(ValueText(general.value(QStringLiteral("ImageInsertAsHTML"))), "true");
        }

        const QString what = QString::fromLatin1(kMainFile);
        QJsonObject o = ParseObject(ReadFromFile(mainFile), what);

        if (Exists(pathsFile))
            s.ItemsJSON = ParseObject(ReadFromFile(pathsFile), QString::fromLatin1(kPathsFile));
        else
            s.ItemsJSON = DefaultRules();

        s.Endpoint = Required(o, QStringLiteral("Endpoint"), what);
        // CGIPath and DataAPIScript are derived from the endpoint at each read, so they cannot
        // drift away from it.
        SplitEndpoint(s.Endpoint, s.CGIPath, s.DataAPIScript);

        for (const TextKey& key : kCopiedKeys)
            s.*key.Member = Required(o, QString::fromLatin1(key.Key), what);

        if (o.contains(QStringLiteral("EntryTemplate"))) {
            s.EntryTemplate = ValueText(o.value(QStringLiteral("EntryTemplate")));
        } else {
            // A file without a template keeps the one in s. It is also put into `o`, because `o`
            // becomes CurrentSetting below and should show the value in use.
            s.EntryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            o.insert(QStringLiteral("EntryTemplate"), s.EntryTemplate);
        }
        // These three keys are optional, so a file that lacks them still reads and the values
        // already in s stay.
        if (o.contains(QStringLiteral("HTMLToMarkdown")))
            s.HTMLToMarkdown = ValueText(o.value(QStringLiteral("HTMLToMarkdown")));
        if (o.contains(QStringLiteral("CaptureResize")))
            s.CaptureResize = ValueText(o.value(QStringLiteral("CaptureResize")));
        if (o.contains(QStringLiteral("ConfigVersion")))
            s.ConfigVersion = IntValue(o.value(QStringLiteral("ConfigVersion")));

        // The two flags only note what to tell or ask. The boxes come at the end, when the rest of
        // the file has proved readable and s is complete enough for the save that the question may
        // start.
        bool questionDue = false;
        bool tellUnreadable = false;
        if (!o.contains(QStringLiteral("PassEncrypt"))) {
            // Older format: the stored text is the password itself.
            s.PassEncrypt = 0;
            s.UnreadablePassword.clear();
            questionDue = true;
        } else {
            const QString stored = s.Password;
            const QString decrypted = DecryptPassword(s, stored);
            // Decryption alone does not show whether it worked, so the result is encrypted again
            // and compared with the stored text. This needs EncryptPassword to give the same text
            // for the same password each time.
            if (SameText(EncryptPassword(s, decrypted), stored)) {
                s.Password = decrypted;
                s.PassEncrypt = IntValue(o.value(QStringLiteral("PassEncrypt")));
                // `o` ends up as CurrentSetting, so it has to carry the password in the form the
                // program uses and not the text from the file.
                o.insert(QStringLiteral("Password"), decrypted);
                s.UnreadablePassword.clear();
            } else {
                // Never use (or later re-encrypt) a cipher text as the password:
                // keep it for the file and leave the password empty.
                tellUnreadable = s.UnreadablePassword != stored;
                s.UnreadablePassword = stored;
                s.Password.clear();
                o.insert(QStringLiteral("Password"), QString());
            }
        }

        for (const TextKey& key : kLateKeys)
            s.*key.Member = Required(o, QString::fromLatin1(key.Key), what);
        s.MetaDataTabIndex = IntValue(RequiredValue(o, QStringLiteral("MetaDataTabIndex"), what));

        if (o.contains(QStringLiteral("Blogs")))
            s.Blogs = o.value(QStringLiteral("Blogs"));
        // A blog id of 0, or one that does not begin with a number, means that no blog is chosen.
        // If no record matches, BlogName and BlogURL stay as they are, which keeps what
        // SavePreferences worked out just before its reread. The loop runs to the end, so the last
        // match wins.
        if (!IsNil(s.Blogs) && NumericValue(s.BlogID) != 0) {
            for (const QJsonValue& element : ArrayOf(s.Blogs, "Blogs")) {
                const QJsonObject blog = ObjectOf(element, "A blog record");
                if (SameText(Required(blog, QStringLiteral("id"), "A blog record"), s.BlogID)) {
                    s.BlogName = Required(blog, QStringLiteral("name"), "A blog record");
                    s.BlogURL = Required(blog, QStringLiteral("url"), "A blog record");
                }
            }
        }

        s.EmptyElementSuffix = Required(o, QStringLiteral("EmptyElementSuffix"), what);

        // These two are added for the readers of CurrentSetting only; SavePreferences builds its
        // object anew and does not write them.
        o.insert(QStringLiteral("DataAPIScript"), s.DataAPIScript);
        o.insert(QStringLiteral("CGIPath"), s.CGIPath);
        s.CurrentSetting = o;

        // A damaged editor settings file costs only the editor layout: the
        // defaults stay, and the user hears of it once per run.
        const QString editorFile = GetPreferencesFile(QString::fromLatin1(kEditorFile));
        if (Exists(editorFile)) {
            std::optional<EditorDefaults> editor;
            // DecodeEditorDefaults answers damage with an empty result, but ReadFromFile can throw
            // for a file that exists and cannot be read. Without this inner catch the outer one
            // would reset all settings over a mere layout.
            try {
                editor = DecodeEditorDefaults(ReadFromFile(editorFile));
            } catch (const SettingsError&) {
            }
            if (editor) {
                ApplyEditorDefaults(*editor, s);
            } else if (!s.EditorFileDamageTold) {
                s.EditorFileDamageTold = true;
                MsgRequest request;
                request.Message = AppTexts::kErrorEditorSetting();
                request.Caution = true;
                host.MessageBox(request);
            }
        }

        // A stored empty basename replaces the old one, while a missing entry leaves OgImageCF
        // untouched.
        if (const auto og = StoredOgImage(s.Endpoint, s.BlogID))
            s.OgImageCF = *og;

        // Told once for each unreadable text: a reread that meets the text already kept in
        // UnreadablePassword leaves the flag false, so saving does not bring the box up again.
        if (tellUnreadable) {
            MsgRequest request;
            request.Message = AppTexts::kErrorPasswordUnreadable();
            request.Caution = true;
            host.MessageBox(request);
        }

        // Reached only for a file without PassEncrypt. If the user agrees, the save writes the
        // file in the current form and reads it again from inside this call; a save that encrypts
        // also writes PassEncrypt, so that inner read does not ask again. With any other answer
        // nothing is written and the next read asks once more.
        if (questionDue) {
            SettingsWindowControls* window = host.ShowSettingsWindow();
            if (!window)
                throw SettingsError(QStringLiteral("The settings window cannot be opened."));
            MsgRequest request;
            request.Parent = MsgParent::SettingsWindow;
            request.Message = AppTexts::kMsgChangeConfig();
            request.Explanation = AppTexts::kSeveSettingConfirm();
            request.ShowCancel = true;
            request.Caution = true;
            // SavePreferences returns true both for a normal save and for one whose reread reset
            // the settings, so its result cannot tell them apart. The counter can: if it was 0
            // before and is 1 after, the inner read has already shown the message and asked to
            // quit.
            const int resets = gResets;
            if (host.MessageBox(request) == MsgAnswer::Action)
                SavePreferences(s, *window, host, true);
            if (gResets != resets)
                return ReadResult::Reset; // the reread of that save reset the settings
        }
        return ReadResult::Read;
    } catch (const SettingsError&) {
        // Only a settings file that cannot be read resets the settings; any
        // other error (a programming error) goes on to the caller. The old
        // folder is moved aside first, so the message can say where it is.
        ++gResets;
        host.Beep();
        const QString aside = MovePreferencesAside();
        QString where;
        if (!aside.isEmpty())
            where = AppTexts::kSettingsMovedTo().replace(QStringLiteral("[_1]"),
                                                         QDir::toNativeSeparators(aside));
        host.ShowPlainMessage(AppTexts::kErrorInvalidSetting(), where);
        host.Quit();
        // Quit() may return before the application ends, so the result is what makes the callers
        // stop.
        return ReadResult::Reset;
    }
}

// Null stands for "no list known": no file, an empty file, an unknown endpoint or a "Blogs" value
// that is not an array. Bad JSON, or an endpoint entry that is not an object, throws instead.
QJsonValue StoredBlogsFor(const QString& endpoint) {
    const QString file = GetPreferencesFile(QString::fromLatin1(kBlogsFile));
    if (!Exists(file))
        return QJsonValue();
    const QString text = ReadFromFile(file);
    if (text.trimmed().isEmpty())
        return QJsonValue();
    const QJsonObject root = ParseObject(text, QString::fromLatin1(kBlogsFile));
    if (!root.contains(endpoint))
        return QJsonValue();
    const QJsonValue blogs =
        ObjectOf(root.value(endpoint), endpoint).value(QStringLiteral("Blogs"));
    return blogs.isArray() ? blogs : QJsonValue();
}

// Endpoints that differ only in letter case count as the same; a trailing slash or a space makes
// them different.
bool EndpointChanged(const QString& fieldEndpoint, const QString& savedEndpoint) {
    return !SameText(fieldEndpoint, savedEndpoint);
}

// Each open window that shows data of the old endpoint is asked about over itself and closed after
// a yes. A refusal beeps and returns false, on which SavePreferences stops before it has changed a
// setting or written a file.
bool CheckEndpointChange(const AppSettings& s, const SettingsWindowControls& window,
                         SettingsHost& host) {
    if (!EndpointChanged(window.ControlText(QStringLiteral("EndpointField")), s.Endpoint))
        return true;
    auto ask = [&](MsgParent parent) {
        MsgRequest request;
        request.Parent = parent;
        request.Message = AppTexts::kMessageAPIChangedCloseList();
        request.ShowCancel = true;
        request.Caution = true;
        return host.MessageBox(request) == MsgAnswer::Action;
    };
    if (host.IsEntryListOpen()) {
        if (!ask(MsgParent::EntryList)) {
            host.Beep();
            return false;
        }
        host.CloseEntryList();
    }
    if (host.IsAssetManagerOpen()) {
        if (!ask(MsgParent::AssetManager)) {
            host.Beep();
            return false;
        }
        host.CloseAssetManager();
    }
    return true;
}

// "Default" for both gives family "System", size 0 and line height 17. A font name with size "14"
// gives that family, size 14 and line height 0, which leaves the height to the font.
EditorFont EditorFontFor(const QString& fontName, const QString& fontSize) {
    EditorFont font;
    font.Family = SameText(fontName, "Default") ? QStringLiteral("System") : fontName;
    if (SameText(fontSize, "Default")) {
        font.Size = 0;
        font.LineHeight = 17;
    } else {
        font.Size = NumericValue(fontSize);
        font.LineHeight = 0;
    }
    return font;
}

EntryListReload EntryListReloadFor(const AppSettings& s) {
    EntryListReload reload;
    reload.Title = Texts::WithBlogName(AppTexts::kListEntries(), s.BlogName);
    reload.BlogID = IntegerValue(s.BlogID);
    reload.BlogName = s.BlogName;
    reload.EndPoint = s.Endpoint;
    return reload;
}

namespace {
// What a client is made from: a change of any of these makes the clients of
// the earlier settings wrong for the new ones.
QStringList ServerSettingsOf(const AppSettings& s) {
    // QStringList compares with letter case, so a password changed from "abc" to "Abc" counts as a
    // change, unlike in the SameText comparisons.
    return {s.Endpoint, s.Username, s.Password, s.APIVersion};
}
} // namespace

// Works in a fixed order: ask about open windows, compare the controls with the old s, build all
// three JSON objects, write them, then reread. Whatever needs the old settings must stand before
// the reread, which overwrites s. Returns false only when the user refuses to close a window;
// damaged files and failed writes throw.
bool SavePreferences(AppSettings& s, SettingsWindowControls& w, SettingsHost& host, bool reread) {
    if (!CheckEndpointChange(s, w, host))
        return false;
    const QStringList serverBefore = ServerSettingsOf(s);
    const ControlValues c(w);
    const QString blogID = c.Text(QStringLiteral("BlogIDField"));
    // Decided now, because after the reread s.BlogID already equals the new id and the change
    // would go unnoticed.
    const bool reloadList = !SameText(blogID, s.BlogID) && host.IsEntryListOpen();

    const QString endpoint = c.Text(QStringLiteral("EndpointField"));
    const QString ogImage = c.Text(QStringLiteral("OgImageCFField"));
    const QJsonValue blogsJSON = w.BlogsJSON();
    // When the window knows no list, no "Blogs" key goes into the main file, s.Blogs stays, and
    // the list stored for this endpoint in the blogs file is kept.
    const bool haveBlogs = !IsNil(blogsJSON);

    // The blog name of the blog being saved: the windows' titles name the
    // blog they read and deploy to. The window's blog list knows it, else the
    // list last loaded for this endpoint; a blog id typed in that no list
    // knows names no blog rather than the one before.
    if (NumericValue(blogID) != 0) {
        std::optional<QJsonObject> named;
        // Tries one source and does nothing once an earlier source has found the blog, so the
        // order of the calls below sets the priority. It uses the lenient toObject(): a record of
        // the wrong kind has no id, matches nothing and does not stop the save.
        const auto look = [&](const QJsonValue& blogs) {
            if (named || !blogs.isArray())
                return;
            // The last matching blog wins, as in the menu.
            for (const QJsonValue& element : blogs.toArray()) {
                const QJsonObject blog = element.toObject();
                if (SameText(ValueText(blog.value(QStringLiteral("id"))), blogID))
                    named = blog;
            }
        };
        if (haveBlogs)
            look(blogsJSON);
        if (!named) {
            try {
                look(StoredBlogsFor(endpoint));
            } catch (const SettingsError&) {
                // A damaged blogs file knows no blog.
            }
        }
        // s.Blogs belongs to the old endpoint, so it may name the blog only while the endpoint is
        // unchanged.
        if (!named && !EndpointChanged(endpoint, s.Endpoint))
            look(s.Blogs);
        // A blog of the same id on another server is another blog: nothing of
        // the one before names it or gives its address.
        const bool otherBlog = !SameText(blogID, s.BlogID) || EndpointChanged(endpoint, s.Endpoint);
        // A blog found without a "url" keeps the old address only if it is the same blog on the
        // same endpoint. A blog that no list knows follows the same rule for both name and
        // address: kept if unchanged, cleared if it is another one.
        if (named) {
            s.BlogName = ValueText(named->value(QStringLiteral("name")));
            if (named->contains(QStringLiteral("url")))
                s.BlogURL = ValueText(named->value(QStringLiteral("url")));
            else if (otherBlog)
                s.BlogURL.clear();
        } else if (otherBlog) {
            s.BlogName.clear();
            s.BlogURL.clear();
        }
    }

    QString fontName = c.RowText(QStringLiteral("FontMenu"));
    // The file holds the fixed word "Default" instead of the caption on display, because
    // EditorFontFor and the font comparisons look for that word.
    if (fontName == AppTexts::kListDefault())
        fontName = QStringLiteral("Default");
    QString fontSize = c.Text(QStringLiteral("FontBox"));
    if (fontSize == AppTexts::kListDefault())
        fontSize = QStringLiteral("Default");
    // Compared with s while it still holds the earlier font, so open editors are touched only on a
    // real change. The og:image comparison below depends on the old s in the same way.
    if (!SameText(fontName, s.FontName) || !SameText(fontSize, s.FontSize))
        host.ApplyEditorFont(EditorFontFor(fontName, fontSize));
    if (!SameText(ogImage, s.OgImageCF))
        host.ApplyOgImageField(blogID, ogImage);

    // Built from nothing and not from CurrentSetting, so a key that is not inserted here
    // disappears from the main file at the next save.
    QJsonObject m;
    m.insert(QStringLiteral("ConfigVersion"), 1);
    m.insert(QStringLiteral("Endpoint"), endpoint);
    m.insert(QStringLiteral("Username"), c.Text(QStringLiteral("UserNameField")));
    const QString typed = c.Text(QStringLiteral("PasswordField"));
    if (typed.isEmpty() && !s.UnreadablePassword.isEmpty()) {
        // The stored password could not be read and no new one was typed:
        // it stays in the file as it was.
        m.insert(QStringLiteral("Password"), s.UnreadablePassword);
        m.insert(QStringLiteral("PassEncrypt"), 1);
        s.PassEncrypt = 1;
    } else {
        const QString encrypted = EncryptPassword(s, typed);
        if (SameText(DecryptPassword(s, encrypted), typed)) {
            // PassEncrypt may stand only beside an encrypted text: ReadPreferences takes its mere
            // presence as the sign that Password has to be decrypted.
            m.insert(QStringLiteral("Password"), encrypted);
            m.insert(QStringLiteral("PassEncrypt"), 1);
            s.PassEncrypt = 1;
        } else {
            m.insert(QStringLiteral("Password"), typed);
        }
    }
    m.insert(QStringLiteral("APIVersion"), c.Text(QStringLiteral("APIVersionField")));
    m.insert(QStringLiteral("BlogID"), blogID);
    m.insert(QStringLiteral("Extensions"), c.Text(QStringLiteral("ExtensionsField")));
    m.insert(QStringLiteral("ConvertFrom"), c.Text(QStringLiteral("ConvertFromField")));
    m.insert(QStringLiteral("ConvertTo"), c.RowText(QStringLiteral("ConvertToMenu")));
    m.insert(QStringLiteral("Reduction"), c.Flag(QStringLiteral("ReductionCB")));
    m.insert(QStringLiteral("ReductionSize"), c.Text(QStringLiteral("ReductionSizeField")));
    m.insert(QStringLiteral("ReductionDim"), c.Word(QStringLiteral("ReductionRB"), kDims));
    m.insert(QStringLiteral("Thumbnail"), c.Flag(QStringLiteral("ThumbnailCB")));
    m.insert(QStringLiteral("ThumbnailSize"), c.Text(QStringLiteral("ThumbnailSizeField")));
    m.insert(QStringLiteral("ThumbnailDim"), c.Word(QStringLiteral("ThumbnailRB"), kDims));
    m.insert(QStringLiteral("CaptureFormat"), c.RowText(QStringLiteral("FormatMenu")));
    m.insert(QStringLiteral("CaptureMode"), c.Word(QStringLiteral("CaptureModeRB"), kCaptureModes));
    m.insert(QStringLiteral("CaptureBasename"), c.Text(QStringLiteral("CaptureBasenameField")));
    m.insert(QStringLiteral("CaptureAddTS"), c.Flag(QStringLiteral("CaptureAddTSCB")));
    m.insert(QStringLiteral("AdminCGI"), c.Text(QStringLiteral("AdminCGIField")));
    m.insert(QStringLiteral("CaptureWithDontShadow"),
             c.Flag(QStringLiteral("CaptureWithDontShadowCB")));
    m.insert(QStringLiteral("CaptureHideMe"), c.Flag(QStringLiteral("CaptureHideMeCB")));
    m.insert(QStringLiteral("ThumbnailSquare"), c.Flag(QStringLiteral("ThumbnailSquareCB")));
    m.insert(QStringLiteral("PDFThumbnail"), c.Flag(QStringLiteral("PDFThumbnailCB")));
    m.insert(QStringLiteral("PDFThumbnailSize"), c.Text(QStringLiteral("PDFThumbnailSizeField")));
    m.insert(QStringLiteral("PDFThumbnailDim"), c.Word(QStringLiteral("PDFThumbnailRB"), kDims));
    m.insert(QStringLiteral("PDFConvertTo"), c.RowText(QStringLiteral("PDFConvertToMenu")));
    m.insert(QStringLiteral("PDFThumbnailSquare"), c.Flag(QStringLiteral("PDFThumbnailSquareCB")));
    m.insert(QStringLiteral("ShowNotification"), QStringLiteral("true"));
    m.insert(QStringLiteral("EntryTemplate"), c.Text(QStringLiteral("TemplateArea")));
    m.insert(QStringLiteral("UploadWithEntry"), c.Flag(QStringLiteral("UploadWithEntryCB")));
    m.insert(QStringLiteral("TextFormat"), c.RowText(QStringLiteral("TextFormatMenu")));
    m.insert(QStringLiteral("SaveFileExtension"),
             c.ByIndex(QStringLiteral("SaveFileExtensionMenu"), kSaveFileExtensions));
    m.insert(QStringLiteral("DeployTextFormat"),
             c.Word(QStringLiteral("DeployTextFormatRB"), kDeployTextFormats));
    m.insert(QStringLiteral("DefaultStatus"),
             c.ByIndex(QStringLiteral("DefaultStatusMenu"), kDefaultStatuses));
    m.insert(QStringLiteral("FontName"), fontName);
    m.insert(QStringLiteral("FontSize"), fontSize);
    m.insert(QStringLiteral("CreateNewEntry"), c.Flag(QStringLiteral("NewEntryCB")));
    m.insert(QStringLiteral("ShowMetadata"), c.Flag(QStringLiteral("ShowMetadataCB")));
    // Stored as text, with -1 for no selection; IntValue turns "2" back into 2 when it is read.
    m.insert(QStringLiteral("MetaDataTabIndex"),
             QString::number(std::max(-1, w.ListIndex(QStringLiteral("MetaDataTabMenu")))));
    m.insert(QStringLiteral("HTMLToMarkdown"), c.Flag(QStringLiteral("HTMLToMarkdownCB")));
    m.insert(QStringLiteral("CaptureResize"),
             c.Flag(QStringLiteral("CaptureResizeCB"), QStringLiteral("False")));
    if (haveBlogs) {
        m.insert(QStringLiteral("Blogs"), blogsJSON);
        s.Blogs = blogsJSON;
    }
    m.insert(QStringLiteral("EmptyElementSuffix"),
             c.RowText(QStringLiteral("EmptyElementSuffixMenu")));
    m.insert(QStringLiteral("autoRenameIfExists"), c.Flag(QStringLiteral("autoRenameIfExistsCB")));
    m.insert(QStringLiteral("normalizeOrientation"),
             c.Flag(QStringLiteral("normalizeOrientationCB")));

    // Rows are stored under their numbers from "0" upward, so the order in the list box survives.
    // An empty box gives an empty object, which the window fill treats as "leave the box as it
    // is".
    QJsonObject rules;
    const QString paths = QStringLiteral("Pathsbox");
    for (int row = 0, n = w.RowCount(paths); row < n; ++row)
        rules.insert(QString::number(row),
                     QJsonObject{{QStringLiteral("label"), w.CellText(paths, row, 0)},
                                 {QStringLiteral("extensions"), w.CellText(paths, row, 1)},
                                 {QStringLiteral("path"), w.CellText(paths, row, 2)}});

    const QString mainFile = GetPreferencesFile(QString::fromLatin1(kMainFile));
    const QString pathsFile = GetPreferencesFile(QString::fromLatin1(kPathsFile));
    const QString blogsFile = GetPreferencesFile(QString::fromLatin1(kBlogsFile));

    // The blogs file is read and checked before the first write, so a damaged one throws while all
    // three files are still as they were.
    QJsonObject root;
    if (Exists(blogsFile)) {
        const QString text = ReadFromFile(blogsFile);
        if (!text.trimmed().isEmpty())
            root = ParseObject(text, QString::fromLatin1(kBlogsFile));
    }
    // Starts from what is stored for this endpoint and replaces only the blog list, if known, and
    // the basename of this blog id. Basenames of other blogs and entries of other endpoints are
    // carried over; starting from an empty object would lose them.
    QJsonObject member;
    if (root.contains(endpoint))
        member = ObjectOf(root.value(endpoint), endpoint);
    if (haveBlogs)
        member.insert(QStringLiteral("Blogs"), blogsJSON);
    QJsonObject ogimage;
    if (member.contains(QStringLiteral("ogimage")))
        ogimage = ObjectOf(member.value(QStringLiteral("ogimage")), "ogimage");
    ogimage.insert(blogID, ogImage);
    member.insert(QStringLiteral("ogimage"), ogimage);
    root.insert(endpoint, member);

    // Each write replaces its file in one step, but the three together are not one step: if a
    // later write throws, the earlier files already hold the new content.
    WriteToFile(mainFile, Compact(m));
    WriteToFile(pathsFile, Compact(rules));
    WriteToFile(blogsFile, Compact(root));

    if (reread && ReadPreferences(s, host) == ReadResult::Reset)
        return true; // written, but the settings were reset and VORN is quitting
    // Only after a reread does s hold the new endpoint, user name and password as the program will
    // use them, so only then does the comparison with the earlier values mean anything.
    if (reread && ServerSettingsOf(s) != serverBefore)
        host.ServerSettingsChanged();
    // Comes last so that, with a reread, the title, blog id and endpoint given to the list are the
    // ones just saved.
    if (reloadList)
        host.ReloadEntryList(EntryListReloadFor(s));
    return true;
}

// Copies s into the controls and returns at once when there is no main file, leaving the controls
// as the window made them. Damaged rules or blog records throw SettingsError partway, with the
// controls before that point already filled.
void ReadPreferencesIntoWindow(const AppSettings& s, SettingsWindowControls& w) {
    if (!Exists(GetPreferencesFile(QString::fromLatin1(kMainFile))))
        return;

    auto text = [&](const char* control, const QString& value) {
        w.SetControlText(QString::fromLatin1(control), value);
    };
    // Anything but "true" unchecks the box, including empty or unknown text.
    auto flag = [&](const char* control, const QString& value) {
        w.SetChecked(QString::fromLatin1(control), SameText(value, "true"));
    };
    // Changes the box only for a clear "true" or "false"; for other text it keeps the state the
    // window gave it.
    auto flagOrKeep = [&](const char* control, const QString& value) {
        if (SameText(value, "true"))
            w.SetChecked(QString::fromLatin1(control), true);
        else if (SameText(value, "false"))
            w.SetChecked(QString::fromLatin1(control), false);
    };
    // Selects the first row whose text matches, ignoring case. Without a match the selection
    // stays, so a stored value that the menu no longer offers does not clear it.
    auto rowText = [&](const char* control, const QString& value) {
        const QString name = QString::fromLatin1(control);
        for (int row = 0, n = w.RowCount(name); row < n; ++row) {
            if (SameText(w.CellText(name, row), value)) {
                w.SetListIndex(name, row);
                return;
            }
        }
    };
    // A listed word selects the member (or row) beside it; others leave it.
    auto word = [&](const char* control, const QString& value, const QStringList& words,
                    bool isGroup) {
        for (int i = 0; i < words.size(); ++i) {
            if (SameText(words[i], value)) {
                if (isGroup)
                    w.SelectMember(QString::fromLatin1(control), i);
                else
                    w.SetListIndex(QString::fromLatin1(control), i);
                return;
            }
        }
    };

    text("EndpointField", s.Endpoint);
    text("UserNameField", s.Username);
    text("PasswordField", s.Password);
    text("APIVersionField", s.APIVersion);
    text("BlogIDField", s.BlogID);
    text("ExtensionsField", s.Extensions);
    text("ConvertFromField", s.ConvertFrom);
    text("ReductionSizeField", s.ReductionSize);
    text("ThumbnailSizeField", s.ThumbnailSize);
    text("AdminCGIField", s.AdminCGI);
    text("OgImageCFField", s.OgImageCF);
    rowText("ConvertToMenu", s.ConvertTo);
    word("ReductionRB", s.ReductionDim, kDims, true);
    word("ThumbnailRB", s.ThumbnailDim, kDims, true);
    flag("ReductionCB", s.Reduction);
    flag("ThumbnailCB", s.Thumbnail);
    flag("CaptureResizeCB", s.CaptureResize);
    flag("autoRenameIfExistsCB", s.autoRenameIfExists);
    flag("normalizeOrientationCB", s.normalizeOrientation);
    text("CaptureBasenameField", s.CaptureBasename);
    flag("CaptureAddTSCB", s.CaptureAddTS);
    word("CaptureModeRB", s.CaptureMode, kCaptureModes, true);
    flag("HTMLToMarkdownCB", s.HTMLToMarkdown);

    // The errors name the file to mend.
    const QString rulesWhat =
        QStringLiteral("The upload-path rules in %1").arg(QLatin1String(kPathsFile));
    const QString blogWhat = QStringLiteral("A blog record in %1").arg(QLatin1String(kMainFile));
    if (IsNil(s.ItemsJSON))
        throw SettingsError(QStringLiteral("No upload-path rules to show."));
    const QJsonObject rules = ObjectOf(s.ItemsJSON, rulesWhat);
    const QString paths = QStringLiteral("Pathsbox");
    // Rows are cleared only when there are rules to put in their place, so an empty rule set keeps
    // the rows the window started with.
    if (!rules.isEmpty())
        w.DeleteAllRows(paths);

    // The save stores the text of the selected row, but this picks the row by its position in the
    // list, so the four words must match the rows of FormatMenu in text and order.
    word("FormatMenu", s.CaptureFormat,
         {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif"),
          QStringLiteral("pdf")},
         false);
    flag("CaptureWithDontShadowCB", s.CaptureWithDontShadow);

    // Looks the rules up by number instead of walking the object, whose keys are sorted as text:
    // "10" would come before "2". The numbers must have no gap: with only "0" and "2" the size is
    // 2, so "1" is asked for and its absence throws.
    for (int i = 0; i < rules.size(); ++i) {
        const QString key = QString::number(i);
        const QString what =
            QStringLiteral("Upload-path rule \"%1\" in %2").arg(key, QLatin1String(kPathsFile));
        const QJsonObject rule = ObjectOf(RequiredValue(rules, key, rulesWhat), what);
        w.AddRow(paths, {Required(rule, QStringLiteral("label"), what),
                         Required(rule, QStringLiteral("extensions"), what),
                         Required(rule, QStringLiteral("path"), what)});
    }

    flag("ThumbnailSquareCB", s.ThumbnailSquare);
    text("PDFThumbnailSizeField", s.PDFThumbnailSize);
    rowText("PDFConvertToMenu", s.PDFConvertTo);
    flag("PDFThumbnailCB", s.PDFThumbnail);
    flag("PDFThumbnailSquareCB", s.PDFThumbnailSquare);
    word("PDFThumbnailRB", s.PDFThumbnailDim, kDims, true);
    text("TemplateArea", s.EntryTemplate);
    word("SaveFileExtensionMenu", s.SaveFileExtension, kSaveFileExtensions, false);
    flag("UploadWithEntryCB", s.UploadWithEntry);
    rowText("TextFormatMenu", s.TextFormat);
    word("DefaultStatusMenu", s.DefaultStatus, kDefaultStatuses, false);
    word("DeployTextFormatRB", s.DeployTextFormat, kDeployTextFormats, true);
    // Row 0 is chosen first because rowText leaves the selection alone when no row carries the
    // stored name, for example a font that is no longer in the menu.
    w.SetListIndex(QStringLiteral("FontMenu"), 0);
    rowText("FontMenu", s.FontName);
    if (!SameText(s.FontSize, "Default"))
        text("FontBox", s.FontSize);
    flagOrKeep("NewEntryCB", s.CreateNewEntry);
    flag("ShowMetadataCB", s.ShowMetadata);
    flagOrKeep("CaptureHideMeCB", s.CaptureHideMe);
    // Only "XHTML" selects row 0; any other stored value selects row 1.
    w.SetListIndex(QStringLiteral("EmptyElementSuffixMenu"),
                   SameText(s.EmptyElementSuffix, "XHTML") ? 0 : 1);
    w.SetListIndex(QStringLiteral("MetaDataTabMenu"), s.MetaDataTabIndex);

    if (!IsNil(s.Blogs)) {
        w.SetBlogsJSON(s.Blogs);
        const QString menu = QStringLiteral("BlogNameMenu");
        // The blogs are appended to whatever rows the menu already has, so counting starts there:
        // with one row present, the first blog becomes row 1.
        int row = w.RowCount(menu);
        for (const QJsonValue& element :
             ArrayOf(s.Blogs, QStringLiteral("\"Blogs\" in %1").arg(QLatin1String(kMainFile)))) {
            const QJsonObject blog = ObjectOf(element, blogWhat);
            const QString name = Required(blog, QStringLiteral("name"), blogWhat);
            const QString cls = Required(blog, QStringLiteral("class"), blogWhat);
            const QJsonValue id = RequiredValue(blog, QStringLiteral("id"), blogWhat);
            w.AddRow(menu, {name + QStringLiteral(" (") + cls + u')'}, id);
            // BlogIDField was filled from s.BlogID further up and has to be, since it decides
            // which row is selected. Selecting runs the menu's change handler, which puts the
            // row's tag into BlogIDField again, the same id as before. The tag is the id as
            // stored, number or text, so it is compared through ValueText.
            if (SameText(w.ControlText(QStringLiteral("BlogIDField")), ValueText(id)))
                w.SetListIndex(menu, row);
            ++row;
        }
    }
}

} // namespace SettingsStore
