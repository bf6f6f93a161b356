// The HTTP transport's reading of what a server sends back: the status line,
// the headers (Location among them), the body's length, chunks and the size
// cap. A server on loopback, on a thread of its own, answers every request
// with the input's bytes after its first two and closes its side; those two
// pick the cap on the body (1 to 4096 bytes), whether the body is kept and
// whether the request is a GET (which Qt may send again on a new connection
// when the first closes without an answer) or a POST (sent once).
// Whatever arrives, the exchange ends, keeps no more of the body than the
// cap, keeps none of a body that was too large or was to be dropped, and
// gives a status of three digits or none.
#include "dataapi/HttpExchange.h"

#include <QByteArray>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "httptransport: %s\n", what);
    std::abort();
}

// The answer of every connection, set before each exchange.
std::mutex gLock;
QByteArray gAnswer;
quint16 gPort = 0;

// Reads the request's head and its body (a POST's is "x"), so that closing
// the connection afterwards resets nothing the client reads.
void ReadHead(int connection) {
    QByteArray head;
    char buffer[2048];
    const auto read = [&head] {
        const qsizetype end = head.indexOf("\r\n\r\n");
        return end >= 0 && (!head.startsWith("POST") || head.size() > end + 4);
    };
    while (!read() && head.size() < 65536) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, got);
    }
}

void Answer(int connection) {
    const timeval wait{2, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ReadHead(connection);
    QByteArray answer;
    {
        const std::lock_guard<std::mutex> locked(gLock);
        answer = gAnswer;
    }
    for (qsizetype at = 0; at < answer.size();) {
        const ssize_t sent =
            ::send(connection, answer.constData() + at, size_t(answer.size() - at), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        at += sent;
    }
    ::shutdown(connection, SHUT_WR);
    char rest[1024];
    while (::recv(connection, rest, sizeof rest, 0) > 0) {
    }
    ::close(connection);
}

void Serve(int listener) {
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        Answer(connection); // one at a time: an exchange opens the next once this one closed
    }
}

bool Listen() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    gPort = ntohs(address.sin_port);
    std::thread(Serve, listener).detach();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    if (!Listen())
        Fail("no loopback server");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    HttpExchangeRequest request;
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/mt/mt-data-api.cgi").arg(gPort));
    request.MaxBody = 1 + ((data[0] << 8 | data[1]) & 0xFFF);
    request.DiscardBody = (data[0] & 0x80) != 0;
    if ((data[0] & 0x40) != 0) {
        request.Method = "POST";
        request.Body = "x";
    }
    request.TimeoutSeconds = 2;
    request.DeadlineMs = 4000;
    {
        const std::lock_guard<std::mutex> locked(gLock);
        gAnswer = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    }
    const HttpExchangeResult result = HttpExchange(request);
    if (result.Body.size() > request.MaxBody)
        Fail("more of the body than the cap");
    if (result.NetworkFailure == QLatin1String("Reply too large") && !result.Body.isEmpty())
        Fail("a body too large kept in part");
    if (request.DiscardBody && !result.Body.isEmpty())
        Fail("a body to be dropped kept");
    if (result.Status != 0 && (result.Status < 100 || result.Status > 999))
        Fail("a status of other than three digits");
    return 0;
}
