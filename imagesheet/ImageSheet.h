#pragma once

#include "imagesheet/ImageSheetPrepare.h"
#include "imagesheet/ImageSheetRules.h"

#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImageSheetEditor;
class ImageSheet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;
class QVariantAnimation;

// What the sheet asks of the desktop and the server, as seams that tests
// answer. Each has a default that does the real thing.
struct ImageSheetSteps {
    struct UploadCall {
        int BlogID = 0;
        QString File;
        QString Path;
        bool AutoRename = false;
        bool NormalizeOrientation = false;
        QString FileName;
        QString Label;
    };
    // Uploads one prepared file through the shared client off the window's
    // thread and returns at once; `done` gets, on the window's thread and
    // only while `receiver` exists, the reply, or none when the client failed
    // inside (no reply, an unreadable file).
    std::function<void(QObject* receiver, const UploadCall& call,
                       std::function<void(const std::optional<QJsonObject>& reply)> done)>
        Upload;
    // The open-file dialog: the chosen file, or empty.
    std::function<QString(QWidget* parent)> ChooseFile;
    // A screen capture taken with `window` as the window to hide; `done` gets
    // the captured file, or an empty text.
    std::function<void(QWidget* window, std::function<void(const QString& file)> done)> Capture;
    std::function<bool(const QString& path)> Reveal;
    std::function<void()> Beep;
    // Reloads an open image asset manager's list.
    std::function<void()> RefreshAssetManager;
};
ImageSheetSteps& Steps();
// The steps that do the real thing; ResetSteps puts them back (for tests).
ImageSheetSteps RealSteps();
void ResetSteps();

// The square drop area under the preview: a rounded rectangle whose border
// and fill change while a file is dragged over it.
class ImageDropRect : public QWidget {
public:
    explicit ImageDropRect(QWidget* parent);
    void SetHighlight(bool on);
    int BorderWidth() const { return mBorder; }
    QColor Fill() const { return mFill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mBorder = 8;
    QColor mFill = Qt::white;
};

// The preview canvas: shows the preview picture and takes dropped files.
class ImageCanvas : public QWidget {
public:
    explicit ImageCanvas(ImageSheet* sheet);
    void SetPicture(const QImage& picture);
    QImage Picture() const { return mPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ImageSheet* mSheet;
    QImage mPicture;
};

// A floating window that shows a picture at its pixel size; a click in it
// closes it. A picture larger than the screen scrolls inside a window that
// stays on the screen.
class ImagePreview : public QWidget {
    Q_OBJECT
public:
    ImagePreview(ImageSheet* sheet, const QString& kind);
    ImageSheet* Parent() const { return mSheet; }
    QString PreviewKind;
    // Shows the picture; the content takes its size, within the screen.
    void ShowPicture(const QImage& picture);
    QImage Picture() const { return mPicture; }
    QLabel* PreviewCanvas() const { return mCanvas; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<ImageSheet> mSheet;
    QScrollArea* mScroll = nullptr;
    QLabel* mCanvas = nullptr;
    QImage mPicture;
};

// The image insertion sheet: one image chosen, dropped or captured for the
// entry of the editor it is shown over, scaled, optionally thumbnailed,
// uploaded to the editor's blog and inserted as HTML or Markdown, or made the
// entry's og:image. A new sheet is made for every insertion (Open).
//
// Pictures are decoded off the main thread: a load shows the fields from the
// file's header at once and the preview when the picture is decoded; the
// preview is drawn from a kept picture, so resizing redraws without decoding.
// The prepared file is made on a worker, one preparation at a time, and the
// newest slider value wins. OK prepares the upload file on that worker and
// sends it from another one: the sheet's controls are disabled meanwhile,
// and every other window goes on taking keys and clicks.
class ImageSheet : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QWidget* ImagePreviewWindow READ ImagePreviewWidget)
    Q_PROPERTY(QWidget* OriginalPreviewWindow READ OriginalPreviewWidget)
public:
    explicit ImageSheet(QWidget* editorWindow);
    ~ImageSheet() override;

    // Opens a sheet over the editor, empty or with `file` loaded; without an
    // og:image field the sheet has no og:image box and is 20 points smaller.
    static ImageSheet* Open(ImageSheetEditor* editor, const QString& file, bool withOGImage);

    // ---- Properties ----
    int OrigW = 0;
    int OrigH = 0;
    ImageSheetEditor* Parent = nullptr; // valid while EditorWindow() is
    bool SetImage = false;
    int LastSliderValue = 0;
    QPointer<ImagePreview> ImagePreviewWindow;
    QPointer<ImagePreview> OriginalPreviewWindow;
    QString UploadItem() const { return mUploadItem; }
    QString ConvertedItem() const { return mConvertedItem; }
    QString WorkingDir() const { return mWorkingDir; }
    QWidget* ImagePreviewWidget() const { return ImagePreviewWindow.data(); }
    QWidget* OriginalPreviewWidget() const { return OriginalPreviewWindow.data(); }

