#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A named pipe that nobody writes to: whatever opens it for reading the
// usual way waits in open() for ever. Let go (and at its end) it gives a
// writer that comes and goes, so that a reader stuck there returns (it reads
// an empty file) and the test fails instead of hanging.
class Pipe {
public:
    explicit Pipe(const QString& path) : mPath(QFile::encodeName(path)) {
        EXPECT_EQ(::mkfifo(mPath.constData(), 0600), 0) << "mkfifo " << mPath.constData();
    }
    ~Pipe() { LetGo(); }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // A writer comes and goes, where a reader waits.
    void LetGo() const {
        const int fd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray mPath;
};

// work() on a thread of its own; its result when it returns within
// `seconds`, else a failure, the pipes let go until it returns, and none.
template <typename Work>
auto WithinSeconds(int seconds, std::initializer_list<const Pipe*> pipes, Work work)
    -> std::optional<decltype(work())> {
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
        return running.get();
    ADD_FAILURE() << "still waiting after " << seconds << " s: a pipe was opened for reading";
    while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        for (const Pipe* pipe : pipes)
            pipe->LetGo();
    running.get();
    return std::nullopt;
}
