/*
 * Builds the program's menus once as a tree of MenuItem objects and shows that tree in as many
 * windows as ask for a bar. Each MenuItem wraps one QAction; plain items put that same action into
 * each window's menu, while submenus get a QMenu per window whose title follows the item through
 * Mirror. Changes to a node's children are announced by ChildrenChanged, which refills the menus
 * built from it. A chosen action runs Triggered and then Event_Action, which hands name and index
 * to the application unless the item, such as a window or recent entry, acts by itself. Lookups by
 * name ignore case throughout.
 */
#include "app/MenuBar.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "platform/DesktopScripts.h"
#include "settings/RecentItems.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

// ---- MenuItem ----

MenuItem::MenuItem(const QString& name, const QString& text, const QString& shortcut,
                   QObject* parent)
    : QObject(parent), Name(name), mShortcutText(shortcut) {
    // A separator keeps "-" as its text in the registry, but the action itself
    // carries none: some styles draw a separator's text beside its line.
    const bool separator = text == QLatin1String("-");
    // The action is a child of the item and goes away with it, so menus that show the action must
    // let go of it before the item is deleted.
    mAction = new QAction(separator ? QString() : text, this);
    mAction->setObjectName(name);
    mAction->setSeparator(separator);
    // NoRole keeps Qt from moving an action to another menu because of what its text says, as it
    // may do for Quit or Preferences.
    mAction->setMenuRole(QAction::NoRole);
    // Without a shortcut text the name is not looked up among the moved shortcuts either, so such
    // an item gets no key at all.
    if (!shortcut.isEmpty())
        mAction->setShortcut(ShortcutFromMenuText(name, shortcut));
    connect(mAction, &QAction::triggered, this, &MenuItem::Triggered);
}

MenuItem::~MenuItem() = default;

// Gives back the "-" that the constructor kept off the action, so callers see the text a separator
// was created with.
QString MenuItem::Text() const {
    return mAction->isSeparator() ? QStringLiteral("-") : mAction->text();
}

// A separator ignores new texts, since a text on its action could be drawn beside the line.
void MenuItem::SetText(const QString& text) {
    if (mAction->isSeparator())
        return;
    if (mAction->text() != text)
        mAction->setText(text);
}

bool MenuItem::Visible() const {
    return mAction->isVisible();
}
void MenuItem::SetVisible(bool visible) {
    mAction->setVisible(visible);
}
bool MenuItem::Enabled() const {
    return mAction->isEnabled();
}
void MenuItem::SetEnabled(bool enabled) {
    mAction->setEnabled(enabled);
}
bool MenuItem::Checked() const {
    return mAction->isCheckable() && mAction->isChecked();
}

// Qt toggles a checkable action before it emits triggered, so when a checked item is chosen it
// already reads as unchecked by the time Event_Action runs; the mark stays only if it is set
// again.
void MenuItem::SetChecked(bool checked) {
    // Only a checked item shows a check mark; an unchecked one shows nothing.
    if (checked) {
        // Checkable goes on before the check and, below, comes off after it, so the check is never
        // set on an action that cannot carry one.
        mAction->setCheckable(true);
        mAction->setChecked(true);
    } else {
        mAction->setChecked(false);
        mAction->setCheckable(false);
    }
}

QKeySequence MenuItem::Shortcut() const {
    return mAction->shortcut();
}

bool MenuItem::IsSeparator() const {
    return mAction->isSeparator();
}

// Positions count from 0 in menu order; one outside the list gives null, so callers can probe
// without asking for the count first.
MenuItem* MenuItem::Item(int position) const {
    return position >= 0 && position < mChildren.size() ? mChildren.at(position) : nullptr;
}

