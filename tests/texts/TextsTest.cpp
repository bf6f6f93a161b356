#include "texts/AppTexts.h"

#include <gtest/gtest.h>

TEST(Texts, EnglishDefaultWithoutTranslation) {
    EXPECT_EQ(AppTexts::kErrorMessage(), QStringLiteral("An Error Occurred."));
    EXPECT_EQ(AppTexts::AppVersion(), QStringLiteral("1.0.0 (115)"));
}
