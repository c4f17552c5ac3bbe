#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text at the byte boundaries the hospital's programs share (log file, login
// file, insurance messages, report launcher files) is in the Windows ANSI code
// page of the target systems, code page 936 (GBK).

// Characters GBK cannot hold become '?', as the Windows conversion writes them.
QByteArray toAnsi(const QString& text);
// Bytes that are no GBK character decode to U+FFFD, one per bad byte.
QString fromAnsi(const QByteArray& bytes);
// Lossless forms, for files that are rewritten and must not lose a character:
// nullopt when a byte is no GBK character (or one is cut off at the end), or
// when the text holds a character that does not come back from GBK as it was.
std::optional<QString> fromAnsiExact(const QByteArray& bytes);
std::optional<QByteArray> toAnsiExact(const QString& text);
// Text from a source that writes UTF-8 or GBK (a settings file copied from
// elsewhere, the command line the main program hands over): nullopt unless
// the bytes are valid UTF-8 throughout.
std::optional<QString> fromUtf8Exact(const QByteArray& bytes);
// Length of the text in GBK bytes: ASCII one byte, Chinese characters two.
qint64 ansiLength(const QString& text);
// The longest start of the text that fits the given number of GBK bytes,
// never cutting a double-byte character in half.
QString ansiLeft(const QString& text, qint64 bytes);
