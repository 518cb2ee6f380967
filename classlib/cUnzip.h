#pragma once
// cUnzip: reads zip archives. Directory() lists the file entries of ZipFile
// into a table (name, folder, sizes, date, CRC, method, encryption, a
// selection flag); Unzip() extracts the selected entries, or all of them, into
// UnzipFolder, creating it when missing.
//
// Archives arrive from FTP and downloads: every entry is confined to the
// destination folder. An entry with an absolute name or a ".." step, or a link
// whose target leaves the folder, makes Unzip() refuse the archive with an
// fv::FvError before anything is written; folders of the destination that are
// links are never followed.
//
// Entries are streamed from the archive to the disk, never held whole in
// memory. A run refuses an archive with more entries than MaxEntryCount, and
// stops once the entries it expands would exceed MaxTotalSize bytes (an
// archive that declares sizes beyond it is refused before anything is
// written). Extracted files are created with the permissions the user's umask
// gives: the archive's own permission bits are not applied.
//
// A run that fails tells why in ErrorDescription(): the archive is missing,
// empty, damaged or cut short, beyond a limit, an entry could not be read or
// written, and so on.
//
// Events are callbacks, raised synchronously while a run is under way; an
// exception thrown by a handler is ignored (the run goes on as if the handler
// had left its answer unchanged). Without handlers, overwrite questions are
// answered euzDoNotOverwrite and password requests count as refused.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

enum EUZMsgLevel : int32_t {
    euzAllMessages = 0,
    euzPartialMessages = 1,
    euzNoMessages = 2,
};

enum EUZOverWriteResponse : int32_t {
    euzDoNotOverwrite = 100,
    euzOverwriteThisFile = 102,
    euzOverwriteAllFiles = 103,
    euzOverwriteNone = 104,
};

class cUnzip {
public:
    // Events.
    // An entry is about to be extracted or tested (sMsg its name as stored,
    // "/" separators); true in bCancel stops the run.
    std::function<void(const QString &sMsg, bool &bCancel)> onCancel;
    // An existing file would be overwritten (PromptToOverwrite on): sFile is
    // its path; the response left in eResponse is the answer.
    std::function<void(const QString &sFile, EUZOverWriteResponse &eResponse)> onOverwritePrompt;
    // An encrypted entry needs its password. Blanks only, or bCancel, refuse:
    // no further request is made in the same run.
    std::function<void(QString &sPassword, bool &bCancel)> onPasswordRequest;
    // A message of the run (lCount is always 1).
    std::function<void(int32_t lCount, const QString &sMsg)> onProgress;

    cUnzip();

    bool ExtractOnlyNewer() const;
    void setExtractOnlyNewer(bool v);
    bool SpaceToUnderScore() const;
    void setSpaceToUnderScore(bool v);
    bool PromptToOverwrite() const;
    void setPromptToOverwrite(bool v);
    EUZMsgLevel MessageLevel() const;
    void setMessageLevel(EUZMsgLevel v);
    bool TestZip() const;
    void setTestZip(bool v);
    bool UseFolderNames() const;
    void setUseFolderNames(bool v);
    bool OverwriteExisting() const;
    void setOverwriteExisting(bool v);
    bool ConvertCRToCRLF() const;
    void setConvertCRToCRLF(bool v);
    // True: the selected names match entries that differ only in letter case.
    bool CaseSensitiveFileNames() const;
    void setCaseSensitiveFileNames(bool v);

    // The listing; indexes run from 1 to FileCount(). An index outside that
    // range raises fv::FvError 9.
    int32_t FileCount() const;
    QString FileName(int32_t lIndex) const;
    // Folder part of the entry, "\" separators, no trailing separator.
    QString FileDirectory(int32_t lIndex) const;
    // The entry's compressed size.
    int32_t FileSize(int32_t lIndex) const;
    // FileSize times FileCompressionRatio, integer-divided by 100 (error 6 on overflow).
    int32_t FilePackedSize(int32_t lIndex) const;
    int32_t FileCompressionRatio(int32_t lIndex) const;
    QDateTime FileDate(int32_t lIndex) const;
    int32_t FileCRC(int32_t lIndex) const;
    QString FileCompressionMethod(int32_t lIndex) const;
    bool FileEncrypted(int32_t lIndex) const;
    bool FileSelected(int32_t lIndex) const;
    void setFileSelected(int32_t lIndex, bool v);

