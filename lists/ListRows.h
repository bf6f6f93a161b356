#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The row and file helpers both list windows (the entry list and the asset
// manager) read their server replies and state files with.
namespace Lists {

// The value of a member as text, as the list reads it (true reads "True").
QString MemberText(const QJsonObject& entry, const QString& name);

// A row's tooltip for text from the server: a tooltip reads markup, so the
// text goes in escaped and shows as it came ("<b>" as typed, lines kept).
QString PlainToolTip(const QString& text);

// Only http and https addresses are opened, previewed or dragged.
bool IsWebAddress(const QString& url);

// Why a request failed, as every window words it (ErrorReason: the server's
// message and code, or the kind of network failure); empty when it gave none.
QString ErrorMessage(const QJsonObject& reply);

// A page of a list window that could not be loaded, as both windows say it:
// `what` names it, its "[_1]" filled with the blog's name and its "[_2]" with
// the server (the endpoint the request went to), and below it why
// (ErrorMessage; that line is left out when the client kept no reason). A
// blog whose name is not known (its server's blogs were not loaded yet) is
// named by its id in `whatUnnamed`, which says so, rather than as "".
QString LoadFailure(const QString& what, const QString& whatUnnamed, const QString& blogName,
                    int blogID, const QString& endpoint, const QJsonObject& reply);

// A list window's state file ("listwindow.prefs", "listimagewindow.prefs").
struct WindowState {
    int Width = 0, Height = 0, Top = 0, Left = 0;
    QString ColumnWidths; // empty: not given
};
QByteArray EncodeWindowState(const WindowState& state);
// Nothing when the file is missing, not a JSON object or lacks one of the
// four required members (a number, or a text of a whole number); a top of 43
// or less reads as 44. Every number is held to the window lengths of
// OutsideNumbers::ToLength.
std::optional<WindowState> DecodeWindowState(const QByteArray& data);

} // namespace Lists
