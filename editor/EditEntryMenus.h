#pragma once

#include <QJsonValue>
#include <QString>

// The entry editor's menu enabling as a function of the editor's state: it
// sets the shared menu bar's items (app/MenuBar.h) and keeps nothing between
// calls. Items a rule does not name keep the state the menu bar, the
// application's enabling and the editor's activation gave them.
namespace EditorMenus {

struct State {
    bool Uploadable = true;
    bool WindowVisible = true;
    bool ToolBarVisible = true;
    QString EntryStatus;
    QJsonValue EntryJSON;   // null: none
    QJsonValue APISettings; // null: none
    int BlogID = 0;
    double EditorUpperCol = 0.8;
    int SelectionLength = 0; // of the text area the commands act on
    bool Shift = false;
};

void Enable(const State& s);

} // namespace EditorMenus
