#pragma once

#include "app/EntryPoints.h"

#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <optional>

// The end of one capture in a test: hands out its `done`, keeps what it gave,
// and waits for it with the event loop running.
struct CaptureEnding {
    std::optional<QString> File;
    CaptureDone Done() {
        return [this](const QString& file) { File = file; };
    }
    bool Wait(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!File && clock.elapsed() < ms)
            QTest::qWait(5);
        return File.has_value();
    }
};
