#include "workflow/mdImportazione.h"
#include "app/CatalogoPagine.h"
#include "app/FinestraPrincipale.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/FVCodiceFiscale.h"
#include "classlib/cInifile.h"
#include "pages/RegoleCaselle.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include "workflow/TracciatiRecord.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>

namespace dicor {

namespace {

const QString kTitolo = QStringLiteral("Importazione dati");
const QString kChiaveImpostazione = QStringLiteral("PathImportazione");

// ------------------------------------------------------------ previous year

const QString kDbPrecedente = QStringLiteral("IvaPrecedente");
const QString kCatalogoPrecedente = QStringLiteral("CatalogoPrecedente");
const QString kDichiarazionePrecedente = QStringLiteral("DichiarazionePrecedente");

bool elementoEscluso(int n)
{
    return (n >= 26 && n <= 28) || (n >= 76 && n <= 80) || n == 90;
}

// The header code a previous-year row is stored under ("B24m" -> "B24m"),
// empty when the row is not a header element or is one never copied.
QString codiceIntestazione(const QString &nomeCampo)
{
    if (!nomeCampo.startsWith(u'B'))
        return QString();
    qsizetype fine = 1;
    while (fine < nomeCampo.size() && fine < 10 && nomeCampo[fine].isDigit())
        ++fine;
    bool ok = false;
    const int numero = nomeCampo.mid(1, fine - 1).toInt(&ok);
    if (!ok || elementoEscluso(numero))
        return QString();
    QString codice = u'B' + QString::number(numero);
    const QChar ultimo = nomeCampo.back();
    if (nomeCampo.size() > 1 && ultimo.isLetter() && ultimo.unicode() < 128)
        codice += ultimo;
    return codice;
}

void chiudiPrecedente()
{
    ChiudiTabellaSeAperta(kCatalogoPrecedente);
    ChiudiTabellaSeAperta(kDichiarazionePrecedente);
    if (DatabaseAperto(kDbPrecedente)) {
        try {
            ChiudiDatabase(kDbPrecedente, false);
        } catch (const fv::FvError &) {
        }
    }
}

// --------------------------------------------------------------- DM110 lines

// The pages that the accounting product's lines may fill.
const QStringList kPagineImportate = {QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("VE"),
                                      QStringLiteral("VF"), QStringLiteral("VH"), QStringLiteral("VL"),
                                      QStringLiteral("VT")};
const QString kIntestazione = QStringLiteral("IVA");

// The collection a change goes to: the header, the communication, or (a
// single page) the page or module `modulo` of a page with modules; nullptr
// for anything else.
DatiQuadro *collezione(const QString &quadro, int modulo)
{
    if (quadro == kIntestazione)
        return &collIVA;
    if (quadro == QLatin1String("IVC"))
        return &collIVC;
    const DescrizionePagina *pagina = PaginaDaLettere(quadro);
    if (!pagina || !kPagineImportate.contains(quadro))
        return nullptr;
    return pagina->modulo(pagina->conModuli() ? modulo : 1);
}

// How an imported value is held, by the field's type in the record-type file.
enum class Genere {
    Importo,  // whole euros (type NU of an amount, Nn)
    Numero,   // a number with decimals (NP)
    Cifre,    // a numeric code: digits, kept as text
    Testo,    // anything else: the text as it is
};

// A value an import gives a box: as the page would keep it (codes and
// identifiers in capitals, a date as dd/mm/yyyy), and the reason the box
// cannot hold it, empty when it can. A control character (a TAB in a name)
// is never corrected away but refused; a box no page edits takes any value
// in the characters of the records.
struct ValoreImportato {
    QString valore;
    QString difetto;
};

ValoreImportato perLaCasella(const QString &codice, ModuloDiCasella modello, const QString &valore)
{
    if (QString d = DifettoDeiCaratteri(valore); !d.isEmpty())
        return {valore, d};
    const RegolaCasella *r = RegolaDellaCasella(codice, modello);
    if (!r)
        return {valore, {}};
    QString v = ValoreDellaCasella(*r, valore);
    QString d = DifettoDelValore(*r, v);
    // The value itself where it helps to find it.
    if (!d.isEmpty())
        d = QStringLiteral("\"") + v + QStringLiteral("\" ") + d;
    return {std::move(v), std::move(d)};
}

// The reason an amount cannot stand in its box (a sign where the box takes
// none); empty when it can.
QString difettoImporto(const QString &codice, ModuloDiCasella modello, fv::Currency importo)
{
    const RegolaCasella *r = RegolaDellaCasella(codice, modello);
    if (r && r->genere == RegolaCasella::Genere::Importo && !r->conSegno && importo.isNegative())
        return QStringLiteral("\"") + fv::italiano::amountText(importo) + QStringLiteral("\" il segno non è ammesso");
    return {};
}

void applicaModifiche(const QList<ModificaDato> &modifiche)
{
    for (const ModificaDato &m : modifiche) {
        DatiQuadro *q = collezione(m.quadro, m.modulo);
        if (!q)
            continue;
        if (m.campo.isEmpty())
            q->Clear();
        else if (!m.valore.isValid())
            q->Rimuovi(m.campo);
        else
            AggiungiDato(*q, m.campo, m.valore);
    }
}

// Ends what is left of the transactions begun since `livello`.
void annullaFinoA(int livello)
{
    while (LivelloTransazione() > livello) {
        try {
            AnnullaTransazione();
        } catch (const fv::FvError &) {
        }
    }
}

// The file becomes "<NAME IN UPPER CASE>.OLD" in its folder; an earlier copy
// of that name goes first.
bool rinominaInOld(const QString &file)
{
    const QFileInfo fi(file);
    QString nome = fi.fileName().toUpper();
    const qsizetype punto = nome.lastIndexOf(u'.');
    nome = (punto >= 0 ? nome.left(punto) : nome) + QStringLiteral(".OLD");
    const QString destinazione = fi.absolutePath() + u'/' + nome;
    if (destinazione == fi.absoluteFilePath())
        return false;
    QFile::remove(destinazione);
    return QFile::rename(file, destinazione);
}

void azzeraImpostazione()
{
    try {
        SalvaImpostazione(kChiaveImpostazione, 1, QStringLiteral(" "));
    } catch (const fv::FvError &) {
        // The setting stays: the import is offered again at the next start,
        // where the renamed files are no longer found.
    }
}

// Largest DM110 file read: far beyond what one firm's return can hold.
constexpr qint64 kDimensioneMassima = 16 * 1024 * 1024;
// Largest CAD2015.INI read: one section of a few short keys.
constexpr qint64 kDimensioneMassimaComunicazione = 64 * 1024;

// Why an export file could not be read or is no text, as the log and the
// messages say it; empty when it was read as text.
QString motivoLettura(const QString &file, const fv::outside::FileRead &letto, qint64 limite)
{
    using fv::outside::ReadResult;
    switch (letto.result) {
    case ReadResult::Ok:
        return QString();
    case ReadResult::Missing:
        return QStringLiteral("il file non esiste o è un collegamento che non porta a nessun file");
    case ReadResult::NotRegular:
        if (QFileInfo(file).isDir())
            return MotivoCartella;
        return QStringLiteral("il nome non indica un file ordinario ma una cartella, un dispositivo o una coda");
    case ReadResult::TooLarge:
        return QStringLiteral("il file è troppo grande (oltre ") + QString::number(limite / 1024)
               + QStringLiteral(" KB)");
    case ReadResult::Unreadable:
        break;
    }
    return QStringLiteral("impossibile leggere il file (") + letto.error + u')';
}

QString motivoTesto(fv::outside::TextKind tipo)
{
    using fv::outside::TextKind;
    if (tipo == TextKind::Utf16)
        return QStringLiteral("il file è scritto in UTF-16 (Unicode), non come testo Windows-1252 o UTF-8");
    if (tipo == TextKind::Binary)
        return QStringLiteral("il file non è un file di testo");
    return QString();
}

// The text of an export file, or why it cannot be taken.
std::optional<QString> leggiTesto(const QString &file, qint64 limite, QString &errore)
{
    const fv::outside::FileRead letto = fv::outside::readFile(file, limite);
    errore = motivoLettura(file, letto, limite);
    if (!errore.isEmpty())
        return std::nullopt;
    fv::outside::Text testo = fv::outside::decodeText(letto.bytes);
    errore = motivoTesto(testo.kind);
    if (!errore.isEmpty())
        return std::nullopt;
    return std::move(testo.text);
}

} // namespace

// ------------------------------------------------------------ previous year

void ImportaDichiarazionePrecedente()
{
    const mdDato *cf = collIVA.Trova(QStringLiteral("B2"));
    if (!cf)
        return;
    const QString codiceFiscale = TestoDato(cf->Valore);
    const QString cartella = Percorsi(PercorsoAnnoPrecedente);
    if (cartella.isEmpty() || codiceFiscale.isEmpty())
        return;
    const QString nome = CercaFile(cartella + QStringLiteral("ModelloDicor.mdb"));
    if (nome.isEmpty())
        return;
    // A previous-year folder that is this year's one holds no previous year.
    if (DatabaseAperto(ChiaveDbIva)) {
        const QString corrente = QFileInfo(DatabaseRegistrato(ChiaveDbIva).Name()).canonicalFilePath();
        if (!corrente.isEmpty() && corrente == QFileInfo(cartella + nome).canonicalFilePath())
            return;
    }

    chiudiPrecedente();
    if (!ApriDatabase(PercorsoAnnoPrecedente, nome, kDbPrecedente, cartella, false))
        return;
    try {
        QString codice;
        if (ApriTabella(kDbPrecedente, QStringLiteral("Catalogo"), dbOpenSnapshot, 0, kCatalogoPrecedente, false)) {
            if (CercaPrimo(QStringLiteral("CodiceFiscale = ?"), kCatalogoPrecedente, {codiceFiscale}))
                codice = TrimSpazi(Tabella(kCatalogoPrecedente).Campo(QStringLiteral("Codice")).toString());
            ChiudiTabella(kCatalogoPrecedente);
        }
        if (!codice.isEmpty()
            && ApriTabella(kDbPrecedente,
                           QStringLiteral("SELECT * FROM ") + TabellaDelCodice(QStringLiteral("Dichiarazione0"), codice)
                               + QStringLiteral(" ORDER BY NomeCampo"),
                           dbOpenForwardOnly, 0, kDichiarazionePrecedente, false)) {
            for (Recordset &rs = Tabella(kDichiarazionePrecedente); !rs.Eof(); rs.MoveNext()) {
                const QString campo = codiceIntestazione(rs.Campo(QStringLiteral("NomeCampo")).toString());
                if (campo.isEmpty())
                    continue;
                // Taken as the page would keep it; a value its box cannot
                // hold stays behind.
                const QVariant valore = rs.Campo(QStringLiteral("Valore"));
                const QString testo = TestoDato(valore);
                const ValoreImportato v = perLaCasella(campo, ModuloDiCasella::Dichiarazione, testo);
                if (v.difetto.isEmpty())
                    AggiungiDato(collIVA, campo, v.valore == testo ? valore : QVariant(v.valore));
            }
        }
    } catch (const fv::FvError &) {
        // A previous-year database that cannot be read gives what was read.
    }
    chiudiPrecedente();
}

// -------------------------------------------------------------------- codes

QString CodiceImportato(const QString &testo)
{
    // Nothing may be dropped or cut on the way to the code.
    const QString richiesto = testo.trimmed();
    const QString codice = CodiceNuovaDichiarazione(richiesto);
    return codice.size() >= 3 && codice.size() == richiesto.size() ? codice : QString();
}

// -------------------------------------------------------------- DM110 lines

RigaDM110 LeggiRigaDM110(const QString &linea)
{
    RigaDM110 r;
    r.nome = linea.left(9).trimmed();
    if (linea.size() >= 10)
        r.operatore = linea.at(9);
    const QString resto = linea.mid(10);
    const qsizetype barra = resto.indexOf(u'|');
    r.valore = barra >= 0 ? resto.left(barra) : resto;
    if (barra < 0)
        return r;
    const QString dopo = resto.mid(barra + 1);
    const qsizetype attivita = dopo.indexOf(QStringLiteral("ATTIVITA="));
    if (attivita < 0)
        return r;
    qsizetype i = attivita + 9;
    while (i < dopo.size() && dopo[i] == u' ')
        ++i;
    qsizetype j = i;
    while (j < dopo.size() && dopo[j] >= u'0' && dopo[j] <= u'9' && j - i < 4)
        ++j;
    const int n = dopo.mid(i, j - i).toInt();
    r.modulo = n >= 1 && n <= 255 && (j >= dopo.size() || !dopo[j].isDigit()) ? n : 0;
    return r;
}

std::optional<QStringList> LeggiRigheDM110(const QString &file, QString &errore)
{
    const std::optional<QString> testo = leggiTesto(file, kDimensioneMassima, errore);
    if (!testo)
        return std::nullopt;
    return fv::outside::splitLines(*testo);
}

struct ImportatoreDM110::Dati {
    LettoreTracciati tipi;
    QHash<QString, std::optional<Genere>> generi;
    bool primaPagina = true;

