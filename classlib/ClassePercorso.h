#pragma once
// One path and what the system knows about it: its parts, whether it exists,
// its size, dates and attribute flags; beside that, creation of whole folder
// trees and the lists of drives (mounted file systems) and network disks
// (mounted shares), with the kind of each drive.
//
// Every getter that takes `cPath` makes a non-empty one the current path,
// parses it and reads the file system again before it answers; without it
// the answer comes from the last parse.
//
// Linux has neither drive letters nor short names: `Drive` stays empty,
// `Root` is the mount point that holds the path, `PercorsoDos` is the path
// itself when it exists. Separators are "/".
#include "classlib/ListaTesti.h"
#include "classlib/UnitaDisco.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

class ClassePercorso {
public:
    explicit ClassePercorso(FonteUnita fonte = FonteUnita());

    bool Esiste(const QString &cPath = QString());
    // Parses the current path again and reads the file system again.
    void Aggiorna();
    QString PercorsoDos(const QString &cPath = QString());
    // The file name before its last ".", upper case.
    QString NomeFile(const QString &cPath = QString());
    // The file name with its extension, upper case.
    QString file(const QString &cPath = QString());
    // The text after the last "." of the file name, upper case, or empty.
    QString Estensione(const QString &cPath = QString());
    // The folder part up to and including its last "/", upper case.
    QString Directory(const QString &cPath = QString());
    QString Drive(const QString &cPath = QString());
    // Stores the path and parses it.
    void Percorso(const QString &valore);
    QString Percorso() const { return percorso_; }
    // Creation, last-write and last-access times in coordinated universal
    // time, to the second; the last access only as a date (at midnight).
    // 1 January 1601 when the path names nothing.
    QDateTime Creazione(const QString &cPath = QString());
    QDateTime UltimaModifica(const QString &cPath = QString());
    QDateTime UltimoAccesso(const QString &cPath = QString());
    bool Nascosto(const QString &cPath = QString());
    bool Sistema(const QString &cPath = QString());
    bool SolaLettura(const QString &cPath = QString());
    bool Archivio(const QString &cPath = QString());
    bool Temporaneo(const QString &cPath = QString());
    bool Normale(const QString &cPath = QString());
    bool Compresso(const QString &cPath = QString());
    // The mount point holding the path, ending with "/"; a lone "/" for a
    // relative or empty path.
    QString Root(const QString &cPath = QString());
    // Creates every level of the folder path in turn; levels that exist are
    // passed over. True when the folder exists at the end.
    bool CreaDirectory(const QString &cDirectory);
    // The mounted shares as remote name with "/" ("//srv/dati/"), each once,
    // in the system's order. The list box (cleared first unless lAccoda) gets
    // "remote name [mount point]", without the mount point when NoLogicalDrive.
    QStringList ListaCondivisioni(bool NoLogicalDrive = false, ListaTesti *objListBox = nullptr,
                                  bool lAccoda = false);
    // The drives' roots (mount points with "/"), in the system's order; the
    // list box (always cleared first) gets "root [kind]".
    QStringList ListaDrives(bool lNoFloppy = false, bool lNoCDRom = false, bool lNoNetwork = false,
                            ListaTesti *objListBox = nullptr);
    // The kind of the drive that holds the path (one of TipiDrive).
    QString TipoDrive(const QString &RootPathName);
    // The file size in bytes (0 for a folder or a missing file).
    qint64 Dimensione(const QString &cPath = QString());

private:
    void rileggiSe(const QString &cPath);
    void analizza();
    void leggiFileSystem();

    FonteUnita fonte_;
    QString percorso_;
    QString drive_;
    QString directory_;
    QString file_;
    QString nomeFile_;
    QString estensione_;
    QString percorsoDos_;
    QString radice_;
    qint64 dimensione_ = 0;
    QDateTime creazione_;
    QDateTime ultimaModifica_;
    QDateTime ultimoAccesso_;
    bool esiste_ = false;
    bool nascosto_ = false;
    bool sistema_ = false;
    bool solaLettura_ = false;
    bool archivio_ = false;
    bool temporaneo_ = false;
    bool normale_ = false;
    bool compresso_ = false;
};
