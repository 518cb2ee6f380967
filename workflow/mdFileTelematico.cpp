#include "workflow/mdFileTelematico.h"
#include "platform/LavoroInCorso.h"
#include "platform/OutsideFile.h"
#include "workflow/mdStampa.h"
#include "app/Progresso.h"
#include "app/ServiziEsterni.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "workflow/ControlloRecord.h"
#include "platform/ItalianText.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace dicor {

namespace {

const QString sorgente = QStringLiteral("mdFileTelematico");
const QString aCapo = QStringLiteral("\r\n");
// The first line of the message of a write that failed.
const QString FileNonCreato = QStringLiteral("Il file telematico non è stato creato.");

[[noreturn]] void errore(const QString &descrizione)
{
    throw fv::FvError(ErrFileTelematico, sorgente, descrizione);
}

// How a return is named in the messages: code, " - ", name and fiscal code.
QString nomeDichiarazione(const VoceCatalogo &v)
{
    return v.codice.trimmed() + QStringLiteral(" - ") + v.ragioneSociale();
}

// The bytes of whole records; a text that the file cannot hold byte for byte
// stops the writing.
QByteArray codifica(const QString &testo)
{
    if (testo.isEmpty() || testo.size() % LunghezzaRecord != 0)
        errore(QStringLiteral("un record non è di %1 caratteri.").arg(LunghezzaRecord));
    if (!fv::cp1252::canEncode(testo))
        errore(CaratteriNonAmmessiNelFile);
    return fv::cp1252::encode(testo);
}

void scrivi(QIODevice &uscita, const QByteArray &byte)
{
    if (uscita.write(byte) != byte.size())
        errore(QStringLiteral("errore nella scrittura del file: ") + fv::outside::fileReason(uscita));
}

// The stored record B of an annual return as the file takes it: 1900
// characters, "A" and CR LF at the end whatever the stored text holds there.
QString recordBArchiviato(const QString &archiviato)
{
    return AllineaSinistra(archiviato, LunghezzaRecord, QStringLiteral(" ")).left(LunghezzaRecord - 3)
        + QStringLiteral("A\r\n");
}

// The record B stored in the catalogue row of `codice` (for a row read
// without it); empty when the row has none.
QString recordBDelCatalogo(Database &db, const QString &codice)
{
    return TestoDiValore(db.Valore(QStringLiteral("SELECT RecordB FROM Catalogo WHERE Codice = ?"), {codice}));
}

// The page rows of a stored annual return in the order of its D records:
// those whose code begins with "V" (or "v"), by module, then by the bytes of
// the code, rows of one module and code in the order they were stored; the
// order of "WHERE NomeCampo LIKE 'V%' ORDER BY Modulo, NomeCampo COLLATE
// BINARY". The rows are read as stored and put in order here only when they
// are not in order already, which costs far less than the engine's sort.
class RighePagina {
public:
    void leggi(Database &db, const QString &tabella)
    {
        testo_.resize(0);
        righe_.clear();
        viste_.clear();
        moduli_.clear();
        if (!leggiComeArchiviate(db, tabella)) {
            testo_.resize(0);
            righe_.clear();
            leggiOrdinate(db, tabella);
        }
        completaListe();
        viste_.reserve(righe_.size());
        piuBasso_ = righe_.empty() ? 0 : std::numeric_limits<int>::max();
        piuAlto_ = 0;
        for (const Riga &r : righe_) {
            viste_.push_back({campo(r), QByteArrayView(testo_).sliced(r.valore, r.lunghezzaValore), r.modulo});
            piuBasso_ = std::min(piuBasso_, r.modulo);
            piuAlto_ = std::max(piuAlto_, r.modulo);
        }
    }

    std::span<const RigaPaginaUtf8> righe() const { return viste_; }
    // The lowest and the highest module of the rows; 0 and 0 without rows.
    int moduloPiuBasso() const { return piuBasso_; }
    int moduloPiuAlto() const { return piuAlto_; }

    // The stored count "B29" when it is a whole number of 1 or more.
    std::optional<int64_t> numeroModuli() const { return NumeroModuliArchiviato(QString::fromUtf8(moduli_)); }
    // The stored count "B29" as it is stored; empty without one.
    const QByteArray &testoNumeroModuli() const { return moduli_; }

private:
    struct Riga {
        qsizetype campo = 0;
        qsizetype lunghezzaCampo = 0;
        qsizetype valore = 0;
        qsizetype lunghezzaValore = 0;
        int modulo = 0;
    };

    QByteArrayView campo(const Riga &r) const { return QByteArrayView(testo_).sliced(r.campo, r.lunghezzaCampo); }

