#include "entrylist/Register.h"

#include "app/App.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/EntryOpening.h"

#include <QApplication>

void RegisterEntryListWindow() {
    class App* app = App();
    if (!app)
        return;
    app->EntryPoints.ShowEntryList = [] {
        if (EntryListWindow* list = EntryListWindow::Existing()) {
            list->show();
            list->raise();
            list->activateWindow();
        }
    };
    app->EntryPoints.OpenEntryList = [](const EntryListRequest& request) {
        EntryListWindow* list = EntryListWindow::Instance();
        list->setWindowTitle(request.Title);
        if (list->BlogID != request.BlogID || list->EndPoint != request.EndPoint)
            list->Categories.reset();
        list->BlogID = request.BlogID;
        list->BlogName = request.BlogName;
        list->EndPoint = request.EndPoint;
        list->InSearchString.clear();
        return list->ListEntries(0, list->currentLimit, true, QString());
    };
    app->EntryPoints.ReloadEntryList = [](const SettingsStore::EntryListReload& reload) {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->SwitchBlog(reload.Title, reload.BlogID, reload.BlogName, reload.EndPoint);
    };
    app->EntryPoints.RefreshEntryList = [](bool fromStart) {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->RefreshMe(fromStart);
    };
    app->EntryPoints.OpenEntryReply = [](QWidget* parent, const QJsonObject& reply) -> QWidget* {
        class App* app = App();
        if (!app || !app->EntryPoints.OpenServerEntry)
            return nullptr;
        EntryOpening::Inputs inputs;
        inputs.TemplateText = app->GetTemplate().value(1);
        inputs.HTMLToMarkdownSetting =
            app->HTMLToMarkdown.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        inputs.OgImageCF = app->OgImageCF;
        inputs.Convert.ConvertBreaks = [app](const QString& text) {
            return app->ConvertBreaks(ConversionSource::FromText(text));
        };
        inputs.Convert.HTMLToMarkdown = [app](const QString& text) {
            return app->HTMLToMarkdownText(ConversionSource::FromText(text));
        };
        const EntryOpening::Prepared prepared = EntryOpening::PrepareEntry(reply, inputs);
        if (!prepared.OK) {
            app->MessageBox(parent, app->kErrorMessage(), false, prepared.Error,
                            QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
            return nullptr;
        }
        QWidget* editor = app->EntryPoints.OpenServerEntry(prepared.Fill);
        if (!editor)
            QApplication::beep();
        return editor;
    };
    app->EntryPoints.CloseEntryList = [] {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->close();
    };
}
