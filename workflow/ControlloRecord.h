#pragma once
// What the program's writer writes: the one check of the records of a supply,
// shared by the companion and the writer. A file is accepted only when every
// return in it is, byte for byte, what the writer writes for the values the
// return holds, and every one of those values is one the program takes in its
// box. The writer runs the same check over the records of every return before
// it writes them and leaves out a return that fails it, so the two can never
// disagree.
//
// Every return is checked whole, once its records are over:
//  1. its records are read back into what the writer starts from: record B's
//     elements as header fields (dicor::LeggiRecordB), the D records' slots
//     as module, box and value rows (a value that goes on in the next slots
//     of its box with "+" joined, the blanks of its alignment dropped);
//  2. each value is judged by the rule of its box (dicor::RegolaDellaCasella),
//     the rows must come as the writer takes them (by module, then by code,
//     each box once), every module with values must have the list of the
//     pages that hold data ("V1000001") as a save stores it, a text must not
//     begin with a blank (values are stored trimmed) nor, in record B, hold
//     small letters where its page keeps the box in capitals (the text the
//     program writes there is named), and every box the pages require must
//     be there (dicor::CaselleObbligatorie: the fiscal code, the VAT number,
//     the number of modules, each module's activity code; zeros alone where
//     the writer writes zeros for none are none);
//  3. what does not read back as written is written again with the writer's
//     own builders (dicor::CreaRecordB, dicor::AccodaRecordD) and compared
//     with the file: the first difference is named with its record, column
//     and box and with what the program writes there. Record B reads back as
//     written when each element is its default, a text, or a text the
//     writer was seen to write for its value; the D records when each
//     record's header, slots and blanks stand where the writer puts them and
//     each value is laid out as its type lays out what it reads back as.
//     The writer checking the return it has just built says which rows it
//     built the D records from (impostaRigheScritte): when they read back as
//     those very rows, the builder would give its records again.
// Before that, a record is refused at once for what leaves nothing to be read
// back: a byte that is no character of the records, anything but blanks in
// records A and Z, a supply code other than "IVA16" or "IVC10", a D slot whose
// code is no box of the form or stands in a module its page does not have.
//
// A value whose fiscal code or VAT number fails the program's own check
// (classlib/FVCodiceFiscale.h) is a finding on its content; any other defect
// refuses the file for its form. A code that the record-type file gives no
// type leaves the return unchecked: nonControllabile() says so, and nothing
// is called correct. What needs a layout that is missing altogether is not
// compared: the caller says that the file cannot be checked
// (Tracciati::mancanti).
//
// The records of one return are kept until it is over, never more: the
// memory does not grow with the file. Nor does it grow with a return: a
// module with more slots than the writer fills in one (each box of its pages
// once, over as many slots as its longest value takes) is refused at once, so
// is a D record beyond those the writer writes for the modules met (one each,
// another of the same module only after a full one), whatever it holds, and
// the defects of a return are named up to DifettiMostrati, then counted.
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleFrontespizio.h"
#include "workflow/mdTelematico.h"
#include "platform/TabellaOttoByte.h"
#include "workflow/TracciatiFornitura.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace dicor {
struct CasellaModulo;
}

namespace sendrix {

// The code of the list of the pages that hold data of a module.
inline constexpr char CodiceListaPagine[] = "V1000001";

// What the header rule is asked first of the header read back from a record
// B (dicor::LeggiRecordB), the record check's question for every return:
// the boxes filled, a sex read back as its tick ("B24m"), a telephone of
// digits as its number. For a record B written from a header as the pages
// hold it, the same as that header's boxes give, so that the rule looks no
// further into it.
dicor::CaselleRiempite CaselleDelRecordB(const dicor::CampiIntestazione &campi, bool comunicazione);

// The list of the pages that hold data of one module ("V1000001") as every
// save stores it: the two letters of each page that holds a value in the
// module, in the order of the program's menu.
class PagineConDati {
public:
    // The code of a row of the module; a code of no page counts for none.
    void aggiungi(QByteArrayView codice);
    bool vuota() const { return pagine_.none(); }
    QByteArray lista() const;

private:
    std::bitset<26 * 26> pagine_;
};

// One defect of a return's records, in the check's own words (those of the
// records, as the companion names it), and where it stands as data: the box
// a page shows it in, none for a defect of no box. The main program words it
// for the user from that data.
struct DifettoRecord {
    int64_t record = 0;     // the record's number among those checked (from 1)
    QString testo;          // "elemento 24 (Sesso, colonna 385): ..."
    bool contenuto = false; // a fiscal code or VAT number that fails its check
    // The box: the header field of an element of record B ("B24", of the
    // communication's own when `comunicazione`), the code of a box of the D
    // records ("VB001001", the list of the pages with data "V1000001") with
    // its module; empty for none.
    QString casella;
    int modulo = 0;
    bool comunicazione = false;
    // What was found, without its place: testo from this position on.
    qsizetype inizioRilievo = 0;
    QStringView rilievo() const { return QStringView(testo).sliced(inizioRilievo); }
};

// The defects past those named: "… e altro 1 difetto", "… e altri 5 difetti".
QString AltriDifetti(int64_t n);

class RecordScrivibili {
public:
    // Receives every value of the D records once its return is read back:
    // code, module and value as the return holds them.
    using Valore = std::function<void(QByteArrayView codice, int modulo, QByteArrayView valore)>;

