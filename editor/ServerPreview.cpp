/*
 * Obtains the address of a server-made entry preview by posting a form to the administration
 * script. Request drives the exchange: it checks the script's address, asks for a password if none
 * is known, and for each attempt lets Form build the pairs, Encode turn them into a body and the
 * Post step send it. A reply is checked for a network failure, then for a refused sign-in, and
 * only then searched by PreviewAddress. The helpers keep no state, so a retry rebuilds the whole
 * form with the new password.
 */
#include "editor/ServerPreview.h"

#include "dataapi/HttpExchange.h"
#include "editor/Deploy.h"
#include "editor/MarkdownText.h"
#include "texts/AppTexts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ServerPreview {

namespace {

// Seventeen significant digits keep whole-number ids free of an exponent: 1234567 stays "1234567",
// where the default of six digits would give "1.23457e+06". Null, arrays and objects become an
// empty string.
QString AsText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// The items of a stored list; an empty object is how an emptied list is
// stored, and anything else that is no array counts as empty too.
QStringList Items(const QJsonValue& value) {
    QStringList items;
    for (const QJsonValue& item : value.toArray())
        items << AsText(item);
    return items;
}

// Blanks are left out of the percent-encoding and turned into "+" afterwards. A real plus is
// already "%2B" by then, so the two cannot be confused: "a b+c" becomes "a+b%2Bc".
QByteArray EncodeOne(const QString& text) {
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QString Replace1(QString text, const QString& value) {
    return text.replace(QStringLiteral("[_1]"), value);
}

} // namespace

Pairs Form(const Entry& entry, const Account& account) {
    Pairs pairs;
    // value() below gives an empty string for a missing part, so the title and text pairs are sent
    // even when the list is short.
    const QStringList titleBody = MarkdownText::GetTitleBody(entry.BodyText, true);
    pairs.append({QStringLiteral("title"), titleBody.value(0)});
    pairs.append({QStringLiteral("text"), titleBody.value(1)});
    pairs.append({QStringLiteral("text_more"), entry.MoreText});
    pairs.append({QStringLiteral("username"), account.Username});
    pairs.append({QStringLiteral("password"), account.Password});
    pairs.append({QStringLiteral("blog_id"), QString::number(entry.BlogID)});
    pairs.append({QStringLiteral("__mode"), QStringLiteral("preview_entry")});
    pairs.append({QStringLiteral("_type"), QStringLiteral("entry")});
    pairs.append({QStringLiteral("convert_breaks"), QStringLiteral("markdown")});
    if (entry.Object.isObject()) {
        const QJsonObject object = entry.Object.toObject();
        for (const char* key : {"excerpt", "keywords", "basename"}) {
            const QString name = QString::fromLatin1(key);
            // A key missing from the object is left out of the form, while a key that holds null
            // is sent with an empty value.
            if (object.contains(name))
                pairs.append({name, AsText(object.value(name))});
        }
        if (object.contains(QLatin1String("tags")))
            pairs.append({QStringLiteral("tags"),
                          Items(object.value(QLatin1String("tags"))).join(QLatin1Char(','))});
        // The primary category is sent only when the object also has "categoryIds". With
        // categoryId 5 and categoryIds [3, 5] the list starts as 5, takes 3 and skips the second
        // 5, giving "5,3".
        if (object.contains(QLatin1String("categoryIds"))) {
            QStringList ids;
            if (object.contains(QLatin1String("categoryId")))
                ids << AsText(object.value(QLatin1String("categoryId")));
            for (const QString& id : Items(object.value(QLatin1String("categoryIds"))))
                if (!ids.contains(id))
                    ids << id;
            // A null id has become an empty string; without this step a null primary category and
            // [3] would give ",3".
            ids.removeAll(QString());
            pairs.append({QStringLiteral("category_ids"), ids.join(QLatin1Char(','))});
        }
    }
    pairs.append({QStringLiteral("authored_on_date"), entry.DateText});
    pairs.append({QStringLiteral("authored_on_time"), entry.TimeText});
    if (!entry.OGImageCF.isEmpty()) {
        // The deploy's block: the id and the address are the server's, outside
        // text in attributes.
        pairs.append({QStringLiteral("customfield_") + entry.OGImageCF,
                      Deploy::OGImageMarkup(entry.OGImageID, entry.OGImageURL)});
        pairs.append({QStringLiteral("customfield_beacon"), QStringLiteral("1")});
    }
    return pairs;
}

QByteArray Encode(const Pairs& pairs) {
    QByteArray body;
    for (const auto& pair : pairs) {
        // Each pair adds at least its "=", even when both texts are empty, so a body that is not
        // empty means a pair came before.
        if (!body.isEmpty())
            body += '&';
        body += EncodeOne(pair.first) + '=' + EncodeOne(pair.second);
    }
    return body;
}

QString PreviewAddress(int status, const QByteArray& location, const QByteArray& body,
                       const QUrl& adminCGI) {
    // A relative Location takes the script's folder: "p.html" against the path /cgi/admin.cgi
    // gives /cgi/p.html. A redirect status without a Location falls through to the search of the
    // body.
    if (status >= 300 && status < 400 && !location.isEmpty())
        return adminCGI.resolved(QUrl::fromEncoded(location.trimmed())).toString();
    const QString page = QString::fromUtf8(body);
    const QString iframe = QStringLiteral("<iframe");
    const qsizetype frame = page.indexOf(iframe, 0, Qt::CaseInsensitive);
    if (frame < 0)
        return QString();
    // The next iframe bounds the search, so a first frame without a src does not pick up the src
    // of the second. With frames at 10 and 50 the stretch starts at 17 and is 33 long; a length of
    // -1 reads to the end of the page.
    const qsizetype frameEnd = page.indexOf(iframe, frame + iframe.size(), Qt::CaseInsensitive);
    const QString inFrame =
        page.mid(frame + iframe.size(), frameEnd < 0 ? -1 : frameEnd - frame - iframe.size());
    const QString src = QStringLiteral("src=\"");
    const qsizetype at = inFrame.indexOf(src, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const QString rest = inFrame.mid(at + src.size());
    const qsizetype quote = rest.indexOf(QLatin1Char('"'));
    const QString address = quote < 0 ? rest : rest.left(quote);
    // Resolving an empty address would return the script's own address and look like a preview.
    if (address.isEmpty())
        return QString();
    return adminCGI.resolved(QUrl(address)).toString();
}

// Compares bytes, letter case included, anywhere in the body; the HTTP status plays no part.
bool IsInvalidLogin(const QByteArray& body) {
    return body.contains("Invalid login.");
}

QString StoredSignInPassword(const QString& apiVersion, const QString& storedPassword) {
    // Trimming and lower case let " V2 " count as v2. Any other version, an empty one included,
    // gives no password.
    const QString version = apiVersion.trimmed().toLower();
    if (version == QLatin1String("v1") || version == QLatin1String("v2"))
        return storedPassword;
    return QString();
}

Reply PostForm(const QUrl& url, const QByteArray& body) {
    HttpExchangeRequest request;
    request.Url = url;
    request.Method = "POST";
    request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.Body = body;
    request.TimeoutSeconds = 120;
    const HttpExchangeResult result = HttpExchange(std::move(request));
    return Reply{result.Status, result.Location, result.Body, result.NetworkFailure};
}

// steps.Post must be set, as it is called without a check. AskPassword may be empty, which has the
// same effect as a user who cancels.
Outcome Request(const Entry& entry, const Account& account, const Steps& steps) {
    Outcome out;
    const QUrl script(account.AdminCGI);
    // QUrl stores the scheme in lower case, so "HTTPS" passes too. A relative address has no
    // scheme and is refused before any question or post.
    if (account.AdminCGI.isEmpty() || !script.isValid() ||
        (script.scheme() != QLatin1String("http") && script.scheme() != QLatin1String("https"))) {
        out.Error = AppTexts::kErrorPreviewNoScript();
        return out;
    }
    Account tried = account;
    bool asked = false;
    if (tried.Password.isEmpty()) {
        // Not known: asked before anything is sent.
        const std::optional<QString> password =
            steps.AskPassword ? steps.AskPassword(tried.Username) : std::nullopt;
        // Only a missing answer counts as cancelling; an empty password that was entered is sent.
        if (!password) {
            out.Cancelled = true;
            return out;
        }
        tried.Password = *password;
        asked = true;
    }
    // At most two posts. If no password was known and the first answer is refused, the user is
    // asked a second time, and the second reply is final because only attempt 0 may ask again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Reply reply = steps.Post(script, Encode(Form(entry, tried)));
        if (!reply.NetworkFailure.isEmpty()) {
            out.Error = Replace1(AppTexts::kErrorPreviewNoAddress(), reply.NetworkFailure);
            return out;
        }
        // Must come before the address search, or a refused sign-in would be reported as a missing
        // address and the retry would never happen.
        if (IsInvalidLogin(reply.Body)) {
            out.LoginRefused = true;
            const std::optional<QString> password = attempt == 0 && steps.AskPassword
                                                        ? steps.AskPassword(tried.Username)
                                                        : std::nullopt;
            if (!password) {
                out.Error = Replace1(AppTexts::kErrorPreviewLogin(), tried.Username);
                return out;
            }
            tried.Password = *password;
            continue;
        }
        // Clears the flag a refused first attempt has set.
        out.LoginRefused = false;
        out.Address = PreviewAddress(reply.Status, reply.Location, reply.Body, script);
        // A typed password is reported as accepted only when an address was found, so a failed
        // reply never makes the caller keep it.
        if (out.Address.isEmpty())
            out.Error = Replace1(AppTexts::kErrorPreviewNoAddress(),
                                 QStringLiteral("HTTP ") + QString::number(reply.Status));
        else if (attempt > 0 || asked)
            out.AcceptedPassword = tried.Password;
        return out;
    }
    return out;
}

} // namespace ServerPreview
