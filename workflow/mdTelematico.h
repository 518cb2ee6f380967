#pragma once
// The telematic records of supply and print files: 1900 characters each,
// "A" at column 1898 and CR LF at 1899-1900. Record A opens a file, record B
// carries the frontispiece of one return, the D records its page values, and
// record Z closes the file with the counts.
//
// The builders change nothing and keep no state. A value that cannot be
// written exactly (a missing type entry, a sign or decimals in a numeric
// element of record B, decimals in a D value of a given number of digits, a
// number with more characters than its field, a text that Windows-1252
// cannot hold) makes the builder fail with an fv::FvError naming the field and
// return no record. Text is never cut: one longer than its field is such an
// error too (every road that stores a value cuts it to its box first). The
// fixed elements of record B (its kind letter, control character and line
// end) are never taken from a field.
#include "platform/TabellaOttoByte.h"
#include "workflow/TracciatiRecord.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dicor {

inline constexpr int LunghezzaRecord = 1900;
// Columns 90-1889 of a D record: 75 slots of a field code and a value.
inline constexpr int CampiPerRecordD = 75;

// Number of the errors raised when a record cannot be built; a missing
// record-type file raises fv::ErrFileNotFound.
inline constexpr int32_t ErrRecordTelematico = -2147221504 + 2101;

// "A", 14 blanks, the five-character supply code ("IVA16", "IVC10"),
// blanks, "A", CR LF.
QString CreaRecordA(const QString &codiceFornitura);

// "Z" with the number of B records and of D records, nine digits each; a D
// count of 0 is written as nine blanks.
QString CreaRecordZ(int32_t numeroRecordB, int32_t numeroRecordD);

// One header field of a return: the code ("B2", "B24m", "B19p") and its value.
struct CampoIntestazione {
    QString nomeCampo;
    QVariant valore;
};
using CampiIntestazione = QList<CampoIntestazione>;

// Record B of the annual return (comunicazione false, 104 elements, section
// RecordTipoB) or of the communication (true, 53 elements, RecordTipoIVC)
// from the given header fields, in their order (a later field for the same
// element wins), with the element types of the given record-type file. The
// sex of the annual return is written from its ticks ("B24m", "B24f",
// "B72m", "B72f") alone. The communication's VAT due and VAT credit (B37,
// B38) are those that its VAT on sales and VAT deducted (B35, B36) give,
// never a stored figure; an amount with a sign or decimals is refused,
// naming its field. The fillers (the
// elements the record-type file names "Spazio...") stay blank whatever a
// field holds for them.
QString CreaRecordB(const CampiIntestazione &campi, bool comunicazione, const QString &fileTracciati);
// The same with one reading of the record-type file, for many records.
QString CreaRecordB(const CampiIntestazione &campi, bool comunicazione, const LettoreTracciati &file);

// The header fields that a record B (of the annual return, or with
// `comunicazione` of the communication) holds, read back as CreaRecordB
// starts from them: one field "B<n>" for every element that is not its
// default text (the text CreaRecordB writes for no value: zeros read back as
// no value only where it writes them so, "0" in a surname is a value), its
// value without the blanks or zeros of the layout; the sex of the annual
// return ("M" or "F" in elements 24 and 72) as its tick ("B24m" "1"), what
// CreaRecordB writes it from. For every
// record that CreaRecordB writes, CreaRecordB(LeggiRecordB(record)) gives it
// back. The fillers ("Spazio..." in the record-type file) and the fixed
// elements give no field. A missing record-type file raises
// fv::ErrFileNotFound.
CampiIntestazione LeggiRecordB(const QString &record, bool comunicazione, const QString &fileTracciati);
CampiIntestazione LeggiRecordB(const QString &record, bool comunicazione, const LettoreTracciati &file);

// The name LeggiRecordB gives the field of element `n` of record B ("B24"),
// from a table made once: the reading of every record B shares it. Empty
// outside 1 to 127.
const QString &NomeCampoRecordB(int n);