// Looks at direct children only and returns the first match; Lookup is the one that searches
// deeper levels.
MenuItem* MenuItem::Child(const QString& name) const {
    for (MenuItem* child : mChildren)
        if (child->Name.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

namespace {

// The item of this name (ignoring case; with index >= 0 only that member) among
// the items or at any depth below them, depth first.
MenuItem* LookupIn(const QList<MenuItem*>& items, const QString& name, int index) {
    for (MenuItem* item : items) {
        // An item is tested before its children, and its whole subtree before the next sibling.
        // Where several items share a name, as the MenuWindowProperties ones do, a negative index
        // takes the first in this order.
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0 &&
            (index < 0 || item->Index == index))
            return item;
        // Recursion goes through MenuItem::Lookup, which calls back here with the item's children.
        // Leaves have none, which ends it.
        if (MenuItem* found = item->Lookup(name, index))
            return found;
    }
    return nullptr;
}

} // namespace

// The item itself is not a candidate, only what lies below it.
MenuItem* MenuItem::Lookup(const QString& name, int index) const {
    return LookupIn(mChildren, name, index);
}

// Takes ownership of the child through the QObject parent. The child should not stand in another
// menu at that time, as it is not taken out of a former parent's list here.
void MenuItem::Append(MenuItem* child) {
    child->setParent(this);
    child->mParentItem = this;
    mChildren.append(child);
    // Having a child makes an item a menu, which is how Status or Heading become submenus without
    // being declared so. Removing the last child does not turn it back.
    mIsMenu = true;
    emit ChildrenChanged();
}

// A position outside the list is ignored without a signal. The child leaves the list and loses its
// parent item before the signal, so the menus refilled by it no longer contain its action when the
// deferred deletion comes.
void MenuItem::Remove(int position) {
    if (position < 0 || position >= mChildren.size())
        return;
    MenuItem* child = mChildren.takeAt(position);
    child->mParentItem = nullptr;
    emit ChildrenChanged();
    // The item may be the one whose action is running right now.
    child->deleteLater();
}

void MenuItem::Remove(MenuItem* child) {
    // A child that is not in the list gives position -1, which the other overload ignores.
    Remove(mChildren.indexOf(child));
}

void MenuItem::RemoveAll() {
    if (mChildren.isEmpty())
        return;
    // The list is emptied before anything else happens, so listeners find no children, and a
    // single signal at the end refills the menus once instead of once per child. Deletion is
    // deferred because one of the children may be the item whose action is running.
    const QList<MenuItem*> children = std::exchange(mChildren, {});
    for (MenuItem* child : children) {
        child->mParentItem = nullptr;
        child->deleteLater();
    }
    emit ChildrenChanged();
}

// The word "class" is needed because the function App hides the class of the same name. The index
// goes along so that the receiver can tell items of equal name apart; without an application
// nothing is dispatched and the result is false.
bool MenuItem::Event_Action() {
    if (class App* app = App())
        return app->DispatchMenuCommand(Name, Index);
    return false;
}

// Runs for a click as well as for the shortcut, as both make the action emit triggered. The result
// of Event_Action is dropped here.
void MenuItem::Triggered() {
    // The menu dispatch is where a command's error stops.
    RunGuarded([this] { Event_Action(); });
}

// Qt takes a single "&" in a menu text as the mark of the access key, so a title has to double it:
// "R&D" becomes "R&&D" and is shown as "R&D" again.
QString MenuCaptionOf(const QString& title) {
    QString caption = title;
    return caption.replace(u'&', QLatin1String("&&"));
}

// ---- Shortcuts ----

namespace {

// Where the Mac's shortcut does not carry over to Linux: Cmd+Control combinations
// become Ctrl+Meta, which desktops take for themselves; Ctrl+Backspace deletes a
// word and Ctrl+Y redoes in every text field; Ctrl+Shift+U starts Unicode entry
// in the input method.
struct ShortcutMove {
    const char* name;
    const char* keys;
};
// Matched by item name, ignoring case, and taken before the menu text is looked at. A moved item
// keeps its Mac shortcut in the menu definition, but a change to that text has no effect on the
// key while its entry stands here.
constexpr ShortcutMove kShortcutMoves[] = {
    {"FileDeployEntry", "Ctrl+Alt+S"},                 // Cmd+Control+s
    {"MarkdownHEadingH3", "Ctrl+Alt+H"},               // Cmd+Control+h
    {"MarkdownStrikethrough", "Ctrl+Shift+Backspace"}, // Cmd+delete
    {"MarkdownOrderedList", "Ctrl+Alt+U"},             // Cmd+Shift+U
    {"FileQuickLook", "Ctrl+Shift+Y"},                 // Cmd+Y: text fields redo with Ctrl+Y
};

} // namespace

// Turns a Mac shortcut text into Qt's portable form: "Cmd+Option+w" loses "Cmd+" and "Option+",
// which give Ctrl and Alt, and the remaining "w" is raised to "W", making "Ctrl+Alt+W".
QKeySequence ShortcutFromMenuText(const QString& name, const QString& text) {
    for (const ShortcutMove& move : kShortcutMoves)
        if (name.compare(QLatin1String(move.name), Qt::CaseInsensitive) == 0)
            return QKeySequence(QString::fromLatin1(move.keys), QKeySequence::PortableText);
    QString rest = text;
    QStringList modifiers;
    const struct {
        const char* mac;
        const char* qt;
    } words[] = {{"Cmd+", "Ctrl"}, {"Shift+", "Shift"}, {"Option+", "Alt"}, {"Control+", "Meta"}};
    // Passes repeat until one strips nothing, so modifiers may come in any order: "Shift+Cmd+x"
    // needs a second pass for its "Cmd+". Stopping at a single character leaves the key alone:
    // "Cmd++" is cut to "+" and becomes "Ctrl++", the plus key with Ctrl.
    for (bool found = true; found && rest.size() > 1;) {
        found = false;
        for (const auto& word : words) {
            const QLatin1String prefix(word.mac);
            if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                const QString qt = QString::fromLatin1(word.qt);
                // A modifier written twice is still stripped from the text but listed once.
                if (!modifiers.contains(qt))
                    modifiers.append(qt);
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    QString key = rest;
    // The Mac's delete key erases backwards, which is Backspace in Qt's naming. Longer key names
    // otherwise pass through as written.
    if (key.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Backspace");
    else if (key.size() == 1)
        key = key.toUpper();
    modifiers.append(key);
    return QKeySequence(modifiers.join(QLatin1Char('+')), QKeySequence::PortableText);
}

// ---- MainMenuBar ----

MainMenuBar::MainMenuBar(QObject* parent) : QObject(parent) {
    // The order of these calls is the order of the menus in each bar, because AddMenu appends to
    // mMenus and BuildMenuBar walks that list.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

// Top-level menus belong to this object and have no parent item. They count as menus from the
// start, even while they have no children.
MenuItem* MainMenuBar::AddMenu(const QString& name, const QString& caption, bool visible) {
    auto* menu = new MenuItem(name, caption, QString(), this);
    menu->SetIsMenu(true);
    menu->SetVisible(visible);
    mMenus.append(menu);
    return menu;
}

MenuItem* MainMenuBar::Add(MenuItem* menu, const QString& name, const QString& caption,
                           const QString& shortcut, bool visible, MenuScope scope) {
    // Created without a parent, as Append takes ownership. Visibility and scope are set first, so
    // anything listening to ChildrenChanged meets the finished item.
    auto* item = new MenuItem(name, caption, shortcut);
    item->SetVisible(visible);
    item->Scope = scope;
    menu->Append(item);
    return item;
}

namespace {

// The items that act on one entry stand in the editors' bars alone, shown there
// whether or not the editor is in front; the few whose state depends on the
// entry (View Page, Edit Entry Screen, their separator, the editor-setting
// item) are set by the editor in front.
constexpr MenuScope kEditors = MenuScope::Editors;

} // namespace

void MainMenuBar::Untitled0() {
    using T = AppTexts;
    MenuItem* m = AddMenu(QStringLiteral("FileMenu"), T::kMenuFile(), true);
    // The Mac shows About, Preferences and Quit in its application menu; here
    // Preferences opens the File menu, Quit ends it and About goes to Help.
    Add(m, QStringLiteral("AppPreferences"), T::kFilePreferences());
    Add(m, QStringLiteral("AppSeparator"), QStringLiteral("-"));
    Add(m, QStringLiteral("FileNew"), T::kNewEntry(), QStringLiteral("Cmd+n"));
    Add(m, QStringLiteral("FileOpen"), T::kFileOpen(), QStringLiteral("Cmd+o"));
    // Marked as a menu while still empty: BuildMenu decides between submenu and plain action by
    // IsMenu, and a later Append signals this item only, not the File menu that would have to be
    // refilled.
    Add(m, QStringLiteral("FileOpenRecent"), T::kMenuOpenRecent())->SetIsMenu(true);
    Add(m, QStringLiteral("UntitledSeparator1"), QStringLiteral("-"));
    Add(m, QStringLiteral("FileClose"), T::kFileClose(), QStringLiteral("Cmd+w"));
    Add(m, QStringLiteral("FileCloseAll"), T::kMenuCloseAllWindows(),
        QStringLiteral("Cmd+Option+w"));
    Add(m, QStringLiteral("FileSave"), T::kFileSave(), QStringLiteral("Cmd+s"));
    Add(m, QStringLiteral("FileSaveAs"), T::kFileSaveAs(), QStringLiteral("Cmd+Shift+s"));
    Add(m, QStringLiteral("FileDeployEntry"), T::kFileDeployEntry(),
        QStringLiteral("Cmd+Control+s"));
    Add(m, QStringLiteral("FileSaveEditorSetting"), T::kSaveEditorSetting(), QString(), false,
        kEditors);
    Add(m, QStringLiteral("FileEditorSeparator"), QStringLiteral("-"));
    Add(m, QStringLiteral("FileMetaData"), T::kHelpMetaData(), QStringLiteral("Cmd+Shift+d"), true,
        kEditors);
    Add(m, QStringLiteral("FileCalendar"), T::kHelpCalendar(), QStringLiteral("Cmd+Option+c"), true,
        kEditors);
    // The returned item becomes the parent of the three status entries below, which turns it into
    // a submenu.
    MenuItem* status =
        Add(m, QStringLiteral("FileStatus"), T::kHelpStatus(), QString(), true, kEditors);
    Add(status, QStringLiteral("FileStatusDraft"), T::kStatusDraft());
    Add(status, QStringLiteral("FileStatusPublish"), T::kStatusPublish());
    Add(status, QStringLiteral("FileStatusFuture"), T::kStatusFuture());
    Add(m, QStringLiteral("FilePreview"), T::kPreview(), QStringLiteral("Cmd+l"));
    Add(m, QStringLiteral("FilePreviewInBrowser"), T::kMenuPreviewInBrowser(),
        QStringLiteral("Cmd+Shift+l"));
    // This separator and Quick Look share the list scope and both start hidden, so they have to be
    // shown together.
    Add(m, QStringLiteral("QLSeparator"), QStringLiteral("-"), QString(), false, MenuScope::Lists);
    // The key in use is Ctrl+Shift+Y, from kShortcutMoves, not the one this text would give.
    Add(m, QStringLiteral("FileQuickLook"), T::kMenuQuickLook(), QStringLiteral("Cmd+Y"), false,
        MenuScope::Lists);
    Add(m, QStringLiteral("UntitledSeparator5"), QStringLiteral("-"));
    Add(m, QStringLiteral("FileViewPage"), T::kHelpViewPage(), QString(), false, kEditors);
    Add(m, QStringLiteral("FileEditEntry"), T::kMenuEditEntry(), QString(), true, kEditors);
    Add(m, QStringLiteral("PrinterSeparator"), QStringLiteral("-"), QString(), false, kEditors);
    Add(m, QStringLiteral("FilePageSetUp"), T::kMenuPageSetup(), QStringLiteral("Cmd+Shift+p"),
        true, kEditors);
    Add(m, QStringLiteral("FilePrint"), T::kMenuPrint(), QStringLiteral("Cmd+p"), true, kEditors);
    Add(m, QStringLiteral("QuitSeparator"), QStringLiteral("-"));
    Add(m, QStringLiteral("FileQuit"), T::kFileQuit(), QStringLiteral("Cmd+Q"));
}

void MainMenuBar::Untitled1() {
    using T = AppTexts;
    MenuItem* m = AddMenu(QStringLiteral("EditMenu"), T::kMenuEdit(), true);
    Add(m, QStringLiteral("EditUndo"), T::kEditUndo(), QStringLiteral("Cmd+Z"));
    Add(m, QStringLiteral("EditRedo"), T::kEditRedo(), QStringLiteral("Cmd+Shift+z"));
    Add(m, QStringLiteral("EditSeparator1"), QStringLiteral("-"));
    Add(m, QStringLiteral("EditCut"), T::kEditCut(), QStringLiteral("Cmd+X"));
    Add(m, QStringLiteral("EditCopy"), T::kEditCopy(), QStringLiteral("Cmd+C"));
    Add(m, QStringLiteral("EditPaste"), T::kEditPaste(), QStringLiteral("Cmd+V"));
    Add(m, QStringLiteral("EditPasteAsTable"), T::kPasteAsTable(), QStringLiteral("Cmd+Shift+V"),
        true, kEditors);
    Add(m, QStringLiteral("EditClear"), T::kEditClear());
    Add(m, QStringLiteral("EditSeparator2"), QStringLiteral("-"));
    Add(m, QStringLiteral("EditSelectAll"), T::kEditSelectAll(), QStringLiteral("Cmd+A"));
    Add(m, QStringLiteral("UntitledSeparator6"), QStringLiteral("-"));
    Add(m, QStringLiteral("EditFind"), T::kMenuSearch(), QStringLiteral("Cmd+f"));
    Add(m, QStringLiteral("EditFindNext"), T::kMenuEditFindNext(), QStringLiteral("Cmd+g"));
}

void MainMenuBar::Untitled2() {
    using T = AppTexts;
    MenuItem* m = AddMenu(QStringLiteral("MarkdownMenu"), QStringLiteral("Markdown"), true);
    // The scope on the menu itself is enough: BuildMenuBar skips a menu outside the bar's scope
    // together with its items, so the entries below need no scope of their own.
    m->Scope = kEditors;
    MenuItem* heading = Add(m, QStringLiteral("MarkdownHeading"), T::kHelpHeading());
    Add(heading, QStringLiteral("MarkdownHEadingH1"), QStringLiteral("<H1>"),
        QStringLiteral("Cmd+h"));
    Add(heading, QStringLiteral("MarkdownHEadingH2"), QStringLiteral("<H2>"),
        QStringLiteral("Cmd+Shift+h"));
    // The odd capitals in these heading names belong to the command name passed to the
    // application; lookups and the shortcut table ignore case, so they still match.
    Add(heading, QStringLiteral("MarkdownHEadingH3"), QStringLiteral("<H3>"),
        QStringLiteral("Cmd+Control+h"));
    Add(heading, QStringLiteral("MarkdownHEadingH4"), QStringLiteral("<H4>"));
    Add(heading, QStringLiteral("MarkdownHEadingH5"), QStringLiteral("<H5>"));
    Add(heading, QStringLiteral("MarkdownHEadingH6"), QStringLiteral("<H6>"));
    Add(m, QStringLiteral("MarkdownStrong"), T::kHelpStrong(), QStringLiteral("Cmd+B"));
    Add(m, QStringLiteral("UntitledSeparator2"), QStringLiteral("-"));
    Add(m, QStringLiteral("MarkdownLink"), T::kHelpLink());
    Add(m, QStringLiteral("MarkDownImage"), T::kHelpImage());
    Add(m, QStringLiteral("MarkDownCapture"), T::kHelpCapture(), QStringLiteral("Cmd+3"));
    Add(m, QStringLiteral("UntitledSeparator3"), QStringLiteral("-"));
    Add(m, QStringLiteral("MarkdownBlockquote"), T::kHelpBlockquote(), QStringLiteral("Cmd+>"));
    Add(m, QStringLiteral("MarkdownUnorderedList"), T::kHelpUnorderedList(),
        QStringLiteral("Cmd+u"));
    Add(m, QStringLiteral("MarkdownOrderedList"), T::kHelpOrderedList(),
        QStringLiteral("Cmd+Shift+U"));
    Add(m, QStringLiteral("MarkdownCode"), T::kHelpCode(), QStringLiteral("Cmd+Shift+c"));
    Add(m, QStringLiteral("MarkdownEscape"), T::kHelpEscape(), QStringLiteral("Cmd+e"));
    Add(m, QStringLiteral("MarkdownUnescape"), T::kHelpUnescape(), QStringLiteral("Cmd+Shift+e"));
    MenuItem* other = Add(m, QStringLiteral("MarkdownOther"), T::kMenuOther());
    Add(other, QStringLiteral("MarkdownStrikethrough"), T::kMenuStrikethrough(),
        QStringLiteral("Cmd+delete"));
    Add(other, QStringLiteral("MarkdownInlineCode"), T::kInlineCode(), QStringLiteral("Cmd+`"));
    Add(other, QStringLiteral("MarkdownComment"), T::kMenuComment(), QStringLiteral("Cmd+d"));
    MenuItem* convert = Add(m, QStringLiteral("MarkdownConvert"), T::kMenuConvert());
    Add(convert, QStringLiteral("MarkdownURLEncode"), T::kMenuURLEncode());
    Add(convert, QStringLiteral("MarkdownHTMLEncode"), T::kMenuHTMLEncode());
    Add(convert, QStringLiteral("MarkdownLowercase"), T::kMenuLowercase());
    Add(convert, QStringLiteral("MarkdownUppercase"), T::kMenuUppercase());
    Add(convert, QStringLiteral("MarkdownTitlecase"), T::kMenuTitlecase());
    Add(m, QStringLiteral("UntitledSeparator0"), QStringLiteral("-"));
    Add(m, QStringLiteral("MarkdownSelectColor"), T::kMenuSelectColor());
    Add(m, QStringLiteral("MarkdownTableEditor"), T::kMarkdownTableEditor(),
        QStringLiteral("Cmd+T"));
    Add(m, QStringLiteral("MarkdownChangeViewer"), T::kChangeViewer(), QStringLiteral("Cmd+]"));
}

void MainMenuBar::Untitled3() {
    using T = AppTexts;
    MenuItem* m = AddMenu(QStringLiteral("Panels"), T::kMenuPanels(), true);
    Add(m, QStringLiteral("PanelsMinimize"), T::kMenuWindowMinimize(), QStringLiteral("Cmd+m"));
    Add(m, QStringLiteral("UntitledSeparator"), QStringLiteral("-"));
    Add(m, QStringLiteral("PanelsHide"), T::kMenuPanelsHide(), QStringLiteral("Cmd+-"));
    Add(m, QStringLiteral("PanelsShow"), T::kMenuPanelsShow(), QStringLiteral("Cmd++"));
    Add(m, QStringLiteral("UntitledSeparator4"), QStringLiteral("-"));
    Add(m, QStringLiteral("PanelsPreferences"), T::kPreferencesPanel(), QStringLiteral("Cmd+,"));
    Add(m, QStringLiteral("PanelsListEntries"), T::kListEntries(), QStringLiteral("Cmd+0"));
    Add(m, QStringLiteral("PanelsListImages"), T::kImagesList(), QStringLiteral("Cmd+1"));
    Add(m, QStringLiteral("ColumnSeparator"), QStringLiteral("-"), QString(), true, kEditors);
    Add(m, QStringLiteral("PanelsShowBody"), T::kShowBody(), QString(), true, kEditors);
    Add(m, QStringLiteral("PanelsShowExtended"), T::kShowExtended(), QString(), true, kEditors);
    Add(m, QStringLiteral("PanelsShowBodyExtended"), T::kShowBodyExtended(),
        QStringLiteral("Cmd+|"), true, kEditors);
    Add(m, QStringLiteral("PanelsToggleBodyExtended"), T::kToggleEditor(), QStringLiteral("Cmd+["),
        true, kEditors);
    Add(m, QStringLiteral("UntitledSeparator8"), QStringLiteral("-"));
    Add(m, QStringLiteral("PanelsBringAlltoFront"), T::kPanelsBringAlltoFront());
    Add(m, QStringLiteral("PropSeparator"), QStringLiteral("-"), QString(), false)->AutoEnable =
        false;
    // A plain item that holds this name in the menu from the start. Further ones are appended at
    // run time by the MenuWindowProperties class and told apart by their index.
    Add(m, QStringLiteral("MenuWindowProperties"), QStringLiteral("Properties"));
}

void MainMenuBar::Untitled4() {
    // The accessor WindowMenu() finds this name despite its capital "I" because lookups ignore
    // case.
    MenuItem* m = AddMenu(QStringLiteral("WIndowMenu"), AppTexts::kMenuWindow(), true);
    // The menu lists the open editors and nothing else. Empty, its title would
    // highlight and open nothing: it is disabled until an editor is listed.
    m->AutoEnable = false;
    m->SetEnabled(false);
    // Append and both ways of removing change the list before they signal, so Count is current
    // here: the first editor listed enables the title and the last one removed disables it.
    connect(m, &MenuItem::ChildrenChanged, m, [m] { m->SetEnabled(m->Count() > 0); });
}

void MainMenuBar::Untitled5() {
    MenuItem* m = AddMenu(QStringLiteral("HelpMenu"), AppTexts::kMenuHelp(), true);
    Add(m, QStringLiteral("HelpMarkdownSyntax"), AppTexts::kMarkdownSyntax());
    Add(m, QStringLiteral("AboutSeparator"), QStringLiteral("-"));
    Add(m, QStringLiteral("AboutMe"), AppTexts::kFileAbout());
}

// Unlike MenuItem::Lookup, this one can also return the top-level menus themselves.
MenuItem* MainMenuBar::Lookup(const QString& name, int index) const {
    return LookupIn(mMenus, name, index);
}

// Lists menus, submenus and separators too, each parent ahead of its children. The pointers are
// not owned and can outlive items removed later, so the list is for immediate use.
QList<MenuItem*> MainMenuBar::AllItems() const {
    QList<MenuItem*> all;
    // A lambda cannot name itself through auto, so a std::function captured by reference lets the
    // walk recurse.
    std::function<void(MenuItem*)> walk = [&](MenuItem* item) {
        all.append(item);
        for (int i = 0; i < item->Count(); ++i)
            walk(item->Item(i));
    };
    for (MenuItem* menu : mMenus)
        walk(menu);
    return all;
}

namespace {

// Keeps a window's submenu title in step with the shared item.
void Mirror(QAction* shown, const QAction* model) {
    // Writing to the shown action makes that one emit changed, not the model, so a title kept in
    // step this way does not trigger itself again.
    shown->setText(model->text());
    shown->setVisible(model->isVisible());
    shown->setEnabled(model->isEnabled());
}

} // namespace

// Builds one window's copy of a node. The lambda fills it now and again whenever the node's
// children change; nested menus are built by recursion and watch their own nodes, so a new recent
// file refills that submenu and leaves the File menu around it alone.
QMenu* MainMenuBar::BuildMenu(MenuItem* node, QWidget* parent, MenuScope scope) const {
    auto* menu = new QMenu(node->Text(), parent);
    menu->setObjectName(node->Name);
    auto populate = [this, menu, node, scope] {
        // Clearing a menu removes the submenus' actions but not the QMenu objects, which would
        // pile up with each refill. They are deleted later because one of them may be open or in
        // the middle of a call.
        for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            old->deleteLater();
        // Qt deletes only those actions that the menu owns; the shared ones belong to their
        // MenuItem and survive for the other windows.
        menu->clear();
        for (int i = 0; i < node->Count(); ++i) {
            MenuItem* child = node->Item(i);
            if (!child->InScope(scope))
                continue;
            if (child->IsMenu()) {
                // A QMenu brings its own title action, so a submenu cannot share the item's action
                // as leaves do and has to copy its state.
                QMenu* sub = BuildMenu(child, menu, scope);
                QAction* shown = menu->addMenu(sub);
                Mirror(shown, child->Action());
                // The shown action is the context of the connection, so the link ends when a
                // refill or a closing window deletes the submenu. The direct Mirror call before it
                // is needed because changed reports only later changes.
                connect(child->Action(), &QAction::changed, shown,
                        [shown, child] { Mirror(shown, child->Action()); });
            } else {
                menu->addAction(child->Action());
            }
        }
    };
    populate();
    // With the menu as context, the refilling stops once the window has destroyed its menu, while
    // the node lives on.
    connect(node, &MenuItem::ChildrenChanged, menu, populate);
    return menu;
}

// A main window takes the bar itself; another widget gets it through its layout, and without a
// layout the bar is merely a child that the caller must place. With a null window the bar has no
// parent and belongs to the caller.
QMenuBar* MainMenuBar::BuildMenuBar(QWidget* window, MenuScope scope) const {
    QMenuBar* bar = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        bar = new QMenuBar(main);
        main->setMenuBar(bar);
    } else {
        bar = new QMenuBar(window);
        if (window && window->layout())
            window->layout()->setMenuBar(bar);
    }
    // Keeps the bar inside the window instead of handing it to a desktop-wide menu bar.
    bar->setNativeMenuBar(false);
    // The list of top-level menus is read once. Changes inside them reach this bar later, but a
    // menu added to the list afterwards does not.
    for (MenuItem* node : mMenus) {
        if (!node->InScope(scope))
            continue;
        QMenu* menu = BuildMenu(node, bar, scope);
        QAction* shown = bar->addMenu(menu);
        Mirror(shown, node->Action());
        connect(node->Action(), &QAction::changed, shown,
                [shown, node] { Mirror(shown, node->Action()); });
        // Enabling runs before a menu shows.
        connect(menu, &QMenu::aboutToShow, bar, Guarded([] {
                    // Asked for at each opening, as the application may be absent; the menu then
                    // shows its items as they are. Top-level menus alone are connected, since a
                    // submenu opens from one that has already been through this.
                    if (class App* app = App())
                        app->EnableMenuItems();
                }));
    }
    return bar;
}

// ---- WindowMenuItem ----

WindowMenuItem::WindowMenuItem(QWidget* editor) : MenuItem(QString()), mWindow(editor) {
    // The entry removes itself when its editor is destroyed. It may have no parent item at that
    // moment, either not yet added or already removed, and then there is nothing to do.
    if (editor)
        connect(editor, &QObject::destroyed, this, [this] {
            if (ParentItem())
                ParentItem()->Remove(this);
        });
}

bool WindowMenuItem::IsWindow(const QWidget* editor) const {
    // Null is refused up front, otherwise an item created without an editor would match a null
    // argument.
    return editor != nullptr && mWindow.data() == editor;
}

bool WindowMenuItem::Event_Action() {
    if (QWidget* editor = mWindow.data())
        BringForward(editor);
    return false;
}

// ---- RecentMenuItem ----

RecentMenuItem::RecentMenuItem() : MenuItem(QString()) {}

RecentMenuItem::RecentMenuItem(const QString& recentItem)
    : MenuItem(QString()), RecentItem(recentItem) {}

// Clearing the history takes precedence over a path. Otherwise the recent item is resolved to its
// document, which opens here if it is one of the program's own and in the desktop's application if
// not.
bool RecentMenuItem::Event_Action() {
    class App* app = App();
    if (ClearHistory) {
        // The store is emptied before the menu is set up again, so the order matters. No member is
        // touched after that call, as the menu being changed is the one this item stands in.
        SettingsStore::ClearRecentItems();
        if (app)
            app->SetRecentItemMenu();
        return false;
    }
    if (RecentItem.isEmpty())
        return false;
    // The link leads to the document; a link whose document is gone does nothing.
    const QFileInfo link(RecentItem);
    // For a symbolic link exists() answers for the target, so a dangling link ends here too.
    if (!link.exists())
        return false;
    // The target's path is used rather than the link's because IsOwnDocument judges by name first,
    // and a link may be named differently from its document. canonicalFilePath is empty if the
    // target cannot be resolved, hence the next check.
    const QString target = link.isSymLink() ? link.canonicalFilePath() : link.absoluteFilePath();
    if (target.isEmpty())
        return false;
    if (FileTypes::IsOwnDocument(target)) {
        if (app)
            app->Event_OpenDocument(target);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    }
    return false;
}

// ---- MenuWindowProperties ----

MenuWindowProperties::MenuWindowProperties()
    : MenuItem(QStringLiteral("MenuWindowProperties"), QStringLiteral("Properties")) {
    // Needs the application and its menu bar to exist already. Without them, or without the Panels
    // menu, the item stays outside the menus, has no parent and is left to its creator.
    class App* app = App();
    MenuItem* panels =
        app && app->MenuBar() ? app->MenuBar()->Lookup(QStringLiteral("Panels")) : nullptr;
    if (!panels)
        return;
    int index = 1;
    // Takes the lowest free number from 1 on: with 1 and 3 in the menu the new item becomes 2. The
    // item is not appended yet, so it cannot find itself.
    while (panels->Lookup(Name, index))
        ++index;
    Index = index;
    panels->Append(this);
}

// ---- Accessors ----

MenuItem* MenuItemNamed(const QString& name, int index) {
    // Gives null while there is no application or menu bar, and for an unknown name, so callers
    // have to check the result.
    class App* app = App();
    return app && app->MenuBar() ? app->MenuBar()->Lookup(name, index) : nullptr;
}

// The function's name doubles as the looked-up item name through #name, so an accessor must be
// spelled like its item apart from case. The tree is searched again at each call and no pointer is
// kept, which matters for items that can be removed.
#define VORN_MENU_ACCESSOR(name)                                                                   \
    MenuItem* name() {                                                                             \
        return MenuItemNamed(QStringLiteral(#name));                                               \
    }
VORN_MENU_ACCESSOR(FileNew)
VORN_MENU_ACCESSOR(FileOpen)
VORN_MENU_ACCESSOR(FileOpenRecent)
VORN_MENU_ACCESSOR(FileCloseAll)
VORN_MENU_ACCESSOR(FileSave)
VORN_MENU_ACCESSOR(FileDeployEntry)
VORN_MENU_ACCESSOR(FileSaveEditorSetting)
VORN_MENU_ACCESSOR(FileEditorSeparator)
VORN_MENU_ACCESSOR(FileMetaData)
VORN_MENU_ACCESSOR(FileCalendar)
VORN_MENU_ACCESSOR(FileStatus)
VORN_MENU_ACCESSOR(FileStatusDraft)
VORN_MENU_ACCESSOR(FileStatusPublish)
VORN_MENU_ACCESSOR(FileStatusFuture)
VORN_MENU_ACCESSOR(QLSeparator)
VORN_MENU_ACCESSOR(FileQuickLook)
VORN_MENU_ACCESSOR(FileViewPage)
VORN_MENU_ACCESSOR(FileEditEntry)
VORN_MENU_ACCESSOR(PrinterSeparator)
VORN_MENU_ACCESSOR(FilePageSetUp)
VORN_MENU_ACCESSOR(FilePrint)
VORN_MENU_ACCESSOR(EditRedo)
VORN_MENU_ACCESSOR(EditPaste)
VORN_MENU_ACCESSOR(EditPasteAsTable)
VORN_MENU_ACCESSOR(MarkdownMenu)
VORN_MENU_ACCESSOR(MarkdownEscape)
VORN_MENU_ACCESSOR(MarkdownUnescape)
VORN_MENU_ACCESSOR(MarkdownConvert)
VORN_MENU_ACCESSOR(MarkdownSelectColor)
VORN_MENU_ACCESSOR(Panels)
VORN_MENU_ACCESSOR(PanelsMinimize)
VORN_MENU_ACCESSOR(PanelsHide)
VORN_MENU_ACCESSOR(PanelsShow)
VORN_MENU_ACCESSOR(PanelsListEntries)
VORN_MENU_ACCESSOR(PanelsListImages)
VORN_MENU_ACCESSOR(ColumnSeparator)
VORN_MENU_ACCESSOR(PanelsShowBody)
VORN_MENU_ACCESSOR(PanelsShowExtended)
VORN_MENU_ACCESSOR(PanelsShowBodyExtended)
VORN_MENU_ACCESSOR(PanelsToggleBodyExtended)
VORN_MENU_ACCESSOR(PropSeparator)
VORN_MENU_ACCESSOR(WindowMenu)
#undef VORN_MENU_ACCESSOR

MenuItem* MenuWindowPropertiesItem(int index) {
    // An index of 1 or more picks the item numbered so by the MenuWindowProperties constructor; a
    // negative one gives the first of that name.
    return MenuItemNamed(QStringLiteral("MenuWindowProperties"), index);
}