    explicit Dati(const QString &file) : tipi(file) {}

    std::optional<Genere> genere(const QString &campo)
    {
        auto it = generi.constFind(campo);
        if (it != generi.constEnd())
            return *it;
        std::optional<Genere> g;
        if (const auto voce = tipi.voce(QStringLiteral("RecordD"), campo)) {
            const QStringList parti = voce->split(u';');
            if (parti.size() >= 2) {
                const QString tipo = parti[1].trimmed().toUpper();
                const QString descrizione = parti.size() > 2 ? parti[2].trimmed().toLower() : QString();
                if (tipo == u"NU")
                    g = descrizione.startsWith(QStringLiteral("importo")) ? Genere::Importo : Genere::Cifre;
                else if (tipo == u"NP")
                    g = Genere::Numero;
                else if (tipo.size() > 1 && tipo.startsWith(u'N') && tipo.back().isDigit())
                    g = Genere::Importo;
                else if (!tipo.isEmpty())
                    g = Genere::Testo;
            }
        }
        generi.insert(campo, g);
        return g;
    }
};

ImportatoreDM110::ImportatoreDM110(const QString &fileTipi) : d_(new Dati(fileTipi)) {}

ImportatoreDM110::~ImportatoreDM110()
{
    delete d_;
}

bool ImportatoreDM110::TipiDisponibili() const
{
    return d_->tipi.esiste();
}

namespace {

EsitoRiga rifiuta(EsitoRiga esito, const QString &motivo)
{
    esito.modifiche.clear();
    esito.scarto = motivo;
    // The log carries the field name followed by a blank: the reason goes
    // between the two.
    if (esito.log.endsWith(u' '))
        esito.log.chop(1);
    esito.log += QStringLiteral(" (non importato: ") + motivo + QStringLiteral(") ");
    return esito;
}

// The value as a number of its kind; nullopt when it is no amount. Throws
// FvError when the rounding to whole euros leaves the range of amounts.
std::optional<fv::Currency> comeNumero(const QString &valore, Genere genere)
{
    const auto n = fv::italiano::parseAmount(valore);
    if (!n)
        return std::nullopt;
    return genere == Genere::Importo ? n->rounded(0) : *n;
}

EsitoRiga rigaIntestazione(const RigaDM110 &r)
{
    EsitoRiga esito;
    const QString cifre = r.nome.mid(4, 3);
    bool ok = cifre.size() == 3 && SoloCifre(cifre);
    const int elemento = ok ? cifre.toInt() : 0;
    const QString campo = u'B' + QString::number(elemento);
    esito.log = (ok ? campo : r.nome) + u' ';
    if (!ok || elemento < 1 || elemento > 104)
        return rifiuta(esito, QStringLiteral("elemento del frontespizio inesistente"));

    if (elemento == 24 || elemento == 72) {
        const QString sesso = r.valore.trimmed().toLower();
        if (sesso != u"m" && sesso != u"f")
            return rifiuta(esito, QStringLiteral("sesso \"") + r.valore + QStringLiteral("\" diverso da M e F"));
        const QString altro = sesso == u"m" ? QStringLiteral("f") : QStringLiteral("m");
        esito.modifiche << ModificaDato{kIntestazione, 0, campo + sesso, QStringLiteral("1")}
                        << ModificaDato{kIntestazione, 0, campo + altro, QVariant()};
        return esito;
    }
    if (elemento == 29) {
        const QString n = r.valore.trimmed();
        const int moduli = SoloCifre(n) && !n.isEmpty() && n.size() <= 3 ? n.toInt() : 0;
        if (moduli < 1 || moduli > 255)
            return rifiuta(esito, QStringLiteral("numero dei moduli \"") + r.valore + QStringLiteral("\" non valido"));
        esito.modifiche << ModificaDato{kIntestazione, 0, campo, QString::number(moduli)};
        return esito;
    }
    const ValoreImportato v = perLaCasella(campo, ModuloDiCasella::Dichiarazione, r.valore);
    if (!v.difetto.isEmpty())
        return rifiuta(esito, v.difetto);
    esito.modifiche << ModificaDato{kIntestazione, 0, campo, v.valore};
    return esito;
}

EsitoRiga valorePagina(EsitoRiga esito, const RigaDM110 &r, const QString &pagina, int modulo, Genere genere)
{
    const QChar op = r.operatore;
    if (op == u'=') {
        QVariant valore = r.valore;
        if (genere == Genere::Importo || genere == Genere::Numero) {
            if (r.valore.trimmed().isEmpty()) {
                valore = QVariant();
            } else {
                const auto n = comeNumero(r.valore, genere);
                if (!n)
                    return rifiuta(esito, QStringLiteral("\"") + r.valore + QStringLiteral("\" non è un importo"));
                if (QString d = difettoImporto(r.nome, ModuloDiCasella::Dichiarazione, *n); !d.isEmpty())
                    return rifiuta(esito, d);
                valore = n->isZero() ? QVariant() : QVariant::fromValue(*n);
            }
        } else if (genere == Genere::Cifre) {
            const QString cifre = r.valore.trimmed();
            if (!SoloCifre(cifre))
                return rifiuta(esito, QStringLiteral("\"") + r.valore + QStringLiteral("\" non è un codice numerico"));
            const ValoreImportato v = perLaCasella(r.nome, ModuloDiCasella::Dichiarazione, cifre);
            if (!v.difetto.isEmpty())
                return rifiuta(esito, v.difetto);
            valore = v.valore.isEmpty() ? QVariant() : QVariant(v.valore);
        } else if (r.valore.isEmpty()) {
            valore = QVariant();
        } else {
            const ValoreImportato v = perLaCasella(r.nome, ModuloDiCasella::Dichiarazione, r.valore);
            if (!v.difetto.isEmpty())
                return rifiuta(esito, v.difetto);
            valore = v.valore.isEmpty() ? QVariant() : QVariant(v.valore);
        }
        esito.modifiche << ModificaDato{pagina, modulo, r.nome, valore};
    } else if (op == u'+' || op == u'-') {
        if (genere != Genere::Importo && genere != Genere::Numero)
            return rifiuta(esito, QStringLiteral("il campo non è un importo"));
        const auto n = comeNumero(r.valore, genere);
        if (!n)
            return rifiuta(esito, QStringLiteral("\"") + r.valore + QStringLiteral("\" non è un importo"));
        const DatiQuadro *q = collezione(pagina, modulo);
        const fv::Currency attuale = ValoreImporto(*q, r.nome);
        fv::Currency somma = op == u'+' ? attuale + *n : attuale - *n;
        if (genere == Genere::Importo)
            somma = somma.rounded(0);
        if (QString d = difettoImporto(r.nome, ModuloDiCasella::Dichiarazione, somma); !d.isEmpty())
            return rifiuta(esito, d);
        esito.modifiche << ModificaDato{pagina, modulo, r.nome,
                                        somma.isZero() ? QVariant() : QVariant::fromValue(somma)};
    }
    return esito;
}

} // namespace

EsitoRiga ImportatoreDM110::Interpreta(const QString &linea)
{
    if (linea.trimmed().isEmpty())
        return {};
    const RigaDM110 r = LeggiRigaDM110(linea);
    const QString pagina = r.nome.left(2);
    if (pagina == u"DA")
        return rigaIntestazione(r);
    if (!kPagineImportate.contains(pagina))
        return {};
    const bool conModuli = PaginaDaLettere(pagina)->conModuli();

    EsitoRiga esito;
    const int modulo = conModuli ? r.modulo : 0;
    const bool moduloValido = !conModuli || (modulo >= 1 && modulo <= collVA.UBound());
    if (r.nome.contains(u'*')) {
        if (moduloValido)
            esito.modifiche << ModificaDato{pagina, modulo, QString(), QVariant()};
        return esito;
    }
    if (d_->primaPagina) {
        d_->primaPagina = false;
        esito.log = QStringLiteral("\nCampi dichiarazione: ");
    }
    esito.log += r.nome + u' ';
    if (!moduloValido)
        return rifiuta(esito, QStringLiteral("il modulo indicato non esiste"));
    const std::optional<Genere> genere = d_->genere(r.nome);
    if (!genere)
        return rifiuta(esito, QStringLiteral("campo sconosciuto"));

    try {
        return valorePagina(esito, r, pagina, modulo, *genere);
    } catch (const fv::FvError &) {
        // An amount at the edge of the range that rounding or a sum takes
        // beyond it: this line alone is refused.
        return rifiuta(esito, QStringLiteral("importo fuori dai limiti"));
    }
}


void ImportatoreDM110::Applica(const EsitoRiga &esito)
{
    applicaModifiche(esito.modifiche);
    bool intestazione = false;
    bool moduli = false;
    for (const ModificaDato &m : esito.modifiche) {
        if (m.quadro != kIntestazione)
            continue;
        intestazione = true;
        moduli = moduli || m.campo.compare(QStringLiteral("B29"), Qt::CaseInsensitive) == 0;
    }
    if (!intestazione)
        return;
    if (collIVA.Count() == 1) {
        // A new return starts from the previous year's header; the file's
        // later header lines overwrite it.
        try {
            ImportaDichiarazionePrecedente();
        } catch (...) {
        }
        moduli = true;
    }
    if (moduli)
        RidimensionaModuli();
}

// ----------------------------------------------------------- communication

LetturaComunicazione LeggiComunicazione(const QString &fileIni)
{
    struct Voce {
        const char *chiave;
        const char *campo;
        enum { Testo, CodiceFiscale, PartitaIva, Importo } genere;
    };
    static const Voce voci[] = {
        {"CodiceFiscale", "B2", Voce::CodiceFiscale}, {"Denominazione", "B9", Voce::Testo},
        {"Cognome", "B10", Voce::Testo},              {"Nome", "B11", Voce::Testo},
        {"PartitaIva", "B13", Voce::PartitaIva},      {"CodiceAttivita", "B14", Voce::Testo},
        {"Vendite", "B21", Voce::Importo},            {"VenditeNonImponibili", "B22", Voce::Importo},
        {"VenditeEsenti", "B23", Voce::Importo},      {"VenditeIntra", "B24", Voce::Importo},
        {"Acquisti", "B26", Voce::Importo},           {"AcquistiNonImponibili", "B27", Voce::Importo},
        {"AcquistiEsenti", "B28", Voce::Importo},     {"AcquistiIntra", "B29", Voce::Importo},
        {"Debito", "B35", Voce::Importo},             {"Credito", "B36", Voce::Importo},
    };
    const QString finale = QStringLiteral(": la comunicazione non è stata importata.");
    LetturaComunicazione l;
    const auto rifiuta = [&](const QString &motivo) {
        l.errore = motivo + finale;
        l.campi.clear();
        return l;
    };

    QString errore;
    const std::optional<QString> testo = leggiTesto(fileIni, kDimensioneMassimaComunicazione, errore);
    if (!testo)
        return rifiuta(QStringLiteral("Il file ") + fileIni + QStringLiteral(" non può essere letto: ") + errore);
    const auto sezione = cInifile::SectionEntriesOfText(*testo, QStringLiteral("ModelloCAD"));
    if (!sezione)
        return rifiuta(QStringLiteral("Il file ") + fileIni + QStringLiteral(" non contiene la sezione [ModelloCAD]"));
    // Keys compared as the INI files compare them; the first of a repeated
    // key counts.
    const auto valore = [&](const QString &chiave) {
        for (const auto &[k, v] : *sezione)
            if (k.compare(chiave, Qt::CaseInsensitive) == 0)
                return v;
        return QString();
    };

    const QString ditta = valore(QStringLiteral("CodiceDitta"));
    l.codice = CodiceImportato(ditta);
    if (l.codice.isEmpty())
        return rifiuta(QStringLiteral("Il codice ditta \"") + ditta + QStringLiteral("\" del file ") + fileIni
                       + QStringLiteral(" non è un codice di dichiarazione valido (da 3 a 10 lettere e cifre)"));
    const QString ivc = QStringLiteral("IVC");
    l.campi << ModificaDato{ivc, 0, QStringLiteral("B12"), QStringLiteral("2015")};
    for (const Voce &v : voci) {
        const QString chiave = QString::fromLatin1(v.chiave);
        const QString campo = QString::fromLatin1(v.campo);
        const QString testoVoce = valore(chiave);
        if (testoVoce.isEmpty())
            continue;
        const QString dellaVoce = QStringLiteral("\"") + testoVoce + QStringLiteral("\" della voce ") + chiave
                                  + QStringLiteral(" del file ") + fileIni;
        // Any value but an amount is taken as the page would keep it, or the
        // file is refused naming the box.
        ValoreImportato corretto{testoVoce, {}};
        if (v.genere != Voce::Importo) {
            corretto = perLaCasella(campo, ModuloDiCasella::Comunicazione, testoVoce);
            if (!corretto.difetto.isEmpty())
                return rifiuta(QStringLiteral("La voce ") + chiave + QStringLiteral(" del file ") + fileIni
                               + QStringLiteral(" non può stare nella casella ") + campo + QStringLiteral(": ")
                               + corretto.difetto);
        }
        switch (v.genere) {
        case Voce::CodiceFiscale:
            if (!ControllaCodiceFiscale(corretto.valore))
                return rifiuta(QStringLiteral("Il codice fiscale ") + dellaVoce + QStringLiteral(" non è valido"));
            break;
        case Voce::PartitaIva:
            if (!ControllaPartitaIva(corretto.valore))
                return rifiuta(QStringLiteral("La partita IVA ") + dellaVoce + QStringLiteral(" non è valida"));
            break;
        case Voce::Importo: {
            const auto importo = fv::italiano::parseAmount(testoVoce);
            if (!importo)
                return rifiuta(QStringLiteral("Il valore ") + dellaVoce + QStringLiteral(" non è un importo"));
            std::optional<fv::Currency> euro;
            try {
                euro = importo->rounded(0);
            } catch (const fv::FvError &) {
            }
            if (!euro)
                return rifiuta(QStringLiteral("Il valore ") + dellaVoce + QStringLiteral(" è fuori dai limiti degli importi"));
            if (QString d = difettoImporto(campo, ModuloDiCasella::Comunicazione, *euro); !d.isEmpty())
                return rifiuta(QStringLiteral("La voce ") + chiave + QStringLiteral(" del file ") + fileIni
                               + QStringLiteral(" non può stare nella casella ") + campo + QStringLiteral(": ") + d);
            if (!euro->isZero())
                l.campi << ModificaDato{ivc, 0, campo, QVariant::fromValue(*euro)};
            continue;
        }
        case Voce::Testo:
            break;
        }
        if (!corretto.valore.isEmpty())
            l.campi << ModificaDato{ivc, 0, campo, corretto.valore};
    }
    return l;
}

// --------------------------------------------------------------------- run

QString CartellaFileImportazione(const QString &cPath, OrigineImportazione origine)
{
    QString cartella = cPath;
    AggiungiBarraFinale(cartella);
    if (origine == OrigineImportazione::RigaComando)
        cartella += SottocartellaEsportazione;
    return cartella;
}

bool ImportaComunicazione(const QString &cartella)
{
    const QString nome = CercaFile(cartella + FileComunicazione);
    if (nome.isEmpty())
        return false;
    const QString file = cartella + nome;
    const LetturaComunicazione lettura = LeggiComunicazione(file);
    if (!lettura.errore.isEmpty()) {
        fv::MsgBox(lettura.errore, fv::vbCritical, kTitolo);
        return false;
    }

    const int livello = LivelloTransazione();
    try {
        IniziaTransazione();
    } catch (const fv::FvError &e) {
        fv::MsgBox(QStringLiteral("Impossibile importare la comunicazione: ") + e.description(), fv::vbCritical,
                   kTitolo);
        return false;
    }
    if (!ApriDichiarazione(lettura.codice, true)) {
        annullaFinoA(livello);
        fv::MsgBox(QStringLiteral("Impossibile aprire la dichiarazione '") + lettura.codice
                       + QStringLiteral("': la comunicazione non è stata importata."),
                   fv::vbCritical, kTitolo);
        return false;
    }
    // A communication that holds data already is left as it is.
    if (collIVC.isEmpty())
        applicaModifiche(lettura.campi);

    bool salvata = SalvaDichiarazione();
    if (salvata) {
        try {
            ConfermaTransazione();
        } catch (const fv::FvError &e) {
            salvata = false;
            fv::MsgBox(QStringLiteral("Errore nel salvataggio della dichiarazione '") + lettura.codice
                           + QStringLiteral("': ") + e.description(),
                       fv::vbCritical, kTitolo);
        }
    }
    if (!salvata) {
        // Nothing of the file is kept: the model goes with the rolled-back data.
        annullaFinoA(livello);
        ChiudiDichiarazione(false);
        return false;
    }
    // The main window names the return as it now stands, with the file's
    // name of the firm.
    finestraPrincipale().AggiungiRecente(DescrizioneDichiarazione(true, true));
    finestraPrincipale().DisplayMRUList();
    finestraPrincipale().AttivaOpzione(0, true);
    finestraPrincipale().AggiornaStatusBar();
    if (!rinominaInOld(file))
        fv::MsgBox(QStringLiteral("La comunicazione è stata importata, ma il file ") + file
                       + QStringLiteral(" non ha potuto prendere l'estensione .OLD: eliminarlo o rinominarlo "
                                        "prima del prossimo avvio."),
                   fv::vbExclamation, kTitolo);
    azzeraImpostazione();
    return true;
}

namespace {

// The next DM110 file of the folder, in name order, that this run has not
// given up on.
QString prossimoFile(const QString &cartella, const QSet<QString> &scartati)
{
    const QDir dir(cartella);
    if (!dir.exists())
        return QString();
    // Folders, devices, FIFOs and sockets of that name too: they are refused
    // with their reason rather than passed over in silence.
    const QStringList nomi =
        dir.entryList({ModelloFileDichiarazioni}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                      QDir::Name | QDir::IgnoreCase);
    for (const QString &n : nomi)
        if (!scartati.contains(n))
            return n;
    return QString();
}

QString righeNonImportate(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" RIGA NON IMPORTATA") : QStringLiteral(" RIGHE NON IMPORTATE"));
}