    bool precede(const Riga &a, const Riga &b) const
    {
        if (a.modulo != b.modulo)
            return a.modulo < b.modulo;
        const QByteArrayView ca = campo(a), cb = campo(b);
        return std::string_view(ca.data(), size_t(ca.size())) < std::string_view(cb.data(), size_t(cb.size()));
    }

    void aggiungi(QByteArrayView campo, QByteArrayView valore, int modulo)
    {
        Riga r;
        r.campo = testo_.size();
        r.lunghezzaCampo = campo.size();
        testo_.append(campo);
        r.valore = testo_.size();
        r.lunghezzaValore = valore.size();
        testo_.append(valore);
        r.modulo = modulo;
        righe_.push_back(r);
    }

    // A module with values but without its list of the pages that hold data
    // ("V1000001") gets the list that every save stores, in its place among
    // the codes.
    void completaListe()
    {
        const QByteArrayView codiceLista(sendrix::CodiceListaPagine);
        struct Mancante {
            size_t dove;
            int modulo;
            QByteArray lista;
        };
        std::vector<Mancante> mancanti;
        for (size_t i = 0; i < righe_.size();) {
            size_t j = i;
            bool conLista = false;
            for (; j < righe_.size() && righe_[j].modulo == righe_[i].modulo; ++j)
                conLista = conLista || campo(righe_[j]) == codiceLista;
            if (!conLista) {
                sendrix::PagineConDati pagine;
                size_t dove = j;
                for (size_t k = i; k < j; ++k) {
                    const QByteArrayView c = campo(righe_[k]);
                    pagine.aggiungi(c);
                    if (dove == j && std::string_view(c.data(), size_t(c.size())) > std::string_view(codiceLista.data(), 8))
                        dove = k;
                }
                if (!pagine.vuota())
                    mancanti.push_back({dove, righe_[i].modulo, pagine.lista()});
            }
            i = j;
        }
        // From the last, so that the places found stay where they are.
        for (auto it = mancanti.rbegin(); it != mancanti.rend(); ++it) {
            aggiungi(codiceLista, it->lista, it->modulo);
            const Riga lista = righe_.back();
            righe_.pop_back();
            righe_.insert(righe_.begin() + qsizetype(it->dove), lista);
        }
    }

