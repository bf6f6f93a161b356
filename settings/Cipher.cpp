#include "settings/Cipher.h"

#include "settings/AppSettings.h"

namespace SettingsStore {
QString MyEncrypt(AppSettings&, const QString&) {
    return {};
}
QString MyDecrypt(AppSettings&, const QString&) {
    return {};
}
QString encryptAES(AppSettings&, const QByteArray&, const QByteArray&) {
    return {};
}
QString encrypt_AES128(AppSettings&, const QByteArray&, const QByteArray&) {
    return {};
}
QByteArray encrypt_AES128_16bytes(const QByteArray&, const QByteArray&) {
    return {};
}
QByteArray decryptAES(AppSettings&, const QString&, const QByteArray&) {
    return {};
}
QByteArray decrypt_AES128(AppSettings&, const QString&, const QByteArray&) {
    return {};
}
QByteArray decrypt_AES128_16bytes(const QByteArray&, const QByteArray&) {
    return {};
}
} // namespace SettingsStore
