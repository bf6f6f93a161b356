#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QMetaType>

#include <functional>

// The image asset manager's plain parts: the page query, the rows made from a
// reply, the position text, the context menu, the copied and
// dragged texts, the list's keys and the property window's texts. Nothing
// here touches a widget, a file or the network. What the entry list already
// has (Lists::IsWebAddress, MemberText, ErrorMessage and the window state
// file) serves here as it is.
namespace AssetManager {

// "limit=20&offset=40&search=Caf%C3%A9&force=1&updated_at=image". The search
// is the text as typed; it is percent-encoded here, once.
QString BuildAssetsQuery(int limit, int offset, const QString& search, bool force);

// The lower-case text after the last "." of a name or address; empty when
// there is none or it ends in ".".
QString GetExtension(const QString& name);

// The name of an asset's file in the thumbnail cache: the MD5 of its
// thumbnail address in lower-case hex, "." and the address's extension when
// that is one to eight letters and digits (else "png"), so the name is always
// one plain file name, whatever the address holds.
QString ThumbnailName(const QString& iconUrl);

// One row of the list, kept whole with its item: every field stays what the
// server sent for it, never joined into one text and split again.
struct AssetRow {
    QString Id; // as text, whether the server sent a number or a text
    QString Label;
    QString Path;      // the address without the blog's own address, as sent
    QString ShownPath; // the same with its percent-encoded UTF-8 decoded
    QString IconUrl;   // the thumbnail's address (the asset itself on MT)
    QString Width;     // image_width and image_height as texts
    QString Height;
    QString ThumbPath; // the thumbnail's file, always directly in the cache folder
};
// The row of one asset; thumbFolder is the folder of the thumbnail cache.
AssetRow MakeRow(const QJsonObject& asset, const QString& blogURL, const QString& thumbFolder);

// A path as the admin screen shows it: percent-encoded UTF-8 decoded; left
// as it is when the decoded bytes are no UTF-8 or decode to a control
// character.
QString ShownPath(const QString& path);

// The position text and the arrows after a page of `rows` rows at `offset`
// of `total`: "21 - 40 / 57"; "61 - 61 / 57" past the end; empty for 0.
struct Position {
    QString Text;
    bool Previous = false;
    bool Next = false;
};
Position PagePosition(int offset, int rows, int total);

// The context menu as tags in order ("-" a separator, "openwith" the place
// of the Open With submenu, which says so when no application is registered
// for the file's type): nothing selected gives "reload" alone.
QStringList ContextMenuTags(int selectedCount);

// The asset's address: the blog's address followed by the path. A path that
// is a web address of its own (an asset's "url" that does not lie under the
// blog's address) is the address as it stands: joined to a site's address it
// would name nothing.
QString AssetAddress(const QString& siteURL, const QString& path);

// The img tag; alignment "none", "center", "right" or "left" (any other
// word: no alignment). Every value goes in as an OutsideText attribute.
QString ImageTag(const QString& label, const QString& address, const QString& width,
                 const QString& height, const QString& alignment);
// What a dragged row carries: the plain img tag, or a Markdown image whose
// label is OutsideText's Markdown text (the label is the server's).
QString DragText(const QString& label, const QString& address, const QString& width,
                 const QString& height, bool asHTML);

// The admin screen's asset list of the blog, images only; empty when the
// admin address is no web address.
QString AdminAddress(const QString& adminCGI, int blogID);

// The list's own keys.
enum class ListKey { None, QuickLook, Delete, Properties, Reload };
// key: the character code of the key's text (32 space, 8 backspace, 105 "i",
// 114 "r"); control: the command key is held.
ListKey ListKeyAction(int key, bool control, int selectedCount);

// The property window's texts.
QString TypeText(const QJsonObject& asset); // "(image/png) 640 × 480"
QString TagsText(const QJsonObject& asset); // "alpha, beta gamma"; "" without "tags"
// "alpha, beta gamma ,,delta" gives alpha, beta gamma, "", delta; "" gives [].
QJsonArray SplitTags(const QString& text);

} // namespace AssetManager

Q_DECLARE_METATYPE(AssetManager::AssetRow)