    // The rows as stored, put in order; false when a module is not a whole
    // number, whose order only the engine's sort gives.
    bool leggiComeArchiviate(Database &db, const QString &tabella)
    {
        const auto lettura =
            db.Leggi(QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ") + IdentificatoreSql(tabella));
        bool ordinate = true;
        while (lettura->Avanza()) {
            if (lettura->Tipo(0) != Lettura::ColonnaTesto)
                continue;
            const QByteArrayView codice = lettura->Utf8(0);
            if (codice.compare("B29", Qt::CaseInsensitive) == 0) {
                moduli_ = lettura->Tipo(1) == Lettura::ColonnaTesto ? lettura->Utf8(1).toByteArray()
                                                                   : TestoDiValore(lettura->Campo(1)).toUtf8();
                continue;
            }
            if (codice.isEmpty() || (codice[0] != 'V' && codice[0] != 'v'))
                continue;
            const std::optional<qint64> modulo = lettura->Intero(2);
            if (!modulo || *modulo < std::numeric_limits<int>::min() || *modulo > std::numeric_limits<int>::max())
                return false;
            switch (lettura->Tipo(1)) {
            case Lettura::ColonnaTesto:
                aggiungi(codice, lettura->Utf8(1), int(*modulo));
                break;
            case Lettura::ColonnaNulla:
                aggiungi(codice, {}, int(*modulo));
                break;
            default:
                aggiungi(codice, TestoDiValore(lettura->Campo(1)).toUtf8(), int(*modulo));
            }
            ordinate = ordinate && (righe_.size() < 2 || !precede(righe_.back(), righe_[righe_.size() - 2]));
        }
        if (!ordinate)
            std::stable_sort(righe_.begin(), righe_.end(), [this](const Riga &a, const Riga &b) { return precede(a, b); });
        return true;
    }

    void leggiOrdinate(Database &db, const QString &tabella)
    {
        const auto lettura = db.Leggi(QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ") + IdentificatoreSql(tabella)
                                      + QStringLiteral(" WHERE NomeCampo LIKE 'V%' ORDER BY Modulo, NomeCampo COLLATE BINARY"));
        while (lettura->Avanza())
            aggiungi(lettura->Campo(0).toString().toUtf8(), TestoDiValore(lettura->Campo(1)).toUtf8(),
                     lettura->Campo(2).toInt());
        moduli_ = TestoDiValore(db.Valore(QStringLiteral("SELECT Valore FROM ") + IdentificatoreSql(tabella)
                                          + QStringLiteral(" WHERE NomeCampo = 'B29'"))).toUtf8();
    }

    QByteArray testo_;
    QByteArray moduli_;
    int piuBasso_ = 0;
    int piuAlto_ = 0;
    std::vector<Riga> righe_;
    std::vector<RigaPaginaUtf8> viste_;
};

// The findings of the content check of one return, as the list of the
// returns left out shows them: at most a few, and how many more there are.
QString testoRilievi(const VoceCatalogo &voce, const Rilievi &rilievi)
{
    constexpr size_t mostrati = 5;
    QStringList righe;
    for (size_t i = 0; i < rilievi.size() && i < mostrati; ++i)
        righe << QStringLiteral("   ")
                + RilievoDaAprire(rilievi[i].campo, rilievi[i].modulo, false, rilievi[i].Rilievo(), rilievi[i].Testo());
    if (rilievi.size() > mostrati)
        righe << QStringLiteral("   ... e altre %1 caselle").arg(rilievi.size() - mostrati);
    return nomeDichiarazione(voce) + aCapo + righe.join(aCapo);
}

// The fault of a stored return's number of modules ("B29") by the rule of
// its box, as the list of the returns left out shows it; nullopt when it is
// a number of modules, or none is stored (the modules its rows fill count
// then). Over a count that is none (0, a text) the save worked out no
// module's values: when they disagree, the count is the fault to name.
std::optional<QString> difettoNumeroModuli(const RighePagina &pagine)
{
    const QString testo = QString::fromUtf8(pagine.testoNumeroModuli()).trimmed();
    const RegolaCasella *regola = RegolaDellaCasella(u"B29");
    if (testo.isEmpty() || !regola)
        return std::nullopt;
    const QString difetto = DifettoDelValore(*regola, ValoreDellaCasella(*regola, testo));
    if (difetto.isEmpty())
        return std::nullopt;
    const QString rilievo = QStringLiteral("\"%1\" %2").arg(testo, difetto);
    return QStringLiteral("   ")
        + RilievoDaAprire(QStringLiteral("B29"), 0, false, rilievo, QStringLiteral("B29, il numero dei moduli: ") + rilievo);
}

// The content check of a stored return's rows, over the module count of the
// record B written with them (`numeroModuli`, ModuliDaControllare): nullopt
// when they agree with the calculation model, else the return's findings as
// testoRilievi gives them; rows of a module the return cannot have are one.
// `valori` is the table the check fills, kept from one return to the next.
std::optional<QString> rilieviArchiviati(const VoceCatalogo &voce, const RighePagina &pagine,
                                         std::optional<int64_t> numeroModuli, ValoriInMemoria &valori)
{
    valori.Svuota();
    const int64_t moduli = ModuliDaControllare(numeroModuli, pagine.moduloPiuAlto());
    // A return without page rows names no module.
    const QString errati = !pagine.righe().empty()
        ? ModuliNonAmmessi(moduli, pagine.moduloPiuBasso(), pagine.moduloPiuAlto())
        : moduli > ModuliMassimi ? ModuliNonAmmessi(moduli, 1, 1)
                                 : QString();
    if (!errati.isEmpty()) {
        // A stored count beyond the form's, or rows of a module beyond the
        // count: the count is what the user mends, on Dati anagrafici. Rows
        // of a module no count can hold stand in no box.
        const bool nelNumero = numeroModuli
            && (moduli > ModuliMassimi || (pagine.moduloPiuBasso() >= 1 && pagine.moduloPiuAlto() <= ModuliMassimi));
        return testoRilievi(voce, {{Discordanza::ModuliErrati, 0, nelNumero ? QStringLiteral("B29") : QString(), {},
                                    {}, errati}});
    }
    for (const RigaPaginaUtf8 &r : pagine.righe())
        valori.ImpostaTesto(r.nomeCampo, r.modulo, r.valore);
    const Rilievi rilievi = ControllaValori(valori, int(moduli));
    if (rilievi.empty())
        return std::nullopt;
    return testoRilievi(voce, rilievi);
}

// What the companion would refuse in the records of one return (`byte`, its
// record B and D records), as the list of the returns left out shows it:
// every defect, each with its record and box; nullopt when it accepts them.
// `controllo` serves every return of a file.
std::optional<QString> difettiRecord(const QByteArray &byte, sendrix::RecordScrivibili &controllo)
{
    QStringList difetti;
    const int64_t primo = controllo.numero() + 1;
    const auto quale = [&](int64_t record) {
        return record <= primo ? QStringLiteral("record B") : QStringLiteral("record D %1").arg(record - primo);
    };
    // By the page to open; in the check's words, with its record, where no
    // page shows the box.
    const auto parole = [&](const sendrix::DifettoRecord &d) {
        return RilievoDaAprire(d.casella, d.modulo, d.comunicazione, d.rilievo(),
                               quale(d.record) + QStringLiteral(", ") + d.testo);
    };
    const QByteArrayView record(byte);
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= record.size(); inizio += LunghezzaRecord) {
        if (!controllo.record(record.sliced(inizio, LunghezzaRecord)))
            difetti << parole(controllo.rifiuto());
    }
    controllo.chiudi();
    if (!controllo.nonControllabile().isEmpty())
        difetti << controllo.nonControllabile();
    for (const sendrix::DifettoRecord &d : controllo.difetti())
        difetti << parole(d);
    if (controllo.altriDifetti() > 0)
        difetti << sendrix::AltriDifetti(controllo.altriDifetti());
    if (difetti.isEmpty())
        return std::nullopt;
    for (QString &d : difetti)
        d.prepend(QStringLiteral("   "));
    return difetti.join(aCapo);
}

// The words of a writing's messages: a supply speaks of its file, a print
// of the print. The questions agree in number with the returns they name
// and with the others that would be written.
struct Parole {
    bool stampa = false;
    QString titolo;
    QString nonScritto;   // the first line of the message of a write that failed
    QString doveScritti;  // where the records of a return would go

