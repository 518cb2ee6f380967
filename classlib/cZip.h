#pragma once
// cZip: writes zip archives. Zip() adds the files named by the file
// patterns (FileSpec) to ZipFile (creating or updating it); Delete() removes the
// entries they name from it. The archive is rewritten whole on success and
// left as it was on any failure or cancellation.
//
// A file pattern is a file, a folder or a name pattern (* and ? in its last
// step), relative to BasePath (the current folder when BasePath is blank) or
// absolute; a relative ZipFile is taken relative to BasePath too. Nothing
// changes the process's current folder. Names stored in the archive are
// relative to BasePath and never climb out of it ("../" steps are dropped).
// With RecurseSubDirs a folder is added with everything below it, and a
// pattern matches files in its folder and every sub-folder.
//
// Events are callbacks, raised synchronously during a run; an exception thrown
// by a handler is ignored.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

enum EZPMsgLevel : int32_t {
    ezpAllMessages = 0,
    ezpPartialMessages = 1,
    ezpNoMessages = 2,
};

class cZip {
public:
    // Events.
    // A file is about to be added (sMsg its name); true in bCancel stops the
    // run and leaves the archive unchanged.
    std::function<void(const QString &sMsg, bool &bCancel)> onCancel;
    // With Encrypt on, the password is asked twice (bConfirm false, then true);
    // blanks only, bCancel or two different answers stop the run.
    std::function<void(QString &sPassword, int32_t lMaxPasswordLength, bool bConfirm, bool &bCancel)>
        onPasswordRequest;
    // With AddComment on: the archive comment (at most 255 characters are kept).
    std::function<void(QString &sComment, bool &bCancel)> onCommentRequest;
    // A message of the run (lCount is always 1).
    std::function<void(int32_t lCount, const QString &sMsg)> onProgress;

    cZip();

    QString ZipFile() const;
    void setZipFile(const QString &v);
    QString BasePath() const;
    void setBasePath(const QString &v);
    // Entries are encrypted with AES-256.
    bool Encrypt() const;
    void setEncrypt(bool v);
    bool AddComment() const;
    void setAddComment(bool v);
    // Names beginning with "." are taken by patterns and folder walks only when on.
    bool IncludeSystemAndHiddenFiles() const;
    void setIncludeSystemAndHiddenFiles(bool v);
    // Kept for compatibility: folders on this system carry no volume label.
    bool StoreVolumeLabel() const;
    void setStoreVolumeLabel(bool v);
    bool StoreDirectories() const;
    void setStoreDirectories(bool v);
    bool StoreFolderNames() const;
    void setStoreFolderNames(bool v);
    bool RecurseSubDirs() const;
    void setRecurseSubDirs(bool v);
    bool UpdateOnlyIfNewer() const;
    void setUpdateOnlyIfNewer(bool v);
    bool FreshenFiles() const;
    void setFreshenFiles(bool v);
    EZPMsgLevel MessageLevel() const;
    // Values other than the three levels are ignored.
    void setMessageLevel(EZPMsgLevel v);
    bool ConvertCRLFToLF() const;
    void setConvertCRLFToLF(bool v);
    bool ConvertLFToCRLF() const;
    void setConvertLFToCRLF(bool v);

    void ClearFileSpecs();
    int32_t AddFileSpec(const QString &sSpec);
    int32_t FileSpecCount() const;
    // File pattern nIndex (from 1); fv::FvError 9 outside 1..FileSpecCount().
    QString FileSpec(int32_t nIndex) const;

    // The archive is always rewritten safely; the switch is kept as set.
    bool AllowAppend() const;
    void setAllowAppend(bool v);

    // Adds the files the patterns name. More than 1022 patterns raise
    // fv::FvError 9; Success() then reads False.
    void Zip();
    // True when the last Zip() or Delete() succeeded.
    bool Success() const;
    // Removes the entries that the file patterns name (wildcards allowed).
    void Delete();

private:
    // Options as handed to the writer: 1/0 switches, recursion 2/0.
    struct Opzioni {
        QString radice;            // 2
        int32_t cifra = 0;         // 6
        int32_t nascosti = 0;      // 7
        int32_t etichetta = 0;     // 8
        int32_t senzaCartelle = 0; // 10
        int32_t verboso = 0;       // 13
        int32_t silenzioso = 0;    // 14
        int32_t crlfInLf = 0;      // 15
        int32_t lfInCrlf = 0;      // 16
        int32_t senzaPercorsi = 0; // 17
        int32_t accoda = 0;        // 18
        int32_t elimina = 0;       // 21
        int32_t aggiorna = 0;      // 22
        int32_t rinfresca = 0;     // 23
        int32_t commento = 0;      // 26
        int32_t ricorsione = 0;    // 30
    };

    class Esecuzione;
    friend class Esecuzione;

    int32_t esegui();

    // Raise the events (errors of the handlers are ignored).
    void ReportProgress(const QString &messaggio);
    // The password given, or an empty text when refused (the run then stops
    // asking).
    QString RequestPassword(int32_t dimensione);
    QString RequestComment();
    bool ServiceCancel(const QString &nome);

    QString zipFile_;
    Opzioni opz_;
    QStringList specifiche_;
    int32_t ultimoEsito_ = 0;
    bool stop_ = false;
    bool passwordChiesta_ = false;
};
