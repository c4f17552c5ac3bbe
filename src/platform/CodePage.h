#pragma once

#include <QByteArray>
#include <QString>

// Text at the byte boundaries the hospital's programs share (log file, login
// file, insurance messages, report launcher files) is in the Windows ANSI code
// page of the target systems, code page 936 (GBK).

// Characters GBK cannot hold become '?', as the Windows conversion writes them.
QByteArray toAnsi(const QString& text);
// Bytes that are no GBK character decode to U+FFFD, one per bad byte.
QString fromAnsi(const QByteArray& bytes);
// Length of the text in GBK bytes: ASCII one byte, Chinese characters two.
qint64 ansiLength(const QString& text);
// The longest start of the text that fits the given number of GBK bytes,
// never cutting a double-byte character in half.
QString ansiLeft(const QString& text, qint64 bytes);