    // Opens the list of the `n` returns that cannot be read.
    QString illeggibili(qsizetype n) const
    {
        return (n == 1 ? QStringLiteral("I dati della seguente dichiarazione")
                       : QStringLiteral("I dati delle seguenti dichiarazioni"))
            + (stampa ? QStringLiteral(" non possono essere letti e non verranno stampati:")
                      : QStringLiteral(" non possono essere letti e non verranno inseriti nel file telematico:"));
    }
    // Asks to go on with the `altre` others.
    QString conAltre(qsizetype altre) const
    {
        const QString quali = altre == 1 ? QStringLiteral("l'altra dichiarazione") : QStringLiteral("le altre dichiarazioni");
        return stampa ? QStringLiteral("Stampare ugualmente ") + quali + u'?'
                      : QStringLiteral("Creare ugualmente il file con ") + quali + u'?';
    }
    // Asks to go on without the `n` returns that fail the check, writing the
    // `altre` others.
    QString senzaQueste(qsizetype n, qsizetype altre) const
    {
        if (stampa)
            return (altre == 1 ? QStringLiteral("Stampare l'altra dichiarazione")
                               : QStringLiteral("Stampare le altre dichiarazioni"))
                + (n == 1 ? QStringLiteral(" senza questa?") : QStringLiteral(" senza queste?"))
                + QStringLiteral(" (No: non viene stampato nulla)");
        return (n == 1 ? QStringLiteral("Creare il file senza questa dichiarazione?")
                       : QStringLiteral("Creare il file senza queste dichiarazioni?"))
            + QStringLiteral(" (No: il file non viene creato)");
    }
};

Parole paroleDi(bool stampa)
{
    if (stampa)
        return {true, TitoloStampa, QStringLiteral("La stampa non è stata eseguita."),
                QStringLiteral("nel file di stampa")};
    return {false, TitoloFileTelematico, FileNonCreato, QStringLiteral("nel file telematico")};
}

// The message that closes a write that failed.
void segnalaErrore(const Parole &parole, const QString &testo, const QStringList &elenco = {})
{
    if (elenco.isEmpty())
        fv::MsgBox(parole.nonScritto + aCapo + testo, fv::vbCritical, parole.titolo);
    else
        fv::MsgBoxElenco(parole.nonScritto + aCapo + testo, elenco, QString(), fv::vbCritical, parole.titolo);
}

// Supply numbers stored for a kind of return: per code.
struct FornitureArchiviate {
    QList<std::pair<QString, int>> perCodice;
    std::optional<int> piuAlta;
    QList<int> usate;
    // The annual returns holding a number that the list of annual returns
    // leaves out (no stored record B, or no annual return at all).
    QList<std::pair<VoceCatalogo, int>> fuoriElenco;
};

FornitureArchiviate leggiForniture(bool comunicazione)
{
    const QString colonna = comunicazione ? QStringLiteral("CodiceFornituraIVC") : QStringLiteral("CodiceFornitura");
    FornitureArchiviate f;
    auto rs = DatabaseRegistrato(ChiaveDbIva)
                  .OpenRecordset(QStringLiteral("SELECT Codice, ") + colonna
                                     + QStringLiteral(", Denominazione, CodiceFiscale, RecordB, CampiCompilati "
                                                      "FROM Catalogo WHERE ")
                                     + colonna + QStringLiteral(" IS NOT NULL"),
                                 dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::optional<int> n = NumeroFornitura(rs->Campo(1).toString());
        if (!n)
            continue;
        if (!comunicazione) {
            VoceCatalogo v;
            v.codice = rs->Campo(0).toString().trimmed();
            v.denominazione = rs->Campo(2).toString().trimmed();
            v.codiceFiscale = rs->Campo(3).toString().trimmed();
            v.recordB = rs->Campo(4).toString();
            v.campiCompilati = rs->Campo(5).toInt();
            if (!HaDichiarazioneAnnuale(v))
                f.fuoriElenco.append({v, *n});
        }
        f.perCodice.append({rs->Campo(0).toString().trimmed(), *n});
        f.usate.append(*n);
        if (!f.piuAlta || *n > *f.piuAlta)
            f.piuAlta = n;
    }
    return f;
}

} // namespace

