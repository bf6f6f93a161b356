#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using FormFields = QList<QPair<QString, QString>>;

// One name or value of an "application/x-www-form-urlencoded" body: the
// characters %&=,/\][{}`~-_()*^$#!+;<> and CR and LF as %XX, then every space
// as "+"; all other bytes of the UTF-8 text go unchanged.
QByteArray FormEncode(const QString& text);
// name=value pairs joined by "&".
QByteArray FormBody(const FormFields& fields);
// A Post body "a=1&b=2" split into fields: the name before the first "=", the
// value up to a second "="; a later field of the same name replaces the value.
FormFields ParsePostBody(const QString& body);