// The element of record B whose field LeggiRecordB names `nome` ("B24": 24,
// and a sex read back as its tick, "B24m" or "B24f": 24), told from its
// characters without a conversion: 0 for any name it does not give (another
// suffix, a leading zero, no digits). The check of every record B reads its
// fields by it.
inline int ElementoCampoRecordB(QStringView nome)
{
    if (!nome.isEmpty() && (nome.back() == u'm' || nome.back() == u'f'))
        nome.chop(1);
    if (nome.size() < 2 || nome.size() > 4 || nome[0] != u'B' || nome[1] == u'0')
        return 0;
    int n = 0;
    for (qsizetype i = 1; i < nome.size(); ++i) {
        const char16_t c = nome[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + int(c - u'0');
    }
    return n;
}

// Makes a record B of the annual return (1900 characters), as stored, the
// record CreaRecordB writes for the values it holds: its kind letter, its
// control character, its line end and its fillers ("Spazio..." in the
// record-type file) as CreaRecordB writes them, every other element left as
// it stands. For a record that CreaRecordB wrote it changes nothing: the
// writer writes the stored record B so, without building it again (its
// check builds it from the values read back, and refuses one that differs).
// A missing record-type file raises fv::ErrFileNotFound.
void RiempitiviDelRecordB(QString &record, const LettoreTracciati &file);

// Where the record's layout puts element `n` of a record B (of the annual
// return, or with `comunicazione` of the communication): its first column
// (from 0) and its width; 0 and 0 for an element the layout does not have.
std::pair<qsizetype, qsizetype> ColonneElementoRecordB(int n, bool comunicazione = false);

// One stored page value of a return.
struct RigaPagina {
    QString nomeCampo;
    QString valore;
    int modulo = 1;
};
// Hands the next row to the builder; false when there are no more.
using FonteRighe = std::function<bool(RigaPagina &)>;

// The progress bar the D records advance, one step per row read.
struct ProgressoRighe {
    std::function<int()> valore;
    std::function<void(int)> imposta;
};

// All D records of the rows, in their order (grouped by module, as the
// query of the writers gives them): a new record for every module and after
// 75 slots, long values continued in further slots with "+". With escludiVX
// the list of pages "V1000001" loses every "VX". At least one record.
QString CreaRecordD(const FonteRighe &righe, const QString &codiceFiscale, bool escludiVX,
                    const QString &fileTipi, const ProgressoRighe *progresso = nullptr);

// How the type of a page field lays its value out in the 16 characters of
// a slot: "AN", "PI" and unknown types as it is, "CF" left-aligned and cut,
// "CB", "DA", "NU", "NP" right-aligned, "DT" its letters and digits
// right-aligned, "N<d>" a whole number of at least d digits right-aligned.
struct TipoValoreD {
    enum Allineamento : quint8 { Invariato, ASinistra, ADestra };
    enum Trasformazione : quint8 { Nessuna, SoloAlfanumerica, NumeroDiCifre };
    Allineamento allineamento = Invariato;
    Trasformazione trasformazione = Nessuna;
    int cifre = 0;
};

// The types of the page fields of the type file, each resolved once: one
// table serves every return of a supply. The file is looked at when the
// table is made (a change of the file reaches the next table).
class TipiRecordD {
public:
    explicit TipiRecordD(const QString &fileTipi);
    const QString &percorso() const { return file_.percorso(); }
    bool esiste() const { return file_.esiste(); }
    // The type of a field (its entry "AN", "CB", "N5", ...); a field without
    // a valid type raises fv::FvError naming it.
    TipoValoreD tipo(const QString &campo);
    // The same for a code as stored, in UTF-8.
    TipoValoreD tipo(QByteArrayView campo);

private:
    LettoreTracciati file_;
    QHash<QString, TipoValoreD> tipi_;
    // The types of the codes of 8 bytes, by their bytes.
    fv::TabellaOttoByte<TipoValoreD> codici_{1024};
};

// The same with the types of a table; a missing type file raises
// fv::ErrFileNotFound.
QString CreaRecordD(const FonteRighe &righe, const QString &codiceFiscale, bool escludiVX, TipiRecordD &tipi,
                    const ProgressoRighe *progresso = nullptr);

// One stored page row as the database holds it: code and value in UTF-8.
struct RigaPaginaUtf8 {
    QByteArrayView nomeCampo;
    QByteArrayView valore;
    int modulo = 1;
};

// The description of the error raised for records that hold a character the
// file's code page (Windows-1252) cannot.
inline const QString CaratteriNonAmmessiNelFile =
    QStringLiteral("i dati contengono caratteri che il file telematico non ammette.");

// The D records of the rows, in their order, exactly as CreaRecordD makes
// them, appended to `uscita` as the bytes of the file (Windows-1252);
// answers the number of records appended. Raises the errors CreaRecordD
// raises and, once every row is laid out, CaratteriNonAmmessiNelFile for a
// fiscal code or field code the code page cannot hold. After an error what
// was appended is to be thrown away.
int32_t AccodaRecordD(QByteArray &uscita, std::span<const RigaPaginaUtf8> righe, const QString &codiceFiscale,
                      bool escludiVX, TipiRecordD &tipi);

} // namespace dicor

namespace dicor {

// Record B of the open declaration: from collIVA (annual return) or collIVC
// (communication), with Dicor2016.INI beside the program.
QString CreaRecordB(bool comunicazione);

// The D records of the rows of the record set registered as "Dichiarazione"
// (NomeCampo, Valore, Modulo), read from its current row to its end, with
// Dicor2016.INF beside the program. With mostraProgresso the progress bar
// installed with ImpostaBarraProgressoRecordD advances one step per row.
QString CreaRecordD(const QString &codiceFiscale, bool mostraProgresso, bool escludiVX);

// The progress bar that CreaRecordD advances (the main window installs its
// own); without one, nothing is shown.
void ImpostaBarraProgressoRecordD(const ProgressoRighe &barra);

// Hands the record builders to the declaration core (the save stores record
// B of every annual return). The program calls it once at start.
void RegistraServiziWorkflow();

} // namespace dicor