    // ---- Controls ----
    QLineEdit* NameField() const { return mNameField; }
    QLabel* FileNameLabel() const { return mFileNameLabel; }
    QLineEdit* PathField() const { return mPathField; }
    QLabel* PathLabel() const { return mPathLabel; }
    QLineEdit* WidthField() const { return mWidthField; }
    QLabel* WidthLabel() const { return mWidthLabel; }
    QLineEdit* HeightField() const { return mHeightField; }
    QLabel* HeightLabel() const { return mHeightLabel; }
    QSlider* SizeSlider() const { return mSizeSlider; }
    QPushButton* OKButton() const { return mOKButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QToolButton* tViewButton() const { return mtViewButton; }
    QCheckBox* CreateThmbCheckBox() const { return mCreateThmbCheckBox; }
    QLabel* PercentLabel() const { return mPercentLabel; }
    QLineEdit* AltField() const { return mAltField; }
    QLabel* NameLabel() const { return mNameLabel; }
    QLabel* tNameLabel() const { return mtNameLabel; }
    QLineEdit* tNameField() const { return mtNameField; }
    QToolButton* SelectButton() const { return mSelectButton; }
    QToolButton* FinderViewButton() const { return mFinderViewButton; }
    QCheckBox* ConvertThmbCheckBox() const { return mConvertThmbCheckBox; }
    ImageDropRect* DropRoundRectangle() const { return mDropRoundRectangle; }
    ImageCanvas* Preview() const { return mPreview; }
    QLabel* DropLabel() const { return mDropLabel; }
    QProgressBar* UploadProgressBar() const { return mUploadProgressBar; }
    QTimer* LivePreviewTimer() const { return mLivePreviewTimer; }
    QToolButton* CaptureButton() const { return mCaptureButton; }
    QToolButton* ViewButton() const { return mViewButton; }
    QCheckBox* OGCB() const { return mOGCB; }
    QComboBox* OGMenu() const { return mOGMenu; }
    QCheckBox* AsHTMLCheckBox() const { return mAsHTMLCheckBox; }
    QComboBox* InsertMenu() const { return mInsertMenu; }
    QCheckBox* OnlyOGCB() const { return mOnlyOGCB; }

    // ---- Operations ----
    // Loads an image file: false (after a beep or a message) when it is no
    // image or cannot be read, and then nothing changes.
    bool SetCanvas(const QString& file);
    void ToggleThmbnail();
    // "Create Thumbnail" can act only below 100 %: at full size it is off and
    // its tip says why (its tick is kept for when the size goes down).
    void ShowThumbnailAvailability();
    // Leaves the og:image box out and makes the sheet 20 points smaller.
    void HideOGImage();
    // Whether the preview shows the loaded image's picture (its decoding is
    // done), and whether uploads are running.
    bool PreviewReady() const { return mPreviewReady; }
    bool Uploading() const { return mUploading; }
    // The preparations still running or waiting.
    bool Preparing() const { return mPreparing || !mQueue.isEmpty(); }

    // ---- Handlers ----
    bool NameField_KeyDown(const QString& key);
    bool PathField_KeyDown(const QString& key);
    void WidthField_LostFocus();
    bool WidthField_KeyDown(const QString& key);
    void HeightField_LostFocus();
    bool HeightField_KeyDown(const QString& key);
    void SizeSlider_ValueChanged();
    void OKButton_Action();
    void CancelButton_Action();
    void tViewButton_Action();
    void CreateThmbCheckBox_Action();
    void SelectButton_Action();
    void FinderViewButton_Action();
    void ConvertThmbCheckBox_Action();
    void Preview_DropObject(const QString& file);
    void Preview_DragEnter();
    void Preview_DragExit();
    void LivePreviewTimer_Action();
    void CaptureButton_Action();
    void ViewButton_Action();
    void OGCB_Action();
    void OGMenu_Change();
    void AsHTMLCheckBox_Action();
    void OnlyOGCB_Action();
    void Event_Resizing();
    void Event_Resized();

    // The size rule's correction runs once a drag has paused this long.
    static constexpr int kResizeSettleMs = 150;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QWidget* Control;
        QRect Place;
        bool Left, Top, Right, Bottom;
    };
    void CreateControls();
    void Place(QWidget* control, const QRect& place, const char* follows);
    void ApplyLayout();
    void Event_Close();
    void DrawPreview();
    void DecodeKept(const QString& file);
    ImageSheetRules::SizeState CurrentSizeState() const;
    void ApplySizeState(const ImageSheetRules::SizeState& state, bool sliderMoved);
    void SetSliderValue(int value);
    ImageSheetRules::Modes CurrentModes() const;
    void PreviewRefresh();
    std::optional<ImageSheetPrepare::Request> PrepareRequest(QString* problem);
    QString EnsureWorkingDir();
    // One preparation at a time; a replaceable request gives way to a newer one.
    // With `decode` the picture of the prepared file comes along, read on the
    // worker too.
    using PreparedDone = std::function<void(const ImageSheetPrepare::Result&, const QImage&)>;
    void Queue(const ImageSheetPrepare::Request& request, bool replaceable, bool decode,
               PreparedDone done);
    void StartNextPreparation();
    void SetBusy(bool busy);
    void ShowError(const QString& message);
    void ShowPreviewWindow(QPointer<ImagePreview>& window, const QString& kind,
                           const QImage& picture, const QString& title, const QPoint& contentAt);
    void SettleSize();
    void Insert(QPlainTextEdit* area, const QString& markup);
    bool ReportUploadFailure(const std::optional<QJsonObject>& reply, const QString& fileName);
    // The steps of OK after the first, each when the one before has ended.
    struct Sending;
    void SendPrepared(const std::shared_ptr<Sending>& sending,
                      const ImageSheetPrepare::Result& prepared);
    void OriginalSent(const std::shared_ptr<Sending>& sending,
                      const std::optional<QJsonObject>& reply);
    void ThumbnailSent(const std::shared_ptr<Sending>& sending,
                       const std::optional<QJsonObject>& reply);
    void EndSending(bool closeSheet);
    // Sends the call of `sending` and goes on with `next` at its reply.
    using SentStep = void (ImageSheet::*)(const std::shared_ptr<Sending>&,
                                          const std::optional<QJsonObject>&);
    void Send(const std::shared_ptr<Sending>& sending, SentStep next);

