/*
 * Works the application's own widgets from a test much as a user would and asks the server over
 * HTTP what came of it. A BoxWatch looks for message boxes from a timer, so it can answer one
 * while the call that opened it is still inside the box's own event loop. DriveWindow does the
 * same for one expected window. WaitFor and the nested loop in Send keep events running, which
 * those timers depend on. ServerLook signs in at the first request that needs a token and keeps
 * the token for later ones.
 */
#include "tests/road/RoadKit.h"

#include "tests/support/DesktopSession.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <iostream>

namespace RoadKit {

namespace {

// How long a box without an answer stays up before it is closed.
constexpr qint64 kUnansweredMs = 8000;

// Takes out every mnemonic mark, so a button "&Cancel" answers to "Cancel". A doubled mark goes
// too: "Save && Close" becomes "Save  Close", with two spaces.
QString Plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// ------------------------------------------------------------ message boxes

BoxWatch::BoxWatch() : mTimer(new QTimer) {
    mTimer->setInterval(50);
    QObject::connect(mTimer, &QTimer::timeout, [this] { Look(); });
    mTimer->start();
}

// The timer has no parent and its slot uses this object, so it must go when the object does.
BoxWatch::~BoxWatch() {
    delete mTimer;
}

void BoxWatch::Answer(const QString& caption) {
    mAnswers.append([caption](const SeenBox&) { return caption; });
}

// Answers are used in the order they were added, one for each box pressed. Look() may call
// `choose` several times for one box, every 50 ms until a button matches, so it should not count
// its calls.
void BoxWatch::AnswerBy(std::function<QString(const SeenBox&)> choose) {
    mAnswers.append(std::move(choose));
}

void BoxWatch::Reset() {
    mAnswers.clear();
    mSeen.clear();
}

// Gives the oldest box not yet taken. A box is listed just before its button is pressed, so what
// the press sets off may still be under way.
std::optional<SeenBox> BoxWatch::Next(int timeoutMs) {
    if (!WaitFor([this] { return !mSeen.isEmpty(); }, timeoutMs))
        return std::nullopt;
    return mSeen.takeFirst();
}

QList<SeenBox> BoxWatch::TakeAll() {
    QList<SeenBox> all;
    all.swap(mSeen);
    return all;
}

void BoxWatch::Look() {
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<QMessageBox*>(widget);
        // A box stays visible for a moment after its press. Without the mark, the next look could
        // press it again and spend the answer meant for the next box.
        if (candidate && candidate->isVisible() && !candidate->property("roadTaken").toBool())
            box = candidate;
    }
    if (!box)
        return;
    if (!box->windowHandle() || !box->windowHandle()->isExposed())
        return; // pressed once it is on the screen, as a user would
    SeenBox seen{box->text(), box->informativeText(), QString()};
    if (mAnswers.isEmpty()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The first look at a box only starts its clock, so an answer added within the next 8000
        // ms still gets used.
        if (mWaiting != box) {
            mWaiting = box;
            mWaitingSince = now;
            return;
        }
        if (now - mWaitingSince < kUnansweredMs)
            return;
        std::cout << "road: a message box came with no answer: \"" << seen.Text.toStdString()
                  << "\"; closing it" << std::endl;
        SaveScreen(QStringLiteral("unanswered-box"));
        box->setProperty("roadTaken", true);
        mWaiting = nullptr;
        // Listed with an empty Pressed, by which a test can tell a box closed unanswered from an
        // answered one.
        mSeen.append(seen);
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    const QString want = mAnswers.first()(seen);
    for (QAbstractButton* button : box->buttons()) {
        if (Plain(button->text()).compare(want, Qt::CaseInsensitive) != 0)
            continue;
        // The answer is spent only now that a button fits.
        mAnswers.removeFirst();
        mWaiting = nullptr;
        seen.Pressed = want;
        box->setProperty("roadTaken", true);
        mSeen.append(seen);
        std::cout << "road:   box \"" << seen.Text.toStdString() << "\" -> " << want.toStdString()
                  << std::endl;
        // The press comes last because it may close and destroy the box.
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    // No button of that caption: left up, and closed as unanswered.
    if (mWaiting != box) {
        mWaiting = box;
        mWaitingSince = QDateTime::currentMSecsSinceEpoch();
    } else if (QDateTime::currentMSecsSinceEpoch() - mWaitingSince >= kUnansweredMs) {
        std::cout << "road: the box \"" << seen.Text.toStdString() << "\" has no button \""
                  << want.toStdString() << "\"; closing it" << std::endl;
        // The answer that fitted no button stays first in the queue and is tried on the next box.
        box->setProperty("roadTaken", true);
        mWaiting = nullptr;
        mSeen.append(seen);
        QTest::keyClick(box, Qt::Key_Escape);
    }
}

// ------------------------------------------------------------------- screen

QString SaveScreen(const QString& name) {
    QString base = name;
    // Makes a plain file name: "left open/1" is saved as road-left-open-1.png in the working
    // directory. The same name again overwrites the earlier picture.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("-"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("road-%1.png").arg(base));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(path))
        return QString();
    return path;
}

bool WaitShown(QWidget* widget, int timeoutMs) {
    if (!widget)
        return false;
    return WaitFor(
        [widget] {
            // Looked up at each check, because a widget may get its native window only when it is
            // first shown.
            QWindow* window = widget->window()->windowHandle();
            return widget->isVisible() && window && window->isExposed();
        },
        timeoutMs);
}

QList<QWidget*> ShownTopLevels() {
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.append(widget);
    return shown;
}

namespace {
// A null point, which is also (0, 0), means the middle: (49, 9) on a widget of 100 by 20.
QPoint Middle(QWidget* widget, const QPoint& at) {
    return at.isNull() ? widget->rect().center() : at;
}
} // namespace

void Click(QWidget* widget, const QPoint& at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, Middle(widget, at));
}

void DoubleClick(QWidget* widget, const QPoint& at) {
    const QPoint where = Middle(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, where);
}

// ASCII goes as key presses, other characters as input method commits. "aéüb" gives the key a, one
// commit "éü", then the key b. A character of two UTF-16 units stays whole, since both units are
// above 0x80.
void Keys(QWidget* widget, const QString& text) {
    QString composed;
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(widget, &event);
        composed.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            composed.append(c);
            continue;
        }
        // Sent before the key, or the composed text would land behind it.
        commit();
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::keyClick(widget, c.toLatin1());
    }
    commit();
}

