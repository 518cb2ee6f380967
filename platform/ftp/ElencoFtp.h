#pragma once
// Reading the listings an FTP server sends: the machine-readable one (MLSD)
// and the classic one (LIST) in its Unix and DOS forms. Only files are kept;
// folders, links, names with a folder part or a control character and lines
// that cannot be read are left out. A size that
// cannot be read, or is negative, counts as 0.
#include "platform/ftp/FVFtp.h"
#include <QByteArray>
#include <QDateTime>
#include <vector>

namespace fv {

std::vector<FtpFile> LeggiElencoMlsd(const QByteArray &dati);
// `adesso`: the time a Unix line without year is read against (a date more
// than a day ahead of it belongs to the year before).
std::vector<FtpFile> LeggiElencoList(const QByteArray &dati, const QDateTime &adesso = QDateTime::currentDateTime());

} // namespace fv