    // Limits of one run: entries in the archive, and bytes expanded.
    int32_t MaxEntryCount() const;
    void setMaxEntryCount(int32_t v);
    qint64 MaxTotalSize() const;
    void setMaxTotalSize(qint64 v);
    static constexpr int32_t kMaxEntryCountDefault = 10000;
    static constexpr qint64 kMaxTotalSizeDefault = qint64(1) << 30;

    // Why the last Directory or Unzip failed, in Italian; empty after a run
    // that succeeded.
    QString ErrorDescription() const;

    // Lists ZipFile afresh: 0 when the archive was read, otherwise the
    // reader's non-zero result code (9 missing, 3 damaged or cut short,
    // 1 empty, 2 beyond a limit); ErrorDescription() tells the reason.
    int32_t Directory();
    // Extracts the selected entries (every entry when all or none are selected,
    // or when there is no listing). True when the extraction succeeded; false
    // on any warning or error (ErrorDescription() tells it), and at once when
    // ZipFile is empty.
    // Raises fv::FvError (source "FVClass.VBUnzip") for an archive whose entries
    // would leave the folder, or more than 1023 selected entries.
    bool Unzip();

    QString UnzipFolder() const;
    void setUnzipFolder(const QString &v);
    QString ZipFile() const;
    // Stores the path and empties the listing.
    void setZipFile(const QString &v);

    // Version of the zip reader. dDate is left as passed.
    void GetVersion(int32_t &lMajor, int32_t &lMinor, int32_t &lRevision, QDateTime &dDate,
                    QString &sExtraInfo) const;

private:
    struct Voce {
        QString nome;
        QString cartella;
        int32_t dimensione = 0;
        int32_t rapporto = 0;
        QString metodo;
        QDateTime data;
        int32_t crc = 0;
        bool cifrato = false;
        bool selezionato = true;
    };

    // Options as handed to the reader: 1/0 switches and the message level.
    struct Opzioni {
        int32_t soloPiuRecenti = 0;      // 1
        int32_t spaziInSottolineature = 0; // 2
        int32_t chiediSovrascrittura = 0; // 3
        int32_t livelloMessaggi = euzAllMessages; // 4
        int32_t verifica = 0;            // 6
        int32_t elenco = 0;              // 7
        int32_t usaCartelle = 0;         // 10
        int32_t sovrascrivi = 0;         // 11
        int32_t convertiCrLf = 0;        // 12
        int32_t ignoraMaiuscole = 0;     // 14
        QString archivio;                // 16
        QString destinazione;            // 17
    };

    class Esecuzione;
    friend class Esecuzione;

    const Voce &voce(int32_t lIndex) const;
    Voce &voce(int32_t lIndex);
    int32_t esegui(const QStringList &includi);

    // Raise the events (errors of the handlers are ignored).
    void AddDirectoryEntry(const QString &percorso, const QDateTime &data, int32_t dimensione,
                           int32_t crc, bool cifrato, int32_t rapporto, const QString &metodo);
    bool ServiceCancel(const QString &nome);
    EUZOverWriteResponse RequestOverwrite(const QString &file);
    // The password given, or an empty text when refused.
    QString RequestPassword();
    void ReportProgress(const QString &messaggio);

    Opzioni opz_;
    int32_t maxVoci_ = kMaxEntryCountDefault;
    qint64 maxTotale_ = kMaxTotalSizeDefault;
    QString errore_;
    QString zipFile_;
    QString unzipFolder_;
    QVector<Voce> voci_;
    bool passwordRifiutata_ = false;
};
