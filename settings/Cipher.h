#pragma once

#include <QByteArray>
#include <QString>

struct AppSettings;

// The password cipher of the main settings file. AES-128 on one 16-byte block
// at a time with our own CBC-style chaining from an all-zero block, the cipher
// bytes stored as Base64 (no line breaks). Deterministic: the same text under
// the same passphrase always gives the same stored text, so the reader and the
// writer check a result by running the other direction.
//
// Fill: a text of 1 to 15 bytes is filled to 16 bytes with bytes whose value
// is the number added; a partial last block after the first is filled with
// zero bytes; a multiple of 16 gets no fill. Decryption drops v bytes at the end
// when the last byte v is below 16, and DecryptPassword removes every zero byte.
//
// The key is the first 16 bytes of the passphrase followed by zero bytes
// (passphrase bytes beyond the 16th do not matter). The passphrase is the
// setting AppSettings::CipherPassphrase. The chaining state lives in
// AppSettings::aesPreviousCipherText.
namespace SettingsStore {

// Password (its UTF-8 bytes) -> stored text, under settings.CipherPassphrase.
QString EncryptPassword(AppSettings& settings, const QString& password);
// Stored text -> password (zero bytes removed, read as UTF-8).
QString DecryptPassword(AppSettings& settings, const QString& stored);

// The steps beneath them, in calling order.
QString encryptAES(AppSettings& settings, const QByteArray& text, const QByteArray& passphrase);
QString encrypt_AES128(AppSettings& settings, const QByteArray& text, const QByteArray& passphrase);
// One block of at most 16 bytes -> one 16-byte cipher block (empty when the
// key is refused).
QByteArray encrypt_AES128_16bytes(const QByteArray& block, const QByteArray& passphrase);

QByteArray decryptAES(AppSettings& settings, const QString& stored, const QByteArray& passphrase);
QByteArray decrypt_AES128(AppSettings& settings, const QString& stored,
                          const QByteArray& passphrase);
// One 16-byte cipher block -> 16 bytes (empty when the key is refused).
QByteArray decrypt_AES128_16bytes(const QByteArray& block, const QByteArray& passphrase);

} // namespace SettingsStore
