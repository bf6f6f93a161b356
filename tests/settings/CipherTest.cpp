/*
 * Checks password encryption from both sides: the stored text must equal what OpenSSL gives for
 * the same bytes, and decrypting it must give the password back. Oracle builds the expected text
 * without calling the code under test, so a mistake made alike in encrypting and decrypting still
 * shows. The later tests fix the edges, such as repeated calls, passwords that do not survive the
 * round trip and how the passphrase becomes a key.
 */
#include "settings/Cipher.h"
#include "settings/AppSettings.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <openssl/evp.h>

using namespace SettingsStore;

namespace {

// Independent oracle: the stored text is AES-128-CBC with an all-zero IV over
// the text filled as the settings file format fixes it (1..15 bytes: filled to
// 16 with bytes of the fill count; longer: zero bytes up to a whole block).
QString Oracle(const QByteArray& text, const QByteArray& passphrase) {
    // Without this, an empty text would be filled with 16 bytes of value 16 and come out as 24
    // characters instead of none.
    if (text.isEmpty())
        return QString();
    QByteArray filled = text;
    if (text.size() < 16)
        filled.append(16 - text.size(), static_cast<char>(16 - text.size()));
    else if (text.size() % 16 != 0)
        filled.append(16 - text.size() % 16, '\0');
    // The zeroed array supplies the missing bytes of a short passphrase, and the min below keeps
    // the copy inside both buffers.
    unsigned char key[16] = {};
    memcpy(key, passphrase.constData(), std::min<size_t>(16, passphrase.size()));
    unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    // The text is already filled to whole blocks. With OpenSSL's own padding on, a 16-byte text
    // would come out as 32 bytes.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(filled.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(filled.constData()),
                      static_cast<int>(filled.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(n + m);
    return QString::fromLatin1(out.toBase64());
}

QByteArray TextOfLength(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text.append(static_cast<char>('A' + (i * 7) % 26));
    return text;
}

} // namespace

TEST(Cipher, MatchesOpenSslOracleAndRoundTrips) {
    struct Case {
        int Length;
        int StoredLength;
    };
    // Base64 turns 16 bytes into 24 characters and 32 bytes into 44. Length 16 stays at 24 because
    // a full block gets no fill, while 20 grows to 32 bytes.
    const Case cases[] = {{0, 0}, {3, 24}, {15, 24}, {16, 24}, {20, 44}, {32, 44}};
    AppSettings s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        const QByteArray text = TextOfLength(c.Length);
        const QString stored = EncryptPassword(s, QString::fromLatin1(text));
        EXPECT_EQ(stored, Oracle(text, s.CipherPassphrase.toUtf8()));
        EXPECT_EQ(stored.size(), c.StoredLength);
        EXPECT_EQ(DecryptPassword(s, stored), QString::fromLatin1(text));
    }
}

TEST(Cipher, DeterministicAndIndependentOfEarlierCalls) {
    AppSettings s;
    const QString first = EncryptPassword(s, QStringLiteral("a secret password"));
    DecryptPassword(s, EncryptPassword(s, QStringLiteral("something else entirely, longer")));
    EXPECT_EQ(EncryptPassword(s, QStringLiteral("a secret password")), first);
    EXPECT_EQ(DecryptPassword(s, first), QStringLiteral("a secret password"));
}

TEST(Cipher, NonAsciiPasswordRoundTrips) {
    AppSettings s;
    // The last two characters have no Latin-1 form, so a detour through Latin-1 would lose them.
    const QString password = QStringLiteral("pässwörd-日本");
    EXPECT_EQ(DecryptPassword(s, EncryptPassword(s, password)), password);
}

TEST(Cipher, TextsThatCannotComeBackFailTheReverseCheck) {
    AppSettings s;
    // 16 bytes ending in a tab: the tab's value (9) is taken as fill.
    const QString tabbed = QStringLiteral("abcdefghijklmno\t");
    EXPECT_EQ(DecryptPassword(s, EncryptPassword(s, tabbed)), QStringLiteral("abcdefg"));
    // The zero byte is lost from the middle of the text, not just from its end.
    const QString withZero = QString::fromLatin1("ab\0cd", 5);
    EXPECT_EQ(DecryptPassword(s, EncryptPassword(s, withZero)), QStringLiteral("abcd"));
}

TEST(Cipher, PassphraseMakesTheKey) {
    AppSettings a;
    AppSettings b;
    b.CipherPassphrase = QStringLiteral("another phrase");
    const QString stored = EncryptPassword(a, QStringLiteral("password"));
    // Decrypting with the wrong passphrase is not expected to report an error; encrypting the
    // result again and comparing is what reveals it.
    EXPECT_NE(EncryptPassword(b, DecryptPassword(b, stored)), stored);

    // A short passphrase is filled with zero bytes; only the first 16 bytes count.
    AppSettings shortKey;
    shortKey.CipherPassphrase = QStringLiteral("abc");
    EXPECT_EQ(EncryptPassword(shortKey, QStringLiteral("password")),
              Oracle("password", QByteArray("abc")));
    AppSettings longA, longB;
    longA.CipherPassphrase = QStringLiteral("0123456789abcdefXYZ");
    longB.CipherPassphrase = QStringLiteral("0123456789abcdef---");
    EXPECT_EQ(EncryptPassword(longA, QStringLiteral("password")),
              EncryptPassword(longB, QStringLiteral("password")));
}

TEST(Cipher, FirstBlockOfAShortTextIsFilledWithItsFillCount) {
    AppSettings s;
    const QByteArray stored =
        QByteArray::fromBase64(EncryptPassword(s, QStringLiteral("abc")).toLatin1());
    // The single-block function leaves the fill in place: 3 letters and 13 bytes of value 13.
    const QByteArray block = decrypt_AES128_16bytes(stored, s.CipherPassphrase.toUtf8());
    EXPECT_EQ(block, QByteArray("abc") + QByteArray(13, '\x0d'));
}
