/*
 * Lets settings code run without widgets or dialogs, by keeping control values in hashes and
 * recording what the application is asked to do. Code under test goes through the two interfaces,
 * while a test prepares and inspects the public members directly. The host makes the window when
 * it is first shown, fills it from Settings if that is set, and owns it from then on. Answers to
 * message boxes have to be queued before the code asks.
 */
#pragma once

#include "settings/ControlNames.h"
#include "settings/SettingsInterfaces.h"
#include "settings/SettingsStore.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <deque>

// The settings window's controls as plain values, created as the window
// creates them; selecting a blog row runs the window's handler for it.
class FakeSettingsWindow : public SettingsWindowControls {
public:
    // Writes the hashes directly, so Changes is still empty afterwards. Lists not named here, such
    // as BlogNameMenu, start without rows. The rows given here have no entries in Tags.
    FakeSettingsWindow() {
        Rows[QStringLiteral("ConvertToMenu")] = Cells({"png", "jpeg", "gif"});
        Rows[QStringLiteral("FormatMenu")] = Cells({"png", "jpeg", "gif", "pdf"});
        Rows[QStringLiteral("PDFConvertToMenu")] = Cells({"png", "jpeg"});
        Rows[QStringLiteral("SaveFileExtensionMenu")] = Cells({".json", ".md"});
        Rows[QStringLiteral("TextFormatMenu")] = Cells({"Markdown"});
        Rows[QStringLiteral("DefaultStatusMenu")] = Cells({"Draft", "Publish", "Future"});
        Rows[QStringLiteral("FontMenu")] = Cells({"Default", "DejaVu Sans", "Noto Serif"});
        Rows[QStringLiteral("EmptyElementSuffixMenu")] = Cells({"XHTML", "HTML"});
        Rows[QStringLiteral("MetaDataTabMenu")] =
            Cells({"Excerpt", "Extended", "Keywords", "Categories"});
        // These rows have three columns, read through the column argument of CellText; the menus
        // above have one.
        Rows[QStringLiteral("Pathsbox")] = {
            {QStringLiteral("Default"), QStringLiteral("*"), QStringLiteral("files/")},
            {QStringLiteral("Images"), QStringLiteral("jpg,jpeg,gif,png"),
             QStringLiteral("images/")}};
        Checks[QStringLiteral("CaptureAddTSCB")] = true;
        Checks[QStringLiteral("CaptureHideMeCB")] = true;
        Checks[QStringLiteral("NewEntryCB")] = true;
        Texts[QStringLiteral("CaptureBasenameField")] = QStringLiteral("screen");
        Texts[QStringLiteral("FontBox")] = QStringLiteral("Default");
    }

    // Every accessor refuses a name the real window does not have.
    QString ControlText(const QString& c) const override {
        ControlNames::Check(ControlNames::kTexts, c);
        // A valid control that was never set reads as empty text, just as an unset check box reads
        // as off.
        return Texts.value(c);
    }
    void SetControlText(const QString& c, const QString& t) override {
        ControlNames::Check(ControlNames::kTexts, c);
        Texts[c] = t;
        // The name is noted even when the new text equals the old, so Changes shows calls rather
        // than differences.
        Changes.append(c);
    }
    bool IsChecked(const QString& c) const override {
        ControlNames::Check(ControlNames::kCheckBoxes, c);
        return Checks.value(c);
    }
    void SetChecked(const QString& c, bool on) override {
        ControlNames::Check(ControlNames::kCheckBoxes, c);
        Checks[c] = on;
        Changes.append(c);
    }
    int SelectedMember(const QString& g) const override {
        ControlNames::Check(ControlNames::kRadioGroups, g);
        // -1 means that no member has been chosen yet.
        return Members.value(g, -1);
    }
    void SelectMember(const QString& g, int m) override {
        ControlNames::Check(ControlNames::kRadioGroups, g);
        Members[g] = m;
        Changes.append(g);
    }
    int ListIndex(const QString& c) const override {
        ControlNames::Check(ControlNames::kLists, c);
        return Index.value(c, -1);
    }
    void SetListIndex(const QString& c, int row) override {
        ControlNames::Check(ControlNames::kLists, c);
        // The row is stored without a range check, so -1 can be used to clear the selection.
        Index[c] = row;
        Changes.append(c);
        // Clearing the selection or naming a row without a tag leaves the ID and image fields as
        // they were.
        if (c == QLatin1String("BlogNameMenu") && row >= 0 && row < Tags[c].size()) {
            // A blog ID may be a JSON number or a string. toString on a number gives empty text,
            // so a tag of 42 has to go through toInteger to become "42".
            const QString id = Tags[c][row].isDouble() ? QString::number(Tags[c][row].toInteger())
                                                       : Tags[c][row].toString();
            if (!id.isEmpty()) {
                // Both fields are written past SetControlText, so Changes lists just BlogNameMenu
                // for this step. The image name is worked out from EndpointField as it stands now;
                // the endpoint must therefore be set before the row is selected.
                Texts[QStringLiteral("BlogIDField")] = id;
                Texts[QStringLiteral("OgImageCFField")] =
                    SettingsStore::OgImageBasenameFor(Texts[QStringLiteral("EndpointField")], id);
            }
        }
    }
    int RowCount(const QString& c) const override {
        ControlNames::Check(ControlNames::kLists, c);
        return Rows.value(c).size();
    }
    QString CellText(const QString& c, int row, int column = 0) const override {
        ControlNames::Check(ControlNames::kLists, c);
        // A row or column out of range gives empty text instead of failing.
        return Rows.value(c).value(row).value(column);
    }
    // Rows and tags are cleared together to keep their positions matched. Index is left alone, so
    // ListIndex still returns the earlier row.
    void DeleteAllRows(const QString& c) override {
        ControlNames::Check(ControlNames::kLists, c);
        Rows[c].clear();
        Tags[c].clear();
    }
    // Appends to both lists, so in a list that started empty the tag at position n belongs to row
    // n. The handler in SetListIndex relies on that.
    void AddRow(const QString& c, const QStringList& cells, const QJsonValue& tag) override {
        ControlNames::Check(ControlNames::kLists, c);
        Rows[c].append(cells);
        Tags[c].append(tag);
    }
    QJsonValue BlogsJSON() const override { return Blogs; }
    void SetBlogsJSON(const QJsonValue& blogs) override { Blogs = blogs; }

