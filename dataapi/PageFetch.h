#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

// One GET of a web page that a user named, for what the page says about
// itself (its title). Made for outside addresses, so it is careful:
// - only http and https addresses are fetched, and only those are followed
//   when the server redirects (at most MaxRedirects times); any other address
//   sends nothing at all;
// - a redirect is followed only where RedirectAllowed says: never from https
//   to http, and never nearer in than the address it came from (a page on the
//   internet cannot send the fetch to this machine or the local network and
//   so read what they serve);
// - no cookie, authorization or user name goes out (a user name and password
//   written in the address are dropped), no cookie is kept, nothing is cached,
//   and TLS certificates are verified;
// - at most MaxBody bytes of the body are read, and reading stops as soon as
//   Enough says the body holds what is wanted;
// - the whole fetch, redirects included, has Deadline milliseconds however
//   slowly the data trickles in. The caller waits in a local event loop that
//   repaints the windows but takes no user input.
struct PageFetchRequest {
    QUrl Url;
    int DeadlineMs = 20000;
    qint64 MaxBody = 1024 * 1024;
    int MaxRedirects = 5;
    std::function<bool(const QByteArray& body)> Enough; // optional
};

struct PageFetchResult {
    int Status = 0;                               // of the last reply; 0 when none came
    QList<QPair<QByteArray, QByteArray>> Headers; // of the last reply, as sent
    QByteArray Body;                              // what was read of it
    QUrl FinalUrl;                                // the address the last reply came from
    // Why the fetch failed, in short English ("Not an http or https address",
    // "Too many redirects", "Timed out", "Connection refused", ...); empty
    // when a reply came in full, or as far as Enough wanted it.
    QString Failure;
};

PageFetchResult FetchPage(const PageFetchRequest& request);

// How near an address's host is: 0 the internet, 1 the local network
// (private, shared and link-local ranges, IPv6 unique-local), 2 this machine
// (loopback, "0.0.0.0"). A name counts by the nearest address it resolves to
// (the lookup blocks); a name that does not resolve counts as the internet.
int HostScope(const QString& host);

// Whether a redirect from one address to the next is followed: not from
// https to http, and not to a host of a nearer scope than the one before.
bool RedirectAllowed(const QUrl& from, const QUrl& to);
