#pragma once

#include <QByteArray>

// `pdf` written again, encrypted (AES-256) with the user password "secret":
// a PDF that opens only with its password. Empty when qpdf cannot read it.
QByteArray LockedPdf(const QByteArray& pdf);
