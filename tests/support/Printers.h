#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <ostream>

// Readable Qt values in test failures and in the messages streamed after an
// assertion (EXPECT_EQ(a, b) << reply;): texts as UTF-8, JSON compact.

inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << text.toStdString();
}
inline std::ostream& operator<<(std::ostream& out, const QByteArray& bytes) {
    return out << bytes.toStdString();
}
inline std::ostream& operator<<(std::ostream& out, const QJsonObject& object) {
    return out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// GoogleTest shows the values of a failed comparison with these: texts quoted,
// so that leading and trailing spaces show.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QJsonObject& object, std::ostream* out) {
    *out << object;
}
inline void PrintTo(const QJsonValue& value, std::ostream* out) {
    if (value.isObject())
        *out << value.toObject();
    else if (value.isArray())
        *out << QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    else if (value.isString())
        PrintTo(value.toString(), out);
    else if (value.isUndefined())
        *out << "undefined";
    else // a number, true, false or null: as JSON writes it inside an array
        *out << QJsonDocument(QJsonArray{value})
                    .toJson(QJsonDocument::Compact)
                    .mid(1)
                    .chopped(1)
                    .toStdString();
}
