#pragma once

#include "app/App.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

// Shows the application's message boxes as the real dialogs while it lives
// (the test seam that answers them is set aside), for tests of what happens
// around a box that is up: its window closing under it, a command given
// meanwhile. The seam is back when it goes.
class RealBoxes {
public:
    RealBoxes() : mSeam(std::exchange(App()->TestHooks.PromptSeam, nullptr)) {
        QObject::connect(&mWatch, &QTimer::timeout, [this] { Look(); });
    }
    ~RealBoxes() { App()->TestHooks.PromptSeam = std::move(mSeam); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    // Runs `step` once, with the box, as soon as a message box is up; the
    // step answers it, or does what the test does while it is up.
    void WhenUp(std::function<void(QMessageBox*)> step) {
        mStep = std::move(step);
        mWatch.start(10);
    }

    // The texts of the boxes that came up, in order.
    QStringList Seen;

    // A message box on the screen, or null.
    static QMessageBox* Up() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                return box;
        return nullptr;
    }

private:
    void Look() {
        QMessageBox* box = Up();
        if (!box)
            return;
        mWatch.stop();
        Seen.append(box->text());
        if (auto step = std::exchange(mStep, nullptr))
            step(box);
    }

    std::function<QString(const MsgBoxRequest&)> mSeam;
    std::function<void(QMessageBox*)> mStep;
    QTimer mWatch;
};