QString NomeFileTelematico(bool stampa, bool comunicazione, int numeroFornitura)
{
    if (stampa)
        return QStringLiteral("DICOR20") + QStringLiteral("16") + QStringLiteral(".DAT");
    return (comunicazione ? QStringLiteral("IVC") : QStringLiteral("IVA")) + QStringLiteral("16")
        + TestoFornitura(numeroFornitura) + QStringLiteral(".FV");
}

QString PercorsoFileTelematico(bool stampa, bool comunicazione, int numeroFornitura)
{
    QString cartella = Percorsi(PercorsoProgramma);
    if (cartella.isEmpty())
        cartella = fv::places::dataDir();
    return fv::places::withSlash(cartella) + NomeFileTelematico(stampa, comunicazione, numeroFornitura);
}

ConteggioRecord ScriviRecordFile(QIODevice &uscita, const QList<VoceCatalogo> &voci, bool comunicazione,
                                 bool saltaMancanti, const std::function<void()> &passo, bool controllaContenuto)
{
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    const QString famiglia = comunicazione ? QStringLiteral("Comunicazione0") : QStringLiteral("Dichiarazione0");
    // One reading of the record-type files for every return of the file.
    const LettoreTracciati fileTracciati(PercorsoFileTracciati(NomeFileTracciatiB));
    TipiRecordD tipiD(PercorsoFileTracciati(NomeFileTipiD));
    RighePagina pagine;
    ValoriInMemoria valori;
    // Each return's records go through the check the companion runs too before
    // they are written: the file holds only records it accepts.
    const sendrix::Tracciati tracciati(fv::places::programDir());
    sendrix::RecordScrivibili controlloRecord(tracciati);
    controlloRecord.impostaComunicazioni(comunicazione);
    // Each return's records stay in its block until its check is over.
    controlloRecord.impostaRecordStabili(true);

    ConteggioRecord conteggio;
    scrivi(uscita, codifica(CreaRecordA(comunicazione ? QStringLiteral("IVC10") : QStringLiteral("IVA16"))));
    for (const VoceCatalogo &voce : voci) {
        std::unique_ptr<Recordset> righe;
        try {
            const QString tabella = NomeTabellaDelCodice(famiglia, voce.codice);
            if (!db.EsisteTabella(tabella)) {
                if (!saltaMancanti)
                    conteggio.escluse.append(nomeDichiarazione(voce));
                if (passo)
                    passo();
                continue;
            }
            if (comunicazione)
                righe = db.OpenRecordset(QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ")
                                             + IdentificatoreSql(tabella) + QStringLiteral(" ORDER BY NomeCampo"),
                                         dbOpenSnapshot);
            else
                pagine.leggi(db, tabella);
        } catch (const fv::FvError &) {
            conteggio.escluse.append(nomeDichiarazione(voce));
            if (passo)
                passo();
            continue;
        }

        // The record B written for an annual return: the one stored.
        QString recordB;
        try {
            if (!comunicazione)
                recordB = recordBArchiviato(voce.sintesiB ? recordBDelCatalogo(db, voce.codice) : voce.recordB);
        } catch (const fv::FvError &e) {
            errore(QStringLiteral("La dichiarazione ") + nomeDichiarazione(voce)
                   + QStringLiteral(" non può essere scritta: ") + e.description());
        }
        // Its module count, as stored: a record B without one lacks a box
        // Dati anagrafici requires, and the check of the records leaves the
        // return out naming it (none is made up from the rows).
        std::optional<int64_t> numeroModuli;
        if (!comunicazione) {
            const auto [inizio, larghezza] = ColonneElementoRecordB(ElementoModuliRecordB);
            numeroModuli = NumeroModuliRecordB(QByteArrayView(recordB.mid(inizio, larghezza).toLatin1()));
        }
        // The stored computed boxes must agree with what they come from,
        // over the module count of that record B.
        if (!comunicazione && controllaContenuto) {
            if (std::optional<QString> rilievi = rilieviArchiviati(voce, pagine, numeroModuli, valori)) {
                // Values stale over a stored count that is none: the count
                // is what to mend, and what the user is told.
                if (std::optional<QString> difetto = difettoNumeroModuli(pagine))
                    rilievi = nomeDichiarazione(voce) + aCapo + *difetto;
                conteggio.incoerenti.append(std::move(*rilievi));
                if (passo)
                    passo();
                continue;
            }
        }

        QByteArray byte;
        int32_t recordD = 0;
        try {
            if (comunicazione) {
                CampiIntestazione campi;
                campi.reserve(righe->RecordCount());
                for (; !righe->Eof(); righe->MoveNext()) {
                    const QString valore = TestoDiValore(righe->Campo(1));
                    if (!valore.isEmpty())
                        campi.append({righe->Campo(0).toString(), valore});
                }
                byte = codifica(CreaRecordB(campi, true, fileTracciati));
                AvanzaProgresso();
            } else {
                // The stored record B, built from the values at their save:
                // its fillers blank, whatever the stored text holds there.
                // It is not built again here: the check of the records
                // builds it from the values it reads back.
                RiempitiviDelRecordB(recordB, fileTracciati);
                byte = codifica(recordB);
                AvanzaProgresso();
                const std::span<const RigaPaginaUtf8> righePagina = pagine.righe();
                byte.reserve(byte.size() + (qsizetype(righePagina.size()) / 50 + 2) * LunghezzaRecord);
                recordD = AccodaRecordD(byte, righePagina, voce.codiceFiscale.trimmed(), false, tipiD);
                // One step per row read, shown once the return's records are made.
                if (!righePagina.empty())
                    ImpostaProgresso(ValoreProgresso() + int(righePagina.size()));
            }
        } catch (const fv::FvError &e) {
            // A value that the records cannot hold leaves this return out;
            // a missing record-type file stops the whole file.
            if (e.number() == fv::ErrFileNotFound)
                errore(QStringLiteral("La dichiarazione ") + nomeDichiarazione(voce)
                       + QStringLiteral(" non può essere scritta: ") + e.description());
            conteggio.incoerenti.append(nomeDichiarazione(voce) + aCapo + QStringLiteral("   ") + e.description());
            if (passo)
                passo();
            continue;
        }
        if (controllaContenuto) {
            if (!comunicazione)
                controlloRecord.impostaRigheScritte(pagine.righe(), voce.codiceFiscale.trimmed(), tipiD);
            if (std::optional<QString> difetti = difettiRecord(byte, controlloRecord)) {
                conteggio.incoerenti.append(nomeDichiarazione(voce) + aCapo + *difetti);
                if (passo)
                    passo();
                continue;
            }
        }
        scrivi(uscita, byte);
        ++conteggio.recordB;
        conteggio.recordD += recordD;
        conteggio.scritte.append(voce);
        if (passo)
            passo();
    }
    scrivi(uscita, codifica(CreaRecordZ(conteggio.recordB, conteggio.recordD)));
    return conteggio;
}