struct ImportazioneFile {
    const AvanzamentoImportazione &avanzamento;
    EsitoImportazione &esito;

    void log(const QString &testo) const
    {
        if (avanzamento.log && !testo.isEmpty())
            avanzamento.log(testo);
    }

    // The file's work is undone and the declaration, perhaps half filled,
    // leaves the model.
    bool fallisce(const QString &motivo, int livello) const
    {
        annullaFinoA(livello);
        ChiudiDichiarazione(true);
        log(QStringLiteral("\nFILE NON IMPORTATO: ") + motivo);
        return false;
    }

    bool importa(const QString &cartella, const QString &nome)
    {
        const int livello = LivelloTransazione();
        const QString parte = nome.mid(5, 3);
        log(QStringLiteral("IMPORTAZIONE DITTA CON CODICE: ") + parte);
        const QString codice = nome.size() == 12 ? CodiceImportato(parte) : QString();
        if (codice.isEmpty())
            return fallisce(QStringLiteral("il nome ") + nome
                                + QStringLiteral(" non indica un codice di dichiarazione valido (3 lettere o cifre)"),
                            livello);
        log(QStringLiteral("\nCampi anagrafici: "));
        QString errore;
        const auto righe = LeggiRigheDM110(cartella + nome, errore);
        if (!righe)
            return fallisce(errore, livello);
        ImportatoreDM110 importatore(PercorsoFileTracciati(NomeFileTipiD));
        if (!importatore.TipiDisponibili())
            return fallisce(QStringLiteral("manca il file dei tracciati ") + QString::fromLatin1(NomeFileTipiD),
                            livello);
        try {
            IniziaTransazione();
        } catch (const fv::FvError &e) {
            return fallisce(e.description(), livello);
        }
        if (!ApriDichiarazione(codice, true))
            return fallisce(QStringLiteral("impossibile aprire la dichiarazione '") + codice + u'\'', livello);
        int accettate = 0;
        int rifiutate = 0;
        try {
            for (const QString &riga : *righe) {
                const EsitoRiga e = importatore.Interpreta(riga);
                importatore.Applica(e);
                log(e.log);
                if (!e.scarto.isEmpty())
                    ++rifiutate;
                else if (!e.modifiche.isEmpty())
                    ++accettate;
            }
        } catch (const fv::FvError &e) {
            return fallisce(e.description(), livello);
        }
        // A file that gives nothing would leave an empty return behind and
        // lose its data under the new name.
        if (accettate == 0)
            return fallisce(rifiutate > 0 ? QStringLiteral("nessuna riga del file è stata accettata")
                                          : QStringLiteral("il file non contiene righe da importare"),
                            livello);
        // An annual return whose file names no number of modules holds the
        // modules in hand (one, as everywhere else); without it the save
        // would take it for a communication and compute none of its totals.
        if (ByteModuli() < 1)
            AggiungiDato(collIVA, QStringLiteral("B29"), QString::number(qMax(1, collVA.UBound())));
        if (!SalvaDichiarazione())
            return fallisce(QStringLiteral("la dichiarazione '") + codice + QStringLiteral("' non è stata salvata"),
                            livello);
        try {
            ConfermaTransazione();
        } catch (const fv::FvError &e) {
            return fallisce(e.description(), livello);
        }
        esito.ultimoCodice = codice;
        if (rifiutate > 0)
            log(QStringLiteral("\nFILE IMPORTATO CON ERRORI: ") + righeNonImportate(rifiutate));
        if (!rinominaInOld(cartella + nome)) {
            log(QStringLiteral("\nATTENZIONE: la dichiarazione è stata salvata, ma il file ") + nome
                + QStringLiteral(" non ha potuto prendere l'estensione .OLD: eliminarlo o rinominarlo prima di "
                                 "importare di nuovo."));
            return false;
        }
        if (rifiutate > 0)
            esito.importatiConErrori << nome;
        azzeraImpostazione();
        return true;
    }
};

} // namespace

