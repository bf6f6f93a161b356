#pragma once

#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

// A window test on a real X server with a window manager (under xvfb-run with
// openbox): skipped without one; message boxes are answered with OK.
class OnScreenTest : public AppTestSupport::WindowTest {
protected:
    void SetUp() override {
        QString why;
        if (!DesktopSession::Available(&why))
            GTEST_SKIP() << why.toStdString();
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
    }
};
