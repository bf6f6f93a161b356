#pragma once

#include "settings/SettingsInterfaces.h"

#include <QHash>
#include <QList>
#include <QString>

class Preferences;
class QAbstractButton;
class QWidget;

// The settings window's controls as the settings store reads and fills them:
// by the names the window gives them. Setting a value raises the control's own
// change handler, as a user's change does. Only the settings window is one of
// these; the controls are looked up on first use, once the window has made them.
class PreferencesSettingsBridge : public SettingsWindowControls {
public:
    QString ControlText(const QString& control) const override;
    void SetControlText(const QString& control, const QString& text) override;
    bool IsChecked(const QString& control) const override;
    void SetChecked(const QString& control, bool checked) override;
    int SelectedMember(const QString& group) const override;
    void SelectMember(const QString& group, int member) override;
    int ListIndex(const QString& control) const override;
    void SetListIndex(const QString& control, int row) override;
    int RowCount(const QString& control) const override;
    QString CellText(const QString& control, int row, int column = 0) const override;
    void DeleteAllRows(const QString& control) override;
    void AddRow(const QString& control, const QStringList& cells,
                const QJsonValue& tag = QJsonValue()) override;
    QJsonValue BlogsJSON() const override;
    void SetBlogsJSON(const QJsonValue& blogs) override;

private:
    Preferences& Window() const;
    void MapControls() const;
    QWidget* Control(const QString& name) const;
    QList<QAbstractButton*> Group(const QString& name) const;

    mutable QHash<QString, QWidget*> mControls;
    mutable QHash<QString, QList<QAbstractButton*>> mGroups;
};