std::optional<int64_t> NumeroModuliArchiviato(const QString &b29)
{
    const std::optional<fv::Currency> n = fv::italiano::parseAmount(b29.trimmed());
    return n && n->fraction() == 0 && n->units() >= 1 ? std::optional<int64_t>(n->units()) : std::nullopt;
}

ControlloArchiviate ControllaDichiarazioniArchiviate(const QList<VoceCatalogo> &voci)
{
    ControlloArchiviate esito;
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    RighePagina pagine;
    ValoriInMemoria valori;
    for (const VoceCatalogo &voce : voci) {
        std::optional<QString> rilievi;
        try {
            const QString tabella = NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"), voce.codice);
            if (db.EsisteTabella(tabella)) {
                pagine.leggi(db, tabella);
                rilievi = rilieviArchiviati(voce, pagine, pagine.numeroModuli(), valori);
            }
        } catch (const fv::FvError &) {
            // Values that cannot be read: whoever reads them tells.
        }
        if (rilievi)
            esito.incoerenti.append(std::move(*rilievi));
        else
            esito.coerenti.append(voce);
    }
    return esito;
}

QString RilievoDaAprire(const QString &casella, int modulo, bool comunicazione, QStringView rilievo,
                        const QString &testo)
{
    const std::optional<QString> dove = CasellaSullaPagina(casella, modulo, comunicazione);
    if (!dove)
        return testo;
    QString parole = *dove + QStringLiteral(": ");
    parole += rilievo;
    return parole;
}

bool ProseguireSenzaIncoerenti(const QStringList &incoerenti, bool altre, const QString &titolo,
                               const QString &fallito, const QString &domanda, const QString &doveScritti)
{
    const QString testo = (incoerenti.size() == 1 ? QStringLiteral("Nella seguente dichiarazione")
                                                   : QStringLiteral("Nelle seguenti dichiarazioni"))
        + QStringLiteral(" alcuni valori calcolati non concordano con i dati da cui derivano, alcuni valori "
                         "superano il loro limite o non possono essere scritti ")
        + doveScritti + QStringLiteral(" (aprire e confermare i quadri indicati):");
    if (!altre) {
        fv::MsgBoxElenco(fallito + aCapo + testo, incoerenti, QString(), fv::vbCritical, titolo);
        return false;
    }
    // Enter goes on with the others, Esc writes nothing.
    return fv::MsgBoxElenco(testo, incoerenti, domanda, fv::vbYesNo | fv::vbExclamation | fv::vbDefaultButton1,
                            titolo)
        == fv::vbYes;
}

