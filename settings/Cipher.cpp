/*
 * Turns a password into Base64 text and back, one AES block per OpenSSL call. Both directions end
 * in RunBlock, while the chaining between blocks is done here by Combine.
 * settings.aesPreviousCipherText carries the last cipher block from one round to the next, so
 * encryptAES and decryptAES empty it before their loops start, and two runs on the same settings
 * must not overlap.
 */
#include "settings/Cipher.h"

#include "settings/AppSettings.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace SettingsStore {

namespace {

constexpr int kBlock = 16;

// The 128-bit key: the passphrase's first bytes, then zero bytes.
std::array<unsigned char, kBlock> KeyFor(const QByteArray& passphrase) {
    std::array<unsigned char, kBlock> key{};
    const int n = std::min<int>(passphrase.size(), kBlock);
    for (int i = 0; i < n; ++i)
        key[i] = static_cast<unsigned char>(passphrase[i]);
    return key;
}

// AES-128 of one 16-byte block (no mode of operation). Empty on failure.
QByteArray RunBlock(const QByteArray& block, const QByteArray& passphrase, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx || block.size() != kBlock)
        return QByteArray();
    const auto key = KeyFor(passphrase);
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr,
                          encrypt ? 1 : 0) != 1)
        return QByteArray();
    // The callers fill blocks themselves. With OpenSSL's padding on, encrypting 16 bytes would
    // yield 32 and the length check below would fail.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(kBlock * 2, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* outData = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outData, &written,
                         reinterpret_cast<const unsigned char*>(block.constData()), kBlock) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), outData + written, &finalWritten) != 1 ||
        written + finalWritten != kBlock)
        return QByteArray();
    out.truncate(kBlock);
    return out;
}

// X[j] = a[j] XOR b[j] over 16 bytes; positions beyond either end count as 0.
QByteArray Combine(const QByteArray& a, const QByteArray& b) {
    QByteArray x(kBlock, '\0');
    for (int j = 0; j < kBlock; ++j) {
        const char av = j < a.size() ? a[j] : '\0';
        const char bv = j < b.size() ? b[j] : '\0';
        x[j] = static_cast<char>(av ^ bv);
    }
    return x;
}

} // namespace

QString EncryptPassword(AppSettings& settings, const QString& password) {
    return encryptAES(settings, password.toUtf8(), settings.CipherPassphrase.toUtf8());
}

QString DecryptPassword(AppSettings& settings, const QString& stored) {
    QByteArray plain = decryptAES(settings, stored, settings.CipherPassphrase.toUtf8());
    // Zero fill is not dropped by decryptAES: a 20-byte password comes back from it as 32 bytes
    // ending in 12 zeros, which go here.
    plain.replace('\0', QByteArray());
    return QString::fromUtf8(plain);
}

QString encryptAES(AppSettings& settings, const QByteArray& text, const QByteArray& passphrase) {
    // A block left by an earlier run would be mixed into the first one, and the same password
    // would give a different stored text.
    settings.aesPreviousCipherText.clear();
    return encrypt_AES128(settings, text, passphrase);
}

QString encrypt_AES128(AppSettings& settings, const QByteArray& text,
                       const QByteArray& passphrase) {
    QByteArray cipher;
    for (qsizetype offset = 0; offset < text.size(); offset += kBlock) {
        const QByteArray plain = text.mid(offset, kBlock);
        // The first block goes on at its own length, so a short one gets the counted fill. Later
        // ones leave Combine with 16 bytes, so a rest of 4 bytes is extended with 12 zeros before
        // the mixing.
        const QByteArray x = settings.aesPreviousCipherText.isEmpty()
                                 ? plain
                                 : Combine(plain, settings.aesPreviousCipherText);
        const QByteArray y = encrypt_AES128_16bytes(x, passphrase);
        settings.aesPreviousCipherText = y;
        cipher += y;
    }
    return QString::fromLatin1(cipher.toBase64());
}

QByteArray encrypt_AES128_16bytes(const QByteArray& block, const QByteArray& passphrase) {
    QByteArray x = block.left(kBlock);
    const int r = x.size() % kBlock;
    // Six bytes get ten more of value 10; a full block has no remainder and stays as it is.
    if (r != 0 || x.isEmpty()) {
        const int fill = kBlock - r;
        x.append(fill, static_cast<char>(fill));
    }
    return RunBlock(x, passphrase, true);
}

QByteArray decryptAES(AppSettings& settings, const QString& stored, const QByteArray& passphrase) {
    settings.aesPreviousCipherText.clear();
    QByteArray result = decrypt_AES128(settings, stored, passphrase);
    if (!result.isEmpty()) {
        // The last byte tells how much fill to drop: a 10 leaves 6 of 16 bytes. A value of 16 or
        // more is taken as text, since the fill of a short text is at most 15.
        const int v = static_cast<unsigned char>(result.back());
        if (v < kBlock)
            result.chop(std::min<qsizetype>(v, result.size()));
    }
    return result;
}

QByteArray decrypt_AES128(AppSettings& settings, const QString& stored,
                          const QByteArray& passphrase) {
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    QByteArray result;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kBlock) {
        QByteArray y = bytes.mid(offset, kBlock);
        // A short last block (a text the cipher did not make) is taken with
        // zero bytes after it; the callers' reverse checks reject the outcome.
        y.append(kBlock - y.size(), '\0');
        QByteArray d = decrypt_AES128_16bytes(y, passphrase);
        // Undoes the mixing with the cipher block before this one, so the state may be overwritten
        // only afterwards.
        if (offset > 0)
            d = Combine(d, settings.aesPreviousCipherText);
        settings.aesPreviousCipherText = y;
        result += d;
    }
    return result;
}

QByteArray decrypt_AES128_16bytes(const QByteArray& block, const QByteArray& passphrase) {
    return RunBlock(block, passphrase, false);
}

} // namespace SettingsStore
