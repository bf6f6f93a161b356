#pragma once

#include "assets/AssetEditing.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;

// The asset manager's preview: our own window in place of a system preview
// panel, with the same operations. One window serves the whole program; a new
// panel object takes it over.
class AssetPreviewWindow : public QWidget {
    Q_OBJECT
public:
    static AssetPreviewWindow* Instance();
    static AssetPreviewWindow* Existing();

    // Shows the file scaled to fit, titled with its name; a file that cannot
    // be shown says so in the window.
    void ShowFile(const QString& file);
    // Reads the file again only when its time or size changed.
    void ReloadIfChanged();
    QString File() const { return mFile; }
    QLabel* Picture() const { return mPicture; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AssetPreviewWindow();
    void Paint();

    QLabel* mPicture = nullptr;
    QString mFile;
    AssetEditing::FileState mShown;
    QImage mImage;
};

// The list of files a preview shows, and its answers.
class AssetPreviewPanel {
public:
    QStringList files;

    int Event_numberOfPreviewItems() const { return int(files.size()); }
    QString Event_previewItemAtIndex(int index) const { return files.value(index); }
    // No event is handled here: the window handles its own keys.
    bool Event_handleEvent(QEvent*) const { return false; }
    // Appends the folder's visible files (not folders), in the folder's order.
    void LoadList(const QString& folder);

    // Shows item 0 (an empty list shows nothing).
    void Show();
    // Re-reads the shown file when it changed on disk.
    void reloadData();
    // Hides the window.
    void Close();
};
