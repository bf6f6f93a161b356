/*
 * Checks that the About window exists at most once, is shown when first requested, is destroyed by
 * closing and carries fixed texts at fixed places. Both tests begin and end with CloseAbout(), so
 * neither meets a window left by the other. Existing() only looks the window up, while Instance()
 * builds it when there is none.
 */
#include "app/AboutWindow.h"

#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Does nothing when no window exists. The QPointer turns null only once the object is destroyed,
// which can come after close() has returned, so the wait keeps events running until then.
void CloseAbout() {
    if (AboutWindow* window = AboutWindow::Existing()) {
        QPointer<AboutWindow> watch(window);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }))
            << "the About window never went";
    }
}
} // namespace

TEST(AboutWindow, SingleInstanceUntilClosed) {
    CloseAbout();
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
    AboutWindow* first = AboutWindow::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(AboutWindow::Instance(), first);
    EXPECT_EQ(AboutWindow::Existing(), first);

    // A hidden About window is returned as it is.
    first->hide();
    EXPECT_EQ(AboutWindow::Instance(), first);
    EXPECT_FALSE(first->isVisible());

    // Closing releases it; the next request builds a new one.
    CloseAbout();
    EXPECT_EQ(AboutWindow::Existing(), nullptr);
    AboutWindow* second = AboutWindow::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    CloseAbout();
}

TEST(AboutWindow, ShowsNameVersionNoticeAndAddress) {
    CloseAbout();
    AboutWindow* window = AboutWindow::Instance();
    EXPECT_EQ(window->size(), QSize(306, 194));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    ASSERT_NE(window->AboutName(), nullptr);
    EXPECT_EQ(window->AboutName()->text(), QStringLiteral("VORN"));
    EXPECT_TRUE(window->AboutName()->font().bold());
    EXPECT_EQ(window->AboutVersion()->text(), QStringLiteral("Version"));
    EXPECT_EQ(window->AboutVersionNumber()->text(), QStringLiteral("1.0.0 (115)"));
    EXPECT_EQ(window->AboutVersion()->geometry(), QRect(28, 118, 121, 20));
    EXPECT_EQ(window->AboutVersionNumber()->geometry(), QRect(159, 118, 122, 20));
    EXPECT_EQ(window->AboutCopy()->text(), AboutWindow::RightsNotice());
    EXPECT_TRUE(AboutWindow::RightsNotice().contains(QStringLiteral("GPLv2+")));
    // The project has no web page: no link, and no placeholder address.
    ASSERT_NE(window->AboutURL(), nullptr);
    EXPECT_EQ(window->AboutURL()->text(), QString());
    // A child of a hidden window also counts as not visible, so this check says something about
    // the label only while the window itself is shown.
    EXPECT_FALSE(window->AboutURL()->isVisible());
    // The whole notice shows, whatever the desktop's font.
    QLabel* notice = window->AboutCopy();
    EXPECT_GE(notice->width(), notice->fontMetrics().horizontalAdvance(notice->text()));
    ASSERT_NE(window->AboutCanvas(), nullptr);
    // Centred across the 306 pixels of the window: 117 + 72 leaves 117 on the right.
    EXPECT_EQ(window->AboutCanvas()->geometry(), QRect(117, 14, 72, 72));
    CloseAbout();
}