namespace {
// Focus moves (and the focus events some fields act on) happen only in the
// active window, which the window manager activates a moment after it is asked to.
void Activate(QWidget* window) {
    window = window->window();
    window->activateWindow();
    WaitFor([window] { return window->isActiveWindow(); }, 10000);
}
} // namespace

void Type(QWidget* widget, const QString& text) {
    Activate(widget);
    // With the mouse as reason, a line edit keeps its cursor and selection; focus by Tab would
    // select its text and the typing would replace it.
    widget->setFocus(Qt::MouseFocusReason);
    Keys(widget, text);
}

void Retype(QWidget* widget, const QString& text) {
    Activate(widget);
    widget->setFocus(Qt::MouseFocusReason);
    // Selects and deletes the old text first, so an empty `text` just clears the field.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    Keys(widget, text);
}

void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Shortcuts act in the active window.
    window = window->window();
    Activate(window);
    // Without a focused widget the key goes to the window itself.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, modifiers);
}

bool XKeys(QWidget* widget, const QString& keys) {
    QWidget* window = widget->window();
    window->activateWindow();
    return DesktopSession::SendKeys(QString::number(window->winId()), keys);
}

bool XClick(QWidget* widget, const QPoint& at, int button) {
    widget->window()->activateWindow();
    // `at` is taken as it stands: (0, 0) is the corner here, not the middle as in Click.
    const QPoint global = widget->mapToGlobal(at);
    QProcess process;
    // No --sync: it waits for a move, and the pointer may be there already.
    // The X server takes the move and the click in order all the same.
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(global.x()),
                   QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
    // Blocks without running the application's events. True means xdotool has sent the click; the
    // widget handles it once the event loop runs again.
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// `open` may block in a modal loop until the window closes, so finding and driving happen in the
// poll timer, which that loop keeps running. False when no window came in time.
bool DriveWindow(const std::function<void()>& open, const std::function<QWidget*()>& find,
                 const std::function<void(QWidget*)>& drive, int timeoutMs) {
    bool found = false;
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > timeoutMs) {
            // Nothing came; whatever modal window holds the opener is closed.
            poll.stop();
            done = true;
            // Rejecting the dialog lets a blocked `open` return; `found` stays false.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                SaveScreen(QStringLiteral("unexpected-window"));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
            return;
        }
        QWidget* window = find();
        if (!window || !window->isVisible() || !window->window()->windowHandle() ||
            !window->window()->windowHandle()->isExposed())
            return;
        // Stopped before the drive, so the window is driven only once.
        poll.stop();
        found = true;
        // Becomes null if the drive destroys the window.
        QPointer<QWidget> held(window);
        drive(window);
        // A window left open fails the test, but is closed all the same so that `open` can return.
        if (held && held->isVisible()) {
            ADD_FAILURE() << "the window " << held->metaObject()->className()
                          << " was still open after its step; closing it";
            SaveScreen(QStringLiteral("left-open"));
            if (auto* dialog = qobject_cast<QDialog*>(held.data()))
                dialog->reject();
            else
                held->close();
        }
        done = true;
    });
    poll.start();
    open();
    return WaitFor([&] { return done; }, timeoutMs) && found;
}

