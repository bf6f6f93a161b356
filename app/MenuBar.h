#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Which windows' menu bars carry an item. Every window has a menu bar of its
// own: the Markdown menu and the items that act on one entry (its status,
// metadata, calendar, page, printing, pane layouts) stand only in the bars of
// entry editors, Quick Look only in those of the two list windows, and the rest
// in every bar. So a window shows its own menus while another one is in front.
enum class MenuScope {
    AllWindows,
    Editors,
    Lists, // the entry list and the image asset manager
};

// One item of the application's single menu bar: a named command, a submenu or
// a separator (caption "-"). The item owns one QAction that the menu bar of
// every window in its scope shows, so its caption, shortcut, visibility,
// enabled state and check mark are the same in those windows. Names are
// compared ignoring case everywhere.
class MenuItem : public QObject {
    Q_OBJECT
public:
    explicit MenuItem(const QString& name, const QString& text = QString(),
                      const QString& shortcut = QString(), QObject* parent = nullptr);
    ~MenuItem() override;

    QString Name;
    int Index = 0; // member number within a set of items sharing one name
    QString Tag;   // free text; the property-window members hold their window handle
    bool AutoEnable = true;
    MenuScope Scope = MenuScope::AllWindows;
    // Whether a menu bar of this scope carries the item.
    bool InScope(MenuScope bar) const { return Scope == MenuScope::AllWindows || Scope == bar; }

    QString Text() const;
    void SetText(const QString& text);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Checked() const;
    void SetChecked(bool checked);
    // The shortcut in the menu table's notation ("Cmd+Shift+s"), and as Qt keys.
    QString KeyboardShortcut() const { return mShortcutText; }
    QKeySequence Shortcut() const;
    bool IsSeparator() const;

    // The QAction of a command or separator; for a submenu it carries the
    // title's caption, visibility and enabled state.
    QAction* Action() const { return mAction; }

    // Children (a menu title or a submenu has them).
    int Count() const { return mChildren.size(); }
    MenuItem* Item(int position) const;
    // The direct child of this name (ignoring case), or null.
    MenuItem* Child(const QString& name) const;
    // The item of this name at any depth below this one; with index >= 0 only
    // the member with that index.
    MenuItem* Lookup(const QString& name, int index = -1) const;
    MenuItem* ParentItem() const { return mParentItem; }
    bool IsMenu() const { return mIsMenu; }
    void SetIsMenu(bool isMenu) { mIsMenu = isMenu; }
    // Takes ownership. Appending makes this item a menu.
    void Append(MenuItem* child);
    // Removes and deletes a child.
    void Remove(int position);
    void Remove(MenuItem* child);
    void RemoveAll();

    // What choosing the item does. Named items are dispatched by name (and
    // index) to the active window's handler, then the application's; items
    // that act themselves (Window menu, Open Recent) override this. The result
    // says whether the command was handled.
    virtual bool Event_Action();

signals:
    void ChildrenChanged();

private:
    void Triggered();

    QAction* mAction = nullptr;
    QString mShortcutText;
    QList<MenuItem*> mChildren;
    MenuItem* mParentItem = nullptr;
    bool mIsMenu = false;
};

// The application's single menu bar: the six menus File, Edit, Markdown,
// Panels, Window and Help with every item in place. Windows never build their
// own menus; they call BuildMenuBar and get a QMenuBar that shows the items of
// their scope.
class MainMenuBar : public QObject {
    Q_OBJECT
public:
    explicit MainMenuBar(QObject* parent = nullptr);

    // The six menu titles, in order.
    const QList<MenuItem*>& Menus() const { return mMenus; }
    // The item of a name (ignoring case) at any depth; with index >= 0 the member
    // of that index. Null when there is none.
    MenuItem* Lookup(const QString& name, int index = -1) const;
    // Every item of the bar, depth first (titles included).
    QList<MenuItem*> AllItems() const;

