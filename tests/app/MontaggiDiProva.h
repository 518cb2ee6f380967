#pragma once
// A mount table that puts every folder on sshfs: a file system that carries
// no file locks to other computers, so a data folder there is used by one
// workstation at a time, under the archive lock.
#include "app/BloccoArchivio.h"
#include "classlib/UnitaDisco.h"

#include <QFile>
#include <QString>

namespace fvtest {

// Writes the table at `tabella` and makes it the program's mount table;
// false when it cannot be written. ImpostaFonteMontaggi(FonteUnita()) puts
// the system's back.
inline bool MontaggiSoloUnaPostazione(const QString &tabella)
{
    QFile f(tabella);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("1 0 0:99 / / rw - fuse.sshfs srv:/ rw\n");
    f.close();
    FonteUnita fonte;
    fonte.fileMontaggi = tabella;
    dicor::ImpostaFonteMontaggi(fonte);
    return true;
}

} // namespace fvtest