std::optional<int> FornituraPiuAltaArchiviata(bool comunicazione, QList<int> *usate)
{
    try {
        FornitureArchiviate f = leggiForniture(comunicazione);
        if (usate)
            *usate = std::move(f.usate);
        return f.piuAlta;
    } catch (const fv::FvError &) {
        return std::nullopt;
    }
}

EsitoFile CreaFileTelematico(const RichiestaFile &richiesta, const std::function<void(bool)> &attesa)
{
    const fv::LavoroInCorso lavoro;
    EsitoFile esito;
    if (richiesta.voci.isEmpty()) {
        esito.stato = EsitoFile::Rinunciato;
        return esito;
    }
    const bool fornitura = !richiesta.stampa;
    const Parole parole = paroleDi(richiesta.stampa);
    const QString percorso =
        PercorsoFileTelematico(richiesta.stampa, richiesta.comunicazione, richiesta.numeroFornitura);
    esito.percorso = percorso;
    if (fornitura && (richiesta.numeroFornitura < 0 || richiesta.numeroFornitura > 999)) {
        segnalaErrore(parole, QStringLiteral("Il codice della fornitura deve essere un numero da 0 a 999."));
        return esito;
    }
    if (!fv::places::ensureDir(QFileInfo(percorso).absolutePath())) {
        segnalaErrore(parole, QStringLiteral("Impossibile creare la cartella ") + QFileInfo(percorso).absolutePath()
                      + u'.');
        return esito;
    }
    if (fornitura && QFileInfo::exists(percorso)
        && fv::MsgBox(QStringLiteral("Il file telematico ") + percorso + QStringLiteral(" esiste già.") + aCapo
                          + QStringLiteral("Sostituirlo con la nuova fornitura?"),
                      fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2, TitoloFileTelematico)
               != fv::vbYes) {
        esito.stato = EsitoFile::Rinunciato;
        return esito;
    }
    // The open communication would stand for none of those written.
    if (richiesta.comunicazione)
        ChiudiDichiarazione(false);

    if (attesa)
        attesa(true);
    const int massimo = int(std::min<qint64>(std::max<qint64>(richiesta.peso, 0) + 1, std::numeric_limits<int>::max()));
    MostraProgresso(0, massimo, QStringLiteral("Attendere prego, preparazione dei dati in corso...   "));
    QSaveFile file(percorso);
    QString problema;
    try {
        if (!file.open(QIODevice::WriteOnly))
            errore(QStringLiteral("Impossibile creare il file ") + percorso + QStringLiteral(": ")
                   + fv::outside::fileReason(file));
        esito.conteggio = ScriviRecordFile(file, richiesta.voci, richiesta.comunicazione, richiesta.stampa,
                                           [] { QCoreApplication::processEvents(); });
    } catch (const fv::FvError &e) {
        problema = e.description();
    }
    NascondiProgresso();
    if (attesa)
        attesa(false);
    if (!problema.isEmpty()) {
        file.cancelWriting();
        segnalaErrore(parole, problema);
        return esito;
    }

    const ConteggioRecord &conteggio = esito.conteggio;
    if (!conteggio.escluse.isEmpty()) {
        if (conteggio.scritte.isEmpty()) {
            file.cancelWriting();
            segnalaErrore(parole,
                          conteggio.escluse.size() == 1
                              ? QStringLiteral("I dati della dichiarazione selezionata non possono essere letti:")
                              : QStringLiteral("I dati delle dichiarazioni selezionate non possono essere letti:"),
                          conteggio.escluse);
            return esito;
        }
        // Enter goes on with the others, Esc writes nothing.
        if (fv::MsgBoxElenco(parole.illeggibili(conteggio.escluse.size()), conteggio.escluse,
                             parole.conAltre(conteggio.scritte.size()),
                             fv::vbYesNo | fv::vbExclamation | fv::vbDefaultButton1, parole.titolo)
            != fv::vbYes) {
            file.cancelWriting();
            esito.stato = EsitoFile::Rinunciato;
            return esito;
        }
    }

    if (!conteggio.incoerenti.isEmpty()
        && !ProseguireSenzaIncoerenti(conteggio.incoerenti,
                                      !conteggio.scritte.isEmpty(), parole.titolo,
                                      parole.nonScritto,
                                      parole.senzaQueste(conteggio.incoerenti.size(), conteggio.scritte.size()),
                                      parole.doveScritti)) {
        file.cancelWriting();
        esito.stato = conteggio.scritte.isEmpty() ? EsitoFile::Errore : EsitoFile::Rinunciato;
        return esito;
    }

    if (!fornitura) {
        if (!file.commit()) {
            segnalaErrore(parole, QStringLiteral("Errore nella scrittura del file ") + percorso + QStringLiteral(": ")
                          + fv::outside::fileReason(file));
            return esito;
        }
        esito.stato = EsitoFile::Scritto;
        return esito;
    }

    // The numbers go into the catalogue under the database's write lock,
    // taken by the first change: no other installation can store a number
    // between the check below and the commit.
    const QString testoNumero = TestoFornitura(richiesta.numeroFornitura);
    const QString colonna =
        richiesta.comunicazione ? QStringLiteral("CodiceFornituraIVC") : QStringLiteral("CodiceFornitura");
    bool fileInPosto = false;
    QString fase = QStringLiteral("Il codice della fornitura non può essere registrato nell'archivio: ");
    try {
        Database &db = DatabaseRegistrato(ChiaveDbIva);
        // Nothing is written into a catalogue that cannot be read.
        ControllaTabellaLeggibile(ChiaveDbIva, ChiaveCatalogo);
        IniziaTransazione(ChiaveDbIva);
        const QString aggiorna = QStringLiteral("UPDATE Catalogo SET ") + colonna + QStringLiteral(" = ? WHERE Codice = ?");
        QSet<QString> scritte;
        for (const VoceCatalogo &v : conteggio.scritte) {
            db.Execute(aggiorna, {testoNumero, v.codice});
            scritte.insert(v.codice.trimmed().toCaseFolded());
        }
        const FornitureArchiviate archiviate = leggiForniture(richiesta.comunicazione);
        const bool nota = richiesta.fornitureNote.contains(richiesta.numeroFornitura);
        const bool presa = !nota && std::any_of(archiviate.perCodice.begin(), archiviate.perCodice.end(), [&](const auto &p) {
            return p.second == richiesta.numeroFornitura && !scritte.contains(p.first.toCaseFolded());
        });
        if (presa) {
            AnnullaTransazione(ChiaveDbIva);
            file.cancelWriting();
            // The highest number stored by others, this supply's rows aside.
            std::optional<int> piuAlta;
            QList<int> usate;
            for (const auto &[codice, n] : archiviate.perCodice)
                if (!scritte.contains(codice.toCaseFolded())) {
                    usate.append(n);
                    if (!piuAlta || n > *piuAlta)
                        piuAlta = n;
                }
            esito.nuovoNumero = ProssimaFornitura(piuAlta, usate);
            esito.stato = EsitoFile::Occupato;
            // A return that the list leaves out may hold the number since
            // long before: it is named, with what keeps it out of the list.
            QString causa = QStringLiteral(" è stato assegnato nel frattempo a un'altra fornitura da un'altra "
                                           "postazione");
            for (const auto &[v, n] : archiviate.fuoriElenco)
                if (n == richiesta.numeroFornitura && !scritte.contains(v.codice.toCaseFolded())) {
                    causa = QStringLiteral(" è registrato nell'archivio per la dichiarazione ") + nomeDichiarazione(v)
                        + QStringLiteral(", che non compare nell'elenco perché ")
                        + (v.recordB.trimmed().isEmpty()
                               ? QStringLiteral("il suo frontespizio non è archiviato (aprirla e salvarla per "
                                                "archiviarlo)")
                               : QStringLiteral("non contiene la dichiarazione annuale"));
                    break;
                }
            fv::MsgBox(QStringLiteral("Il codice fornitura ") + testoNumero + causa
                           + QStringLiteral(": il file telematico non è stato creato.") + aCapo
                           + QStringLiteral("Il codice ora proposto è ") + TestoFornitura(esito.nuovoNumero)
                           + QStringLiteral(": confermare per creare la fornitura con questo codice."),
                       fv::vbExclamation, TitoloFileTelematico);
            return esito;
        }
        if (!file.commit()) {
            fase.clear();
            errore(QStringLiteral("Errore nella scrittura del file ") + percorso + QStringLiteral(": ")
                   + fv::outside::fileReason(file));
        }
        fileInPosto = true;
        ConfermaTransazione(ChiaveDbIva);
    } catch (const fv::FvError &e) {
        if (LivelloTransazione() > 0) {
            try {
                AnnullaTransazione(ChiaveDbIva);
            } catch (const fv::FvError &) {
            }
        }
        if (fileInPosto)
            QFile::remove(percorso);
        else
            file.cancelWriting();
        segnalaErrore(parole, fase + e.description());
        return esito;
    }
    esito.stato = EsitoFile::Scritto;
    return esito;
}

} // namespace dicor