    // A QMenuBar for `window` showing the shared items of `scope` (the others
    // are left out of it, shortcuts included); a QMainWindow gets it as its
    // menu bar, another widget in its layout's menu-bar slot when it has a
    // layout. Menus are kept in step with the items' structure.
    QMenuBar* BuildMenuBar(QWidget* window, MenuScope scope = MenuScope::AllWindows) const;
    // The QMenu of one submenu for `parent` with the items of `scope` (used by
    // BuildMenuBar, and where a window wants a menu button).
    QMenu* BuildMenu(MenuItem* menu, QWidget* parent,
                     MenuScope scope = MenuScope::AllWindows) const;

private:
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Markdown
    void Untitled3(); // Panels
    void Untitled4(); // Window
    void Untitled5(); // Help
    MenuItem* AddMenu(const QString& name, const QString& caption, bool visible);
    MenuItem* Add(MenuItem* menu, const QString& name, const QString& caption,
                  const QString& shortcut = QString(), bool visible = true,
                  MenuScope scope = MenuScope::AllWindows);

    QList<MenuItem*> mMenus;
};

// A title, a file name or an application's name as a menu caption: every "&"
// in it is doubled, so the menu shows it as it stands instead of taking it as
// the mark of the next letter's key ("Q&A", not "QA" with the A underlined).
QString MenuCaptionOf(const QString& title);

// Turns a shortcut of the menu table ("Cmd+Option+w") into Qt's keys: Cmd is
// Ctrl, Option is Alt. Combinations that clash on Linux are moved (see the
// table in the .cpp).
QKeySequence ShortcutFromMenuText(const QString& name, const QString& text);

// A Window-menu item: one open entry editor (held weakly; the item removes
// itself when its editor is destroyed). Choosing it shows the editor.
class WindowMenuItem : public MenuItem {
    Q_OBJECT
public:
    explicit WindowMenuItem(QWidget* editor);
    QPointer<QWidget> mWindow;
    bool IsWindow(const QWidget* editor) const;
    bool Event_Action() override;
};

// An Open Recent row: a remembered document (its link in the recent-items
// folder), or the Clear Menu row.
class RecentMenuItem : public MenuItem {
    Q_OBJECT
public:
    RecentMenuItem();
    explicit RecentMenuItem(const QString& recentItem);
    QString RecentItem; // the link in the recent-items folder
    QString TargetPath; // the document it leads to
    bool ClearHistory = false;
    bool IsRecentItem(const QString& item) const {
        return !RecentItem.isEmpty() && item == RecentItem;
    }
    bool Event_Action() override;
};

// A member of the Panels menu's property-window set: one open asset property
// window. Constructing one installs it at the end of the Panels menu with the
// lowest free index from 1 up.
class MenuWindowProperties : public MenuItem {
    Q_OBJECT
public:
    MenuWindowProperties();
};

// Item accessors named like the items; null when the menu bar has no such item.
MenuItem* MenuItemNamed(const QString& name, int index = -1);
MenuItem* FileNew();
MenuItem* FileOpen();
MenuItem* FileOpenRecent();
MenuItem* FileCloseAll();
MenuItem* FileSave();
MenuItem* FileDeployEntry();
MenuItem* FileSaveEditorSetting();
MenuItem* FileEditorSeparator();
MenuItem* FileMetaData();
MenuItem* FileCalendar();
MenuItem* FileStatus();
MenuItem* FileStatusDraft();
MenuItem* FileStatusPublish();
MenuItem* FileStatusFuture();
MenuItem* QLSeparator();
MenuItem* FileQuickLook();
MenuItem* FileViewPage();
MenuItem* FileEditEntry();
MenuItem* PrinterSeparator();
MenuItem* FilePageSetUp();
MenuItem* FilePrint();
MenuItem* EditRedo();
MenuItem* EditPaste();
MenuItem* EditPasteAsTable();
MenuItem* MarkdownMenu();
MenuItem* MarkdownEscape();
MenuItem* MarkdownUnescape();
MenuItem* MarkdownConvert();
MenuItem* MarkdownSelectColor();
MenuItem* Panels();
MenuItem* PanelsMinimize();
MenuItem* PanelsHide();
MenuItem* PanelsShow();
MenuItem* PanelsListEntries();
MenuItem* PanelsListImages();
MenuItem* ColumnSeparator();
MenuItem* PanelsShowBody();
MenuItem* PanelsShowExtended();
MenuItem* PanelsShowBodyExtended();
MenuItem* PanelsToggleBodyExtended();
MenuItem* PropSeparator();
MenuItem* MenuWindowPropertiesItem(int index);
MenuItem* WindowMenu();
