#pragma once
// Windows-1252, the code page of every file exchanged with the other programs
// (supply and print files, record-type files, import files, INI files).
#include <QByteArray>
#include <QString>

namespace fv::cp1252 {

// Characters with no Windows-1252 code become '?'. The five codes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to and from
// the control characters U+0081 ... so that every byte round-trips.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// True when every character of text has a Windows-1252 code.
bool canEncode(const QString &text);
// The code (0..255) of one character, -1 when it has none.
int code(QChar c);
QChar fromCode(int code);

} // namespace fv::cp1252
