#pragma once
// The program's own settings: the values under the current user's key
// Software\Dezodivavav Falvena\Dicor2016 (ArchiviPath, PathImportazione, the
// self-description values, the recent-files list, ...), read and written
// through cRegistry.
//
//   QString dir = fvsettings::readString("ArchiviPath");
//   fvsettings::writeString("PathImportazione", " ");   // a blank clears it
//
// Writing the empty text leaves the stored value unchanged (as cRegistry
// does), which is why a setting is cleared with a single blank and trimmed by
// its reader. Writes raise fv::FvError (see cRegistry.h) when the settings
// store cannot be written.
#include "classlib/cRegistry.h"
#include <QString>
#include <optional>

namespace fvsettings {

// "Software\Dezodivavav Falvena\": the maker's key, under which every
// program of the maker (each edition, the update component) has its own.
QString makerKey();
// "Software\Dezodivavav Falvena\Dicor2016".
QString programKey();

// A cRegistry pointing at the program's key under HKEY_CURRENT_USER, with
// ValueType REG_SZ (for the recent-files list and for other values).
cRegistry programRegistry();

// The text of a value; defaultText when it is missing. A number stored
// there comes back as its decimal text.
QString readString(const QString &name, const QString &defaultText = QString());
void writeString(const QString &name, const QString &text);

// A REG_DWORD value; nullopt when it is missing or not a number.
std::optional<int32_t> readDword(const QString &name);
void writeDword(const QString &name, int32_t value);

} // namespace fvsettings