    explicit RecordScrivibili(const Tracciati &tracciati, Valore valore = {});

    // Record A sets the kind of the file; a supply of communications has no
    // D records. A record of another file kind (the writer's own check of one
    // return) is told with `comunicazioni`.
    void impostaComunicazioni(bool comunicazioni) { comunicazioni_ = comunicazioni; }
    bool comunicazioni() const { return comunicazioni_; }

    // The writer's own check of the return it has just built: the page rows,
    // the fiscal code and the type table it wrote that return's D records
    // from. The builders keep no state, so when the D records read back give
    // these very rows (code, value and module, byte for byte) with the same
    // fiscal code and type file, writing them again gives the writer's
    // records: they are not written a second time. Every value is judged all
    // the same, and rows that differ in anything are written again and
    // compared. Serves the next return closed only; the rows must last until
    // then.
    void impostaRigheScritte(std::span<const dicor::RigaPaginaUtf8> righe, const QString &codiceFiscale,
                             const dicor::TipiRecordD &tipi);
    // The caller keeps the records it gives, one after the other in one
    // block, until the return they belong to is closed (the writer checking
    // the records it has just built): they are read where they stand, not
    // copied. Records given elsewhere are copied all the same.
    void impostaRecordStabili(bool stabili) { stabili_ = stabili; }

    // Checks the next record; the module of a D record (columns 18-25) is
    // the caller's to check first against the return's count. False once the
    // record is refused at once: difetto() says why (columns from 1).
    bool record(QByteArrayView r);
    // The return whose records came last is over: read back, judged, written
    // again and compared. False when it has a defect of form or cannot be
    // checked; difetti() names every defect found, the first difference
    // from the writer's records among them.
    bool chiudi();
    // Records A and Z are over too: false when the file holds no return.
    bool fineFile();

    // The number of the record read last (from 1).
    int64_t numero() const { return numero_; }
    // Why the last record was refused at once; empty when it was not.
    const QString &difetto() const { return difetto_; }
    // The same with where it stands (DifettoRecord, whose record is that
    // of the refused one).
    DifettoRecord rifiuto() const;
    // The defects of the last return closed: up to DifettiMostrati of them,
    // those of form first and then the findings on the content, each in the
    // order found; altriDifetti() counts the rest (AltriDifetti names them).
    const std::vector<DifettoRecord> &difetti() const { return difetti_; }
    int64_t altriDifetti() const { return altriDifetti_; }
    static constexpr size_t DifettiMostrati = 20;
    // When a code of the last return has no type in the record-type file:
    // the sentence that says so, naming the code and the file.
    const QString &nonControllabile() const { return nonControllabile_; }

private:
    bool rifiuta(QString motivo);
    bool rifiuta(QString luogo, QString rilievo, QString casella, int modulo);
    bool bytes(QByteArrayView r, int da, int a);
    bool spazi(QByteArrayView r, int da, int a);
    bool recordA(QByteArrayView r);
    bool recordD(QByteArrayView r);
    void chiudiRiga();
    // A defect of no box. One of an element of record B goes through
    // difettoDellElemento, one of a box through difettoDellaCasella, so
    // that it is located.
    void difettoDi(int64_t record, QString testo, bool contenuto = false);
    // A defect of element `elemento` of record B: named by its element,
    // columns and name, and located in its header field.
    void difettoDellElemento(int elemento, QString rilievo, bool contenuto = false);
    // A defect of the box `casella` ("VB001001", "B24") of module `modulo`
    // (0 for none), after its place in the records (`luogo`).
    void difettoDellaCasella(int64_t record, QString luogo, QString rilievo, QString casella, int modulo,
                             bool contenuto = false);
    void aggiungiDifetto(DifettoRecord d);
    int elementoAllaColonna(int colonna) const;
    QString casellaAllaColonna(QByteArrayView record, int colonna);
    void rileggiRecordB(QByteArray &riscritto);
    bool recordBComeScritto(const dicor::CampiIntestazione &campi, bool ricorda);
    bool recordDComeScritti(QByteArrayView codiceFiscale) const;
    void giudicaRighe();
    void confronta(QByteArrayView scritto, QByteArrayView riscritto, int64_t primo, bool recordB);
    QString doveNelRecordB(int colonna) const;
    QString doveNelRecordD(QByteArrayView record, int colonna) const;

