/*
 * Shows one picture file at a time in a single tool window shared by the program. A panel holds a
 * list of paths and hands the first one to the window, which reads it into mImage; Paint then
 * draws a scaled copy of mImage into the label. Reloading and closing go through Existing, so
 * neither of them creates a window.
 */
#include "assets/AssetPreviewPanel.h"

#include "app/App.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The pointer turns null when the window is destroyed, so Instance then builds a new one.
QPointer<AssetPreviewWindow> gPreview;
}

AssetPreviewWindow* AssetPreviewWindow::Existing() {
    return gPreview.data();
}

AssetPreviewWindow* AssetPreviewWindow::Instance() {
    if (!gPreview)
        gPreview = new AssetPreviewWindow();
    return gPreview.data();
}

AssetPreviewWindow::AssetPreviewWindow() : QWidget(nullptr, Qt::Tool) {
    App()->SetWindowRole(this, WindowRole::Other);
    mPicture = new QLabel(this);
    mPicture->setTextFormat(Qt::PlainText); // its message names the server's file
    mPicture->setAlignment(Qt::AlignCenter);
    // An explicit minimum lets the window shrink below the pixmap it shows; otherwise the label
    // would ask for at least the pixmap's size.
    mPicture->setMinimumSize(64, 64);
    mPicture->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mPicture);
    // File > Close (Ctrl+W) closes it too, as it closes the entry list's Quick Look.
    App()->BuildMenuBar(this);
    App()->AddMenuHandler(this, QStringLiteral("FileClose"), [this] {
        hide();
        return true;
    });
    resize(520, 420);
}

void AssetPreviewWindow::ShowFile(const QString& file) {
    mFile = file;
    // Forgets the previous file's state, so that an equal time and size cannot make the new file
    // look unchanged.
    mShown = AssetEditing::FileState();
    setWindowTitle(QFileInfo(file).fileName());
    ReloadIfChanged();
    show();
    raise();
}

void AssetPreviewWindow::ReloadIfChanged() {
    if (mFile.isEmpty())
        return;
    const AssetEditing::FileState now = AssetEditing::StateOf(mFile);
    // A state equal to the default one is not skipped. ShowFile has just reset mShown to that
    // value, and skipping would leave the previous picture on screen.
    if (now == mShown && !(now == AssetEditing::FileState()))
        return;
    mShown = now;
    QImageReader reader(mFile);
    reader.setAutoTransform(true);
    mImage = now.Exists() ? reader.read() : QImage();
    Paint();
}

void AssetPreviewWindow::Paint() {
    if (mImage.isNull()) {
        mPicture->setPixmap(QPixmap());
        mPicture->setText(AppTexts::kErrorCannotShow().replace(QLatin1String("[_1]"),
                                                               QFileInfo(mFile).fileName()));
        return;
    }
    // Sizes are compared in device pixels, and smaller pictures are not enlarged. With a 500 x 400
    // label at ratio 2 the limit is 1000 x 800: a 2000 x 1000 image becomes 1000 x 500 and is
    // drawn as 500 x 250.
    QPixmap picture =
        QPixmap::fromImage(mImage.width() > mPicture->width() * devicePixelRatioF() ||
                                   mImage.height() > mPicture->height() * devicePixelRatioF()
                               ? mImage.scaled(mPicture->size() * devicePixelRatioF(),
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : mImage);
    picture.setDevicePixelRatio(devicePixelRatioF());
    mPicture->setPixmap(picture);
}

void AssetPreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssetPreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Scales again from the full mImage, so repeated resizing does not blur the picture.
    if (!mImage.isNull())
        Paint();
}

void AssetPreviewPanel::LoadList(const QString& folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        files << entry.absoluteFilePath();
}

void AssetPreviewPanel::Show() {
    if (files.isEmpty())
        return;
    AssetPreviewWindow::Instance()->ShowFile(files.first());
}

void AssetPreviewPanel::reloadData() {
    if (AssetPreviewWindow* window = AssetPreviewWindow::Existing(); window && window->isVisible())
        window->ReloadIfChanged();
}

void AssetPreviewPanel::Close() {
    if (AssetPreviewWindow* window = AssetPreviewWindow::Existing())
        window->hide();
}