    static QList<QStringList> Cells(std::initializer_list<const char*> rows) {
        QList<QStringList> out;
        for (const char* row : rows)
            out.append(QStringList{QString::fromUtf8(row)});
        return out;
    }

    QHash<QString, QString> Texts;
    QHash<QString, bool> Checks;
    QHash<QString, int> Members;
    QHash<QString, int> Index;
    QHash<QString, QList<QStringList>> Rows;
    QHash<QString, QList<QJsonValue>> Tags;
    QJsonValue Blogs = QJsonValue::Null;
    // Names from the setter calls in call order, repeats included. Row and blog changes are not
    // noted here.
    QStringList Changes;
};

// The application side: answers message boxes from a queue and records calls.
class FakeSettingsHost : public SettingsHost {
public:
    // The request is recorded before an answer is picked. With one answer queued, the first call
    // returns it and the second falls back to Action.
    SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest& request) override {
        Asked.push_back(request);
        if (Answers.empty())
            return SettingsStore::MsgAnswer::Action;
        const auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void ShowPlainMessage(const QString& text, const QString& detail) override {
        PlainMessages.append(text);
        PlainDetails.append(detail);
    }
    void Beep() override { ++Beeps; }
    void Quit() override { ++Quits; }
    // Later calls return the same window and still raise WindowShown. Settings is read once, at
    // creation, so changing it afterwards does not refill an existing window.
    SettingsWindowControls* ShowSettingsWindow() override {
        ++WindowShown;
        if (!Window) {
            Window = new FakeSettingsWindow;
            if (Settings)
                SettingsStore::ReadPreferencesIntoWindow(*Settings, *Window);
        }
        return Window;
    }
    bool IsEntryListOpen() const override { return EntryListOpen; }
    void CloseEntryList() override { EntryListOpen = false; }
    bool IsAssetManagerOpen() const override { return AssetManagerOpen; }
    void CloseAssetManager() override { AssetManagerOpen = false; }
    void ApplyEditorFont(const SettingsStore::EditorFont& font) override { Fonts.append(font); }
    void ApplyOgImageField(const QString& blogID, const QString& basename) override {
        // Stored as a pair, with the blog ID at 0 and the basename at 1.
        OgImages.append({blogID, basename});
    }
    void ReloadEntryList(const SettingsStore::EntryListReload& reload) override {
        Reloads.append(reload);
    }
    void ServerSettingsChanged() override { ++ServerChanges; }
    // The host deletes the window, so a test that sets Window itself must create it with new, and
    // pointers to it end with the host.
    ~FakeSettingsHost() override { delete Window; }

    AppSettings* Settings = nullptr; // filled into the window when it is made
    FakeSettingsWindow* Window = nullptr;
    std::deque<SettingsStore::MsgAnswer> Answers;
    std::vector<SettingsStore::MsgRequest> Asked;
    QStringList PlainMessages;
    QStringList PlainDetails;
    int Beeps = 0;
    int Quits = 0;
    int WindowShown = 0;
    bool EntryListOpen = false;
    bool AssetManagerOpen = false;
    QList<SettingsStore::EditorFont> Fonts;
    QList<QStringList> OgImages;
    QList<SettingsStore::EntryListReload> Reloads;
    int ServerChanges = 0;
};