    // One value of the D records read back: code, module, value and where its
    // first slot stands.
    struct Riga {
        int32_t codice = 0; // in testi_, 8 bytes
        int32_t valore = 0; // in testi_
        int32_t lunghezza = 0;
        int32_t modulo = 0;
        int64_t record = 0;
        int64_t ultimoRecord = 0; // where its last slot stands
        const dicor::CasellaModulo *voce = nullptr; // the box of its code
        dicor::TipoValoreD formato;                 // how the writer lays it out
        int32_t caselle = 1;                        // the slots it takes
        int16_t casella = 0;                        // from 0
        int16_t ultimaCasella = 0;
        // Whether the writer aligns its value to the right.
        bool aDestra() const { return formato.allineamento == dicor::TipoValoreD::ADestra; }
    };

    // What the slots' codes name, by the eight bytes of the code as the
    // record holds them: its packed key, its box, its type in the
    // record-type file and the writer's alignment of it. Each is looked up
    // once for every code met, then kept.
    struct VoceCodice {
        const dicor::CasellaModulo *casella = nullptr;
        dicor::TipoValoreD formato;
        bool conTipo = false;     // the record-type file gives it a type
        bool formatoNoto = false; // the writer could read its type
    };
    const VoceCodice &voceCodice(QByteArrayView codice);
    fv::TabellaOttoByte<VoceCodice> codici_{4096};
    QByteArrayView codice(const Riga &r) const { return QByteArrayView(testi_.data() + r.codice, 8); }
    // A defect of a row read back from the D records, after its module and
    // code; located in its box when that is a box of the pages (`casella`).
    void difettoDellaRiga(const Riga &r, bool casella, QString rilievo, bool contenuto = false);
    QByteArrayView valore(const Riga &r) const { return QByteArrayView(testi_.data() + r.valore, r.lunghezza); }

    const Tracciati &tracciati_;
    dicor::TipiRecordD tipiD_;
    const QString fileTracciatiB_;
    const dicor::LettoreTracciati lettoreB_; // one reading for every return
    Valore valore_;
    bool comunicazioni_ = false;
    QString difetto_;
    // Where the record refused at once stands (rifiuto()).
    QString casellaRifiuto_;
    int moduloRifiuto_ = 0;
    qsizetype inizioRilievoRifiuto_ = 0;
    QString nonControllabile_;
    std::vector<DifettoRecord> difetti_;
    size_t difettiDiForma_ = 0; // those of form, at the start of difetti_
    int64_t altriDifetti_ = 0;
    bool altriDiForma_ = false; // one of the rest refuses the return
    int64_t numero_ = 0;
    int64_t dichiarazioni_ = 0;

    // The return being read: its record B, its D records and their values.
    bool aperta_ = false;
    int64_t recordB_ = 0; // the number of its record B
    QByteArray testoB_;
    QByteArray testoD_;
    // The D records where the caller keeps them (impostaRecordStabili), as
    // long as they come in one block; else in testoD_.
    bool stabili_ = false;
    const char *inizioD_ = nullptr;
    qsizetype lunghezzaD_ = 0;
    QByteArrayView recordDLetti() const
    {
        return inizioD_ ? QByteArrayView(inizioD_, lunghezzaD_) : QByteArrayView(testoD_);
    }
    std::string testi_; // grown once, kept from one return to the next
    std::vector<Riga> righe_;
    std::vector<int> moduliRecord_; // the module of each D record
    // Only writing again tells: a byte no record holds, a type the writer
    // cannot read.
    bool soloRiscrivendo_ = false;
    // What the writer writes for record B without a value, and the texts
    // of elements (by element number and text, as a record holds them) that
    // the writer has been seen to write for the value read back from them.
    QByteArray recordBVuoto_;
    std::unordered_set<std::string> elementiB_;
    std::string chiave_;
    std::optional<bool> layoutConforme_;
    // The slots of each module (beyond the form's largest at its end).
    std::array<int64_t, dicor::ModuliMassimi + 2> caselleUsate_{};
    // The modules its D records name, and how many of them are full.
    std::bitset<dicor::ModuliMassimi + 2> moduliConRecord_;
    int64_t recordPieni_ = 0;
    // The rows as the writer's builder takes them, values in UTF-8.
    QByteArray utf8_;
    std::vector<std::pair<qsizetype, qsizetype>> posti_;
    std::vector<dicor::RigaPaginaUtf8> viste_;
    bool rigaAperta_ = false; // the last row may go on in the next slot
    QByteArray codiceSenzaTipo_;

    // The rows the writer built the return's D records from
    // (impostaRigheScritte).
    bool conRigheScritte_ = false;
    std::span<const dicor::RigaPaginaUtf8> righeScritte_;
    QString codiceFiscaleScritto_;
};

} // namespace sendrix
