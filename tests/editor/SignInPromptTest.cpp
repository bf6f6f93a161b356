// The server preview's question of the sign-in password, as the desktop
// shows it.

#include "editor/PreviewWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the dialog once it shows: records its width, then types the
// password and accepts, or (with no password) cancels.
struct Answer {
    QString Password;
    int Width = 0;
    void Arm() {
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no password dialog showed";
            Width = dialog->width();
            EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
            if (Password.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(Password);
            dialog->accept();
        });
    }
};

} // namespace

TEST(SignInPrompt, TheLongExplanationWrapsAndThePasswordComesBack) {
    Answer answer;
    answer.Password = QStringLiteral("pa ss");
    answer.Arm();
    EXPECT_EQ(PreviewSeams::AskSignInPassword(nullptr, QStringLiteral("melody")),
              std::optional<QString>(QStringLiteral("pa ss")));
    // A reading width, not the whole sentence on one line (over 1,300 pixels).
    EXPECT_GT(answer.Width, 200);
    EXPECT_LT(answer.Width, 720);

    answer.Password.clear();
    answer.Arm();
    EXPECT_EQ(PreviewSeams::AskSignInPassword(nullptr, QStringLiteral("melody")), std::nullopt);
}