// ------------------------------------------------------------------- server

ServerLook::ServerLook(const QString& origin, const QString& user, const QString& apiPassword)
    : mOrigin(origin), mUser(user), mPassword(apiPassword) {}

namespace {

struct Reply {
    // Stays 0 when no HTTP answer came.
    int Status = 0;
    QByteArray Body;
};

Reply Send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body = {}) {
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    request.setTransferTimeout(60000);
    QNetworkReply* reply = network->sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already finished would not signal again, and the loop would never quit. The transfer
    // timeout also ends in that signal.
    if (!reply->isFinished())
        loop.exec();
    Reply out;
    out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.Body = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace

QString ServerLook::Token() {
    // A failed sign-in leaves the token empty, so the next call tries again.
    if (!mToken.isEmpty())
        return mToken;
    QNetworkRequest request(
        QUrl(mOrigin + QStringLiteral("/cgi-bin/mt/mt-data-api.cgi/v4/authentication")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), mUser);
    form.addQueryItem(QStringLiteral("password"), mPassword);
    form.addQueryItem(QStringLiteral("clientId"), QStringLiteral("road"));
    const Reply reply = Send(request, "POST", form.toString(QUrl::FullyEncoded).toUtf8());
    mToken = QJsonDocument::fromJson(reply.Body)
                 .object()
                 .value(QStringLiteral("accessToken"))
                 .toString();
    return mToken;
}

// `path` begins with a slash, as in "/sites/1/entries". A body that is no JSON object gives an
// empty object; the status is not passed on.
QJsonObject ServerLook::Get(const QString& path, const QUrlQuery& query) {
    QUrl url(mOrigin + QStringLiteral("/cgi-bin/mt/mt-data-api.cgi/v4") + path);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("X-MT-Authorization", "MTAuth accessToken=" + Token().toUtf8());
    const Reply reply = Send(request, "GET");
    return QJsonDocument::fromJson(reply.Body).object();
}

// Fetched without the token, as a visitor would. `status` is set for a failed request too, but
// only a 200 returns its body, so an error page is not taken for the page.
QByteArray ServerLook::Page(const QString& url, int* status) {
    const Reply reply = Send(QNetworkRequest(QUrl(url)), "GET");
    if (status)
        *status = reply.Status;
    return reply.Status == 200 ? reply.Body : QByteArray();
}

int ServerLook::Status(const QString& url) {
    return Send(QNetworkRequest(QUrl(url)), "GET").Status;
}

} // namespace RoadKit
