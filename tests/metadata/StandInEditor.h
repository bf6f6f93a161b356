/*
 * Implements MetadataEditor over plain public fields, so a test sets the state a sheet will read
 * and afterwards looks at what the sheet wrote. The two date fields are live: new text in either
 * one runs SetAuthoredOn, which reads both again, stores the result in SelectedDate and counts a
 * mark. A sheet's SetDateFieldText or SetTimeFieldText takes that same path through the line
 * edits. SetDate loads a date without leaving marks behind, so call it before the action under
 * test.
 */
#pragma once

#include "dataapi/DataApiClient.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataEditor.h"
#include "tests/support/Printers.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// An entry editor as the sheets see it: plain state, two real date fields
// whose change handling reads the date again and marks the entry, and a
// record of the operations called.
class StandInEditor : public MetadataEditor {
public:
    // The time is filled in before the connections are made, so a new editor starts with Marks at
    // 0 and SaveChanges false.
    StandInEditor() {
        YMD.setPlaceholderText(QStringLiteral("2001-10-08"));
        HMS.setText(QStringLiteral("00:00:00"));
        QObject::connect(&YMD, &QLineEdit::textChanged, [this] { SetAuthoredOn(); });
        QObject::connect(&HMS, &QLineEdit::textChanged, [this] { SetAuthoredOn(); });
    }

    // ---- State the tests set and read ----
    QWidget Window;
    QLineEdit YMD;
    QLineEdit HMS;
    // JSON null until a test or SetEntryObject stores something.
    QJsonValue Entry;
    int EntryID = 0;
    int BlogID = 0;
    QString Status = QStringLiteral("Draft");
    QDateTime SelectedDate;
    bool Uploadable = true;
    int MetaTabIndex = -1;
    int SummaryLevel = 5;
    QJsonValue Categories;
    // Only remembered for the test to compare; the editor does not own it or delete it.
    QWidget* ChildWindow = nullptr;
    bool MetadataSaved = false;
    bool UpdateCanceled = false;
    QString More;
    int StatusRow = -1;
    QString HTML;
    bool SaveChanges = false;
    // Counts each MarkChanged call, while SaveChanges just stays true after the first, so a test
    // can tell one change from two.
    int Marks = 0;
    int Deploys = 0;
    // Holds just the field texts set through MetadataEditor, in call order, such as
    // "date:2001-10-08". Typing into YMD or HMS directly adds nothing here.
    QStringList Calls;
    // The client FreshClient builds; null stands for settings without an account.
    std::function<std::shared_ptr<DataApiClient>()> MakeClient;

    // As the editor does on every change of a date field.
    void SetAuthoredOn() {
        // Without a valid earlier date the fields are read at 9 * 3600 = 32400 seconds, nine hours
        // ahead of UTC. When the texts give no date, SelectedDate keeps its old value, but the
        // change is marked all the same.
        if (const auto date = EntryDates::ReadDateFields(
                YMD.text(), HMS.text(),
                SelectedDate.isValid() ? SelectedDate.offsetFromUtc() : 9 * 3600))
            SelectedDate = *date;
        MarkChanged();
    }
    // Each setText that changes a field runs SetAuthoredOn, the first one with the new day beside
    // the old time. SelectedDate is set beforehand so those readings use the new date's offset,
    // and again afterwards to drop what they stored. The marks they made are cleared last.
    void SetDate(const QDateTime& date) {
        SelectedDate = date;
        YMD.setText(EntryDates::DateToYMD(date));
        HMS.setText(EntryDates::DateToHMS(date));
        SelectedDate = date;
        Marks = 0;
        SaveChanges = false;
    }

    // ---- MetadataEditor ----
    QWidget* EditorWindow() override { return &Window; }
    QJsonValue EntryObject() const override { return Entry; }
    void SetEntryObject(const QJsonObject& entry) override { Entry = entry; }
    int ServerEntryID() const override { return EntryID; }
    int EntryBlogID() const override { return BlogID; }
    QString StatusWord() const override { return Status; }
    QDateTime AuthoredOn() const override { return SelectedDate; }
    // Leaves the two fields and the marks alone, unlike SetDate.
    void SetAuthoredOnDate(const QDateTime& date) override { SelectedDate = date; }
    bool CanDeploy() const override { return Uploadable; }
    int RememberedTab() const override { return MetaTabIndex; }
    void SetRememberedTab(int tab) override { MetaTabIndex = tab; }
    int RememberedSummaryLevel() const override { return SummaryLevel; }
    void SetRememberedSummaryLevel(int level) override { SummaryLevel = level; }
    QJsonValue KnownCategories() const override { return Categories; }
    void SetKnownCategories(const QJsonValue& categories) override { Categories = categories; }
    void SetChildWindow(QWidget* window) override { ChildWindow = window; }
    void SetMetadataSaved() override { MetadataSaved = true; }
    void CancelWaitingDeploy() override { UpdateCanceled = true; }
    QString DateFieldText() const override { return YMD.text(); }
    QString TimeFieldText() const override { return HMS.text(); }
    // The call is logged before the text is set, so it is recorded even when the text is the same
    // and textChanged stays silent.
    void SetDateFieldText(const QString& text) override {
        Calls << QStringLiteral("date:") + text;
        YMD.setText(text);
    }
    void SetTimeFieldText(const QString& text) override {
        Calls << QStringLiteral("time:") + text;
        HMS.setText(text);
    }
    QString ExtendedText() const override { return More; }
    void SetExtendedText(const QString& text) override { More = text; }
    void ShowStatusRow(int row) override { StatusRow = row; }
    void MarkChanged() override {
        SaveChanges = true;
        ++Marks;
    }
    // An empty word or the present one in other letter case is no change: "draft" while Status is
    // "Draft" leaves Marks as it was.
    void StatusChange(const QString& status) override {
        if (status.isEmpty() || status.compare(Status, Qt::CaseInsensitive) == 0)
            return;
        MarkChanged();
        Status = status;
    }
    void DeployEntry() override { ++Deploys; }
    QString EntryHTML() override { return HTML; }
    // Calling an empty std::function would throw, so an unset MakeClient is answered with null.
    std::shared_ptr<DataApiClient> FreshClient() override {
        return MakeClient ? MakeClient() : nullptr;
    }
};