    QLineEdit* mNameField = nullptr;
    QLabel* mFileNameLabel = nullptr;
    QLineEdit* mPathField = nullptr;
    QLabel* mPathLabel = nullptr;
    QLineEdit* mWidthField = nullptr;
    QLabel* mWidthLabel = nullptr;
    QLineEdit* mHeightField = nullptr;
    QLabel* mHeightLabel = nullptr;
    QSlider* mSizeSlider = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QToolButton* mtViewButton = nullptr;
    QCheckBox* mCreateThmbCheckBox = nullptr;
    QLabel* mPercentLabel = nullptr;
    QLineEdit* mAltField = nullptr;
    QLabel* mNameLabel = nullptr;
    QLabel* mtNameLabel = nullptr;
    QLineEdit* mtNameField = nullptr;
    QToolButton* mSelectButton = nullptr;
    QToolButton* mFinderViewButton = nullptr;
    QCheckBox* mConvertThmbCheckBox = nullptr;
    ImageDropRect* mDropRoundRectangle = nullptr;
    ImageCanvas* mPreview = nullptr;
    QLabel* mDropLabel = nullptr;
    QProgressBar* mUploadProgressBar = nullptr;
    QTimer* mLivePreviewTimer = nullptr;
    QToolButton* mCaptureButton = nullptr;
    QToolButton* mViewButton = nullptr;
    QCheckBox* mOGCB = nullptr;
    QComboBox* mOGMenu = nullptr;
    QCheckBox* mAsHTMLCheckBox = nullptr;
    QComboBox* mInsertMenu = nullptr;
    QCheckBox* mOnlyOGCB = nullptr;

    QPointer<QWidget> mEditorWindow;
    QString mUploadItem;
    QString mConvertedItem;
    QString mWorkingDir;
    QList<Placed> mPlaced;
    QSize mBaseSize{554, 318};
    QSize mSettledSize;
    QTimer* mSettleTimer = nullptr;
    QVariantAnimation* mResizeAnimation = nullptr;
    bool mAnimating = false;
    bool mInSliderChange = false;

    // The kept picture of the loaded file, decoded on a worker.
    QString mKeptFile;
    QImage mKept;
    int mDecodeGeneration = 0;
    bool mPreviewReady = false;
    bool mThumbnailNameTyped = false; // the thumbnail's name is the user's own

    struct Job {
        ImageSheetPrepare::Request Request;
        bool Replaceable = false;
        bool Decode = false;
        PreparedDone Done;
    };
    QList<Job> mQueue;
    bool mPreparing = false;
    int mPreviewGeneration = 0;

    // The original already on the server after a thumbnail's upload failed:
    // kept while the file and everything sent with it stay the same.
    struct SentOriginal {
        QString Key;
        QJsonObject Reply;
    };
    std::optional<SentOriginal> mSentOriginal;
    bool mUploading = false;
    QList<QPair<QPointer<QWidget>, bool>> mEnabledBefore;
};
