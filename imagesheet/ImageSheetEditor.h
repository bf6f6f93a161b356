#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// What the image insertion sheet needs of the entry editor it is shown over.
// The editor window implements it; the sheet never sees the editor's own
// class, so the image sheet's library builds and is tested without it.
class ImageSheetEditor {
public:
    virtual ~ImageSheetEditor() = default;

    // The editor's window: the sheet is window-modal over it.
    virtual QWidget* EditorWindow() = 0;
    // The focused text area (body or extended text), or null.
    virtual QPlainTextEdit* FocusedTextArea() = 0;
    // The blog of the entry (0: none).
    virtual int SheetBlogID() const = 0;
    // The endpoint of the settings the editor was opened with; empty when it
    // has none (it then uploads with the current settings).
    virtual QString EditorEndpoint() const = 0;
    // Records the entry's og:image and marks the entry changed locally and
    // online.
    virtual void SetOGImage(const QString& url, const QString& assetID) = 0;
    // The sheet registered with the editor (null: none), whose two preview
    // windows follow the editor's minimizing and activation.
    virtual void SetImageSheetDialog(QWidget* sheet) = 0;
};