QStringList CartelleComunicazione(const QString &cartella)
{
    return QDir(cartella).entryList({FileComunicazione}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                    QDir::Name | QDir::IgnoreCase);
}

EsitoImportazione ImportaDichiarazioni(const QString &cartella, const AvanzamentoImportazione &avanzamento)
{
    EsitoImportazione esito;
    ImportazioneFile importazione{avanzamento, esito};
    // A folder in the place of the communication's file: the communication
    // is not imported, and the log says why.
    for (const QString &nome : CartelleComunicazione(cartella)) {
        importazione.log(QStringLiteral("FILE NON IMPORTATO: ") + nome + QStringLiteral(": ") + MotivoCartella
                         + QStringLiteral("\n\n"));
        esito.nonImportati << nome;
    }
    QSet<QString> scartati;
    for (;;) {
        if (avanzamento.annullata && avanzamento.annullata()) {
            esito.annullata = true;
            break;
        }
        const QString nome = prossimoFile(cartella, scartati);
        if (nome.isEmpty())
            break;
        if (importazione.importa(cartella, nome)) {
            ++esito.importati;
        } else {
            // Left with its name, so a fresh search would find it again.
            scartati.insert(nome);
            esito.nonImportati << nome;
        }
        importazione.log(QStringLiteral("\n\n"));
    }
    importazione.log(MessaggioFineImportazione(esito));
    ChiudiDichiarazione(true);
    return esito;
}

QString MessaggioFineImportazione(const EsitoImportazione &esito)
{
    QStringList errori;
    if (const qsizetype n = esito.nonImportati.size(); n > 0)
        errori << QString::number(n) + (n == 1 ? QStringLiteral(" FILE NON IMPORTATO") : QStringLiteral(" FILE NON IMPORTATI"));
    if (const qsizetype n = esito.importatiConErrori.size(); n > 0)
        errori << QString::number(n)
                      + (n == 1 ? QStringLiteral(" FILE IMPORTATO CON ERRORI") : QStringLiteral(" FILE IMPORTATI CON ERRORI"));
    if (esito.annullata)
        return (errori.isEmpty() ? QString() : errori.join(u'\n') + u'\n')
               + QStringLiteral("IMPORTAZIONE DATI ANNULLATA DALL'UTENTE!!");
    if (!errori.isEmpty())
        return QStringLiteral("IMPORTAZIONE TERMINATA CON ERRORI: ") + errori.join(QStringLiteral(", ")) + QStringLiteral("!!");
    return QStringLiteral("IMPORTAZIONE TERMINATA CON SUCCESSO!!");
}

} // namespace dicor
