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
#include "pages/RegoleFrontespizio.h"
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
#include <utility>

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

// A value an import gives a box: as the page would keep it (codes and
// identifiers in capitals, an amount in whole euros, a date as dd/mm/yyyy,
// a text cut to its box), the reason the box cannot hold it, and what the
// way in changed in it, for the report; both empty when there is none. A
// control character (a TAB after an amount, in a name) is never corrected
// away but refused; a box no page edits takes any value in the characters
// of the records.
struct ValoreImportato {
    QString valore;
    QString difetto;
    QString modifica;
    QString motivo; // how the page's form differs, without the values
};

// Why the page's form of a value differs from the value given ("arrotondato
// all'euro", "tagliato a 40 caratteri", "scritto in maiuscolo", "scritto
// senza spazi iniziali" ...); empty when the box keeps what was given: the
// same text but for the blanks after it (or around a code or an amount),
// the same amount written otherwise ("1.500", "1500,00"), the same tick
// ("-1", "true"). A value that loses the blanks before it is named: the
// record moves it to the left.
QString motivoModifica(const RegolaCasella &r, const QString &prima, const QString &dopo)
{
    using G = RegolaCasella::Genere;
    const QString a = TrimSpazi(prima);
    const QString b = TrimSpazi(dopo);
    const bool spaziIniziali = r.genere != G::Importo && r.genere != G::Spunta && r.genere != G::Data
        && r.genere != G::Scelta && prima.startsWith(u' ') && !b.isEmpty();
    if (a == b && !spaziIniziali)
        return {};
    switch (r.genere) {
    case G::Importo: {
        const auto x = fv::italiano::parseAmount(a);
        const auto y = b.isEmpty() ? std::optional<fv::Currency>(fv::Currency()) : fv::italiano::parseAmount(b);
        if (x && y && *x == *y)
            return {};
        return QStringLiteral("arrotondato all'euro");
    }
    case G::Spunta:
        return {};
    case G::Data:
        return QStringLiteral("scritto come data gg/mm/aaaa");
    default:
        break;
    }
    // A text is only ever cut, once the blanks at its ends are dropped: a
    // value that fits without them has lost nothing.
    if (r.genere == G::Testo && r.lunghezza > 0 && a.size() > r.lunghezza)
        return r.lunghezza == 1 ? QStringLiteral("tagliato a un carattere")
                                : QStringLiteral("tagliato a %1 caratteri").arg(r.lunghezza);
    QStringList come;
    if (a != a.toUpper() && b == b.toUpper())
        come << QStringLiteral("in maiuscolo");
    if (a.contains(u' ') && !b.contains(u' '))
        come << QStringLiteral("senza spazi");
    else if (spaziIniziali)
        come << QStringLiteral("senza spazi iniziali");
    if (come.isEmpty())
        return QStringLiteral("scritto come la casella lo tiene");
    return QStringLiteral("scritto ") + come.join(QStringLiteral(" e "));
}

// The note of the report for a value the box keeps otherwise than given:
// `dopo` as the box keeps it (an amount of 0 leaves the box empty).
QString notaModifica(const RegolaCasella &r, const QString &prima, const QString &dopo, const QString &motivo)
{
    QString b = TrimSpazi(dopo);
    if (r.genere == RegolaCasella::Genere::Importo) {
        if (const auto importo = fv::italiano::parseAmount(b); importo && importo->isZero())
            b.clear();
    }
    return (b.isEmpty() ? QStringLiteral("importato come casella vuota")
                        : QStringLiteral("importato come \"") + b + u'"')
           + QStringLiteral(": \"") + prima + QStringLiteral("\" ") + motivo;
}

// The value given to a box of rule `r`, judged by the rule alone.
ValoreImportato secondoLaRegola(const RegolaCasella &r, const QString &valore)
{
    if (QString d = DifettoDeiCaratteri(valore); !d.isEmpty())
        return {valore, d, {}};
    QString v = ValoreDellaCasella(r, valore);
    if (QString d = DifettoDelValore(r, v); !d.isEmpty())
        // The value itself where it helps to find it.
        return {v, QStringLiteral("\"") + v + QStringLiteral("\" ") + d, {}};
    QString motivo = motivoModifica(r, valore, v);
    QString nota = motivo.isEmpty() ? QString() : notaModifica(r, valore, v, motivo);
    return {std::move(v), {}, std::move(nota), std::move(motivo)};
}

ValoreImportato perLaCasella(const QString &codice, ModuloDiCasella modello, const QString &valore)
{
    const RegolaCasella *r = RegolaDellaCasella(codice, modello);
    if (!r)
        return {valore, DifettoDeiCaratteri(valore), {}};
    return secondoLaRegola(*r, valore);
}

// The stored form of a value its box has taken: an amount as a currency
// value (none when zero), anything else as text (none when blank).
QVariant valoreDaSalvare(const QString &codice, ModuloDiCasella modello, const QString &valore)
{
    if (TrimSpazi(valore).isEmpty())
        return {};
    const RegolaCasella *r = RegolaDellaCasella(codice, modello);
    if (r && r->genere == RegolaCasella::Genere::Importo) {
        const auto importo = fv::italiano::parseAmount(valore);
        if (!importo || importo->isZero())
            return {};
        return QVariant::fromValue(*importo);
    }
    return valore;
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

// A header brought to what its pages would store (one identity, nothing
// that depends on an empty box, telephone, fax and sex as their pages keep
// them). Answers a note for each value dropped or changed.
QStringList comeLePagine(DatiQuadro &intestazione, ModuloDiCasella modulo)
{
    QStringList note;
    for (const ModificaFrontespizio &m : FrontespizioComeLePagine(intestazione, modulo))
        note << NotaDelFrontespizio(m);
    return note;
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

// Why an export file read whole is no text; empty when it is.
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
    errore = fv::outside::readFailure(file, letto, limite);
    if (!errore.isEmpty())
        return std::nullopt;
    fv::outside::Text testo = fv::outside::decodeText(letto.bytes);
    errore = motivoTesto(testo.kind);
    if (!errore.isEmpty())
        return std::nullopt;
    return std::move(testo.text);
}

} // namespace

ValoreComeLaPagina ComeLaPaginaLoTiene(const QString &codice, ModuloDiCasella modello, const QString &valore)
{
    ValoreImportato v = perLaCasella(codice, modello, valore);
    return {std::move(v.valore), std::move(v.difetto), std::move(v.motivo)};
}

// ------------------------------------------------------------ previous year

namespace {
// What the last run changed or left out.
QStringList &noteAnnoPrecedente()
{
    static QStringList note;
    return note;
}
} // namespace

QStringList PrendiNoteAnnoPrecedente()
{
    QStringList note;
    note.swap(noteAnnoPrecedente());
    return note;
}

void ImportaDichiarazionePrecedente()
{
    QStringList &note = noteAnnoPrecedente();
    note.clear();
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
                // hold stays behind. Either is noted.
                // Judged as stored: a blank before a text is the page's to drop.
                const QVariant valore = rs.Campo(QStringLiteral("Valore"));
                const QString testo = TestoDiValore(valore);
                // A telephone, fax or sex given whole is the header rule's
                // to read, as on every road (TelefonoComeLaPagina, a TAB a
                // blank; a sex letter as its tick): written into its boxes
                // or dropped, named, below.
                if (campo == u"B19" || campo == u"B20" || campo == u"B24" || campo == u"B72") {
                    AggiungiDato(collIVA, campo, testo);
                    continue;
                }
                const ValoreImportato v = perLaCasella(campo, ModuloDiCasella::Dichiarazione, testo);
                const QString nome = campo + QStringLiteral(" dell'anno precedente");
                if (!v.difetto.isEmpty()) {
                    note << nome + QStringLiteral(" (non importato: ") + v.difetto + u')';
                    continue;
                }
                if (!v.modifica.isEmpty())
                    note << nome + QStringLiteral(" (") + v.modifica + u')';
                AggiungiDato(collIVA, campo, v.valore == testo ? valore : QVariant(v.valore));
            }
        }
    } catch (const fv::FvError &) {
        // A previous-year database that cannot be read gives what was read.
    }
    chiudiPrecedente();
    // With what the return holds already (a name typed in the Informativa),
    // as the pages would store it.
    for (const QString &n : comeLePagine(collIVA, ModuloDiCasella::Dichiarazione))
        note << QStringLiteral("Frontespizio: ") + n;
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
    QHash<QString, bool> conosciuti;
    bool primaPagina = true;
    // What each element of the header was given by the file's lines so far:
    // the changes and the value as the log names it.
    struct ElementoDato {
        QList<ModificaDato> modifiche;
        QString valore;
    };
    QHash<int, ElementoDato> elementi;
    // The same for the boxes of the pages, by page, module and box: the
    // value each was left with by the file's lines so far.
    QHash<QString, QString> caselle;

    static QString chiaveCasella(const QString &pagina, int modulo, const QString &campo = QString())
    {
        return pagina + u'|' + QString::number(modulo) + u'|' + campo;
    }
    // A page (or module) emptied by the file: what its boxes were given
    // before is no more.
    void svuota(const QString &pagina, int modulo)
    {
        const QString prefisso = chiaveCasella(pagina, modulo);
        caselle.removeIf([&](const auto &voce) { return voce.key().startsWith(prefisso); });
    }

    explicit Dati(const QString &file) : tipi(file) {}

    // Whether the record-type file gives the field a type.
    bool conosciuto(const QString &campo)
    {
        auto it = conosciuti.constFind(campo);
        if (it != conosciuti.constEnd())
            return *it;
        bool tipo = false;
        if (const auto voce = tipi.voce(QStringLiteral("RecordD"), campo)) {
            const QStringList parti = voce->split(u';');
            tipo = parti.size() >= 2 && !parti[1].trimmed().isEmpty();
        }
        conosciuti.insert(campo, tipo);
        return tipo;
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

// The log carries the field name followed by a blank: a note on the line
// goes between the two.
void annota(EsitoRiga &esito, const QString &nota)
{
    if (esito.log.endsWith(u' '))
        esito.log.chop(1);
    esito.log += QStringLiteral(" (") + nota + QStringLiteral(") ");
}

EsitoRiga rifiuta(EsitoRiga esito, const QString &motivo)
{
    esito.modifiche.clear();
    esito.correzione.clear();
    esito.scarto = motivo;
    annota(esito, QStringLiteral("non importato: ") + motivo);
    return esito;
}

EsitoRiga corretta(EsitoRiga esito, const QString &nota)
{
    if (nota.isEmpty())
        return esito;
    esito.correzione = nota;
    annota(esito, nota);
    return esito;
}

// The element a header line gives (0 for none) and, when the line is
// taken, the element's value as the log names it.
struct ElementoLetto {
    int elemento = 0;
    QString valore;
};

EsitoRiga rigaIntestazione(const RigaDM110 &r, ElementoLetto &letta)
{
    EsitoRiga esito;
    const QString cifre = r.nome.mid(4, 3);
    bool ok = cifre.size() == 3 && SoloCifre(cifre);
    const int elemento = ok ? cifre.toInt() : 0;
    const QString campo = u'B' + QString::number(elemento);
    esito.log = (ok ? campo : r.nome) + u' ';
    if (!ok || elemento < 1 || elemento > 104)
        return rifiuta(esito, QStringLiteral("elemento del frontespizio inesistente"));
    letta.elemento = elemento;

    if (elemento == 24 || elemento == 72) {
        if (QString d = DifettoDeiCaratteri(r.valore); !d.isEmpty())
            return rifiuta(esito, d);
        const QString sesso = TrimSpazi(r.valore).toLower();
        if (sesso != u"m" && sesso != u"f")
            return rifiuta(esito, QStringLiteral("sesso \"") + r.valore + QStringLiteral("\" diverso da M e F"));
        const QString altro = sesso == u"m" ? QStringLiteral("f") : QStringLiteral("m");
        const ValoreImportato spunta = perLaCasella(campo + sesso, ModuloDiCasella::Dichiarazione, QStringLiteral("1"));
        if (!spunta.difetto.isEmpty())
            return rifiuta(esito, spunta.difetto);
        esito.modifiche << ModificaDato{kIntestazione, 0, campo + sesso, spunta.valore}
                        << ModificaDato{kIntestazione, 0, campo + altro, QVariant()};
        letta.valore = sesso.toUpper();
        return esito;
    }
    if (elemento == 19 || elemento == 20) {
        // Telephone and fax as the page keeps them: the prefix and the
        // number, each in its box ("B19p", "B19n"); the element whole is
        // never stored. Read as every road reads it (a TAB a blank): what
        // it takes holds only digits.
        const auto parti = TelefonoComeLaPagina(r.valore);
        if (!parti)
            return rifiuta(esito, QStringLiteral("\"") + r.valore
                                      + QStringLiteral("\" non è un prefisso di al più 4 cifre e un numero di al più "
                                                       "8 cifre"));
        const auto oVuoto = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
        esito.modifiche << ModificaDato{kIntestazione, 0, campo, QVariant()}
                        << ModificaDato{kIntestazione, 0, campo + u'p', oVuoto(parti->first)}
                        << ModificaDato{kIntestazione, 0, campo + u'n', oVuoto(parti->second)};
        letta.valore = TrimSpazi(r.valore);
        if (TrimSpazi(r.valore) == parti->first + parti->second)
            return esito;
        return corretta(esito, QStringLiteral("importato come prefisso \"%1\" e numero \"%2\"")
                                   .arg(parti->first, parti->second));
    }
    const ValoreImportato v = perLaCasella(campo, ModuloDiCasella::Dichiarazione, r.valore);
    if (!v.difetto.isEmpty())
        return rifiuta(esito, v.difetto);
    if (elemento == 29) {
        // The number of modules the declaration is resized to.
        const QString n = TrimSpazi(v.valore);
        const int moduli = SoloCifre(n) && !n.isEmpty() && n.size() <= 3 ? n.toInt() : 0;
        if (moduli < 1 || moduli > 255)
            return rifiuta(esito, QStringLiteral("numero dei moduli \"") + r.valore + QStringLiteral("\" non valido"));
        esito.modifiche << ModificaDato{kIntestazione, 0, campo, QString::number(moduli)};
        letta.valore = QString::number(moduli);
        return corretta(esito, v.modifica);
    }
    esito.modifiche << ModificaDato{kIntestazione, 0, campo, v.valore};
    letta.valore = v.valore;
    return corretta(esito, v.modifica);
}

// An amount added to or taken from a box: any amount, rounded to whole
// euros as the page rounds; the box's own rule judges the result.
const RegolaCasella &regolaAddendo()
{
    static const RegolaCasella regola = [] {
        RegolaCasella r;
        r.genere = RegolaCasella::Genere::Importo;
        r.conSegno = true;
        return r;
    }();
    return regola;
}

EsitoRiga valorePagina(EsitoRiga esito, const RigaDM110 &r, const QString &pagina, int modulo,
                       const RegolaCasella &regola)
{
    const QChar op = r.operatore;
    const ModuloDiCasella modello = ModuloDiCasella::Dichiarazione;
    if (op == u'=') {
        const ValoreImportato v = secondoLaRegola(regola, r.valore);
        if (!v.difetto.isEmpty())
            return rifiuta(esito, v.difetto);
        esito.modifiche << ModificaDato{pagina, modulo, r.nome, valoreDaSalvare(r.nome, modello, v.valore)};
        return corretta(esito, v.modifica);
    }
    if (op != u'+' && op != u'-')
        return rifiuta(esito, op.isNull() ? QStringLiteral("manca l'operatore")
                                          : QStringLiteral("operatore \"") + op + QStringLiteral("\" sconosciuto"));
    if (regola.genere != RegolaCasella::Genere::Importo)
        return rifiuta(esito, QStringLiteral("il campo non è un importo"));
    const ValoreImportato addendo = secondoLaRegola(regolaAddendo(), r.valore);
    if (!addendo.difetto.isEmpty())
        return rifiuta(esito, addendo.difetto);
    const auto n = fv::italiano::parseAmount(addendo.valore);
    if (!n)
        return rifiuta(esito, QStringLiteral("\"") + r.valore + QStringLiteral("\" non è un importo"));
    const DatiQuadro *q = collezione(pagina, modulo);
    const fv::Currency attuale = ValoreImporto(*q, r.nome);
    // Throws FvError when the sum leaves the range of amounts.
    const fv::Currency somma = op == u'+' ? attuale + *n : attuale - *n;
    const QString testo = fv::italiano::amountText(somma);
    const ValoreImportato v = secondoLaRegola(regola, testo);
    if (!v.difetto.isEmpty())
        return rifiuta(esito, v.difetto);
    esito.modifiche << ModificaDato{pagina, modulo, r.nome, valoreDaSalvare(r.nome, modello, v.valore)};
    // The stored sum where the amount added was rounded.
    if (!addendo.modifica.isEmpty())
        return corretta(esito, notaModifica(regola, r.valore, v.valore,
                                            motivoModifica(regolaAddendo(), r.valore, addendo.valore)));
    return corretta(esito, v.modifica);
}

} // namespace

QString ImportatoreDM110::primaRigaDiPagina()
{
    if (!d_->primaPagina)
        return {};
    d_->primaPagina = false;
    return QStringLiteral("\nCampi dichiarazione: ");
}

EsitoRiga ImportatoreDM110::Interpreta(const QString &linea)
{
    if (linea.trimmed().isEmpty())
        return {};
    const RigaDM110 r = LeggiRigaDM110(linea);
    const QString pagina = r.nome.left(2);
    if (pagina == u"DA") {
        ElementoLetto letta;
        EsitoRiga esito = rigaIntestazione(r, letta);
        if (!esito.scarto.isEmpty() || esito.modifiche.isEmpty())
            return esito;
        // An element the file gave already: the later line wins, and the
        // log says over what.
        Dati::ElementoDato &dato = d_->elementi[letta.elemento];
        if (!dato.modifiche.isEmpty() && dato.modifiche != esito.modifiche)
            annota(esito, QStringLiteral("dato anche da una riga precedente come \"%1\": tenuto \"%2\", l'ultimo")
                              .arg(dato.valore, letta.valore));
        dato = {esito.modifiche, letta.valore};
        return esito;
    }
    EsitoRiga esito;
    if (!kPagineImportate.contains(pagina)) {
        // The other pages are not imported; a value for one of their boxes
        // is named as left out (the file is not in error for it).
        if (r.nome.contains(u'*') || !RegolaDellaCasella(r.nome, ModuloDiCasella::Dichiarazione))
            return {};
        esito.log = primaRigaDiPagina() + r.nome + u' ';
        annota(esito, QStringLiteral("non importato: il quadro ") + pagina + QStringLiteral(" non si importa"));
        return esito;
    }
    const bool conModuli = PaginaDaLettere(pagina)->conModuli();

    const int modulo = conModuli ? r.modulo : 0;
    const bool moduloValido = !conModuli || (modulo >= 1 && modulo <= collVA.UBound());
    if (r.nome.contains(u'*')) {
        if (moduloValido) {
            esito.modifiche << ModificaDato{pagina, modulo, QString(), QVariant()};
            d_->svuota(pagina, modulo);
        }
        return esito;
    }
    esito.log = primaRigaDiPagina() + r.nome + u' ';
    if (!moduloValido)
        return rifiuta(esito, QStringLiteral("il modulo indicato non esiste"));
    const RegolaCasella *regola = RegolaDellaCasella(r.nome, ModuloDiCasella::Dichiarazione);
    if (!regola || !d_->conosciuto(r.nome))
        return rifiuta(esito, QStringLiteral("campo sconosciuto"));

    try {
        esito = valorePagina(esito, r, pagina, modulo, *regola);
        if (!esito.scarto.isEmpty() || esito.modifiche.size() != 1)
            return esito;
        // A box the file gave already: the later line wins, and the log
        // says over what. A sum builds on it: only a line that sets the
        // box names it.
        const QString valore = TestoDato(esito.modifiche.first().valore);
        QString &dato = d_->caselle[Dati::chiaveCasella(pagina, modulo, r.nome)];
        if (r.operatore == u'=' && !dato.isNull() && dato != valore)
            annota(esito, QStringLiteral("dato anche da una riga precedente come \"%1\": tenuto \"%2\", l'ultimo")
                              .arg(dato, valore));
        // Never null once given, empty as it may be.
        dato = valore.isNull() ? QStringLiteral("") : valore;
        return esito;
    } catch (const fv::FvError &) {
        // A sum that leaves the range of amounts: this line alone is refused.
        return rifiuta(esito, QStringLiteral("importo fuori dai limiti"));
    }
}

QString ImportatoreDM110::Applica(const EsitoRiga &esito)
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
        return {};
    QString log;
    if (collIVA.Count() == 1) {
        // A new return starts from the previous year's header; the file's
        // later header lines overwrite it.
        try {
            ImportaDichiarazionePrecedente();
        } catch (...) {
        }
        for (const QString &nota : PrendiNoteAnnoPrecedente())
            log += nota + u' ';
        moduli = true;
    }
    if (moduli)
        RidimensionaModuli();
    return log;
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
        // Every value is taken as the page would keep it, or the file is
        // refused naming the box.
        const ValoreImportato corretto = perLaCasella(campo, ModuloDiCasella::Comunicazione, testoVoce);
        if (!corretto.difetto.isEmpty())
            return rifiuta(QStringLiteral("La voce ") + chiave + QStringLiteral(" del file ") + fileIni
                           + QStringLiteral(" non può stare nella casella ") + campo + QStringLiteral(": ")
                           + corretto.difetto);
        switch (v.genere) {
        case Voce::CodiceFiscale:
            if (!ControllaCodiceFiscale(corretto.valore))
                return rifiuta(QStringLiteral("Il codice fiscale ") + dellaVoce + QStringLiteral(" non è valido"));
            break;
        case Voce::PartitaIva:
            if (!ControllaPartitaIva(corretto.valore))
                return rifiuta(QStringLiteral("La partita IVA ") + dellaVoce + QStringLiteral(" non è valida"));
            break;
        case Voce::Importo:
        case Voce::Testo:
            break;
        }
        if (!corretto.modifica.isEmpty())
            l.correzioni << campo + QStringLiteral(" (voce ") + chiave + QStringLiteral(": ") + corretto.modifica
                                + u')';
        const QVariant daSalvare = valoreDaSalvare(campo, ModuloDiCasella::Comunicazione, corretto.valore);
        if (daSalvare.isValid())
            l.campi << ModificaDato{ivc, 0, campo, daSalvare};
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
    PrendiNoteAnnoPrecedente();
    if (!ApriDichiarazione(lettura.codice, true)) {
        annullaFinoA(livello);
        fv::MsgBox(QStringLiteral("Impossibile aprire la dichiarazione '") + lettura.codice
                       + QStringLiteral("': la comunicazione non è stata importata."),
                   fv::vbCritical, kTitolo);
        return false;
    }
    // An annual return with an empty header has taken the previous year's.
    QStringList correzioni = PrendiNoteAnnoPrecedente();
    // A communication that holds data already is left as it is.
    const bool vuota = collIVC.isEmpty();
    if (vuota) {
        applicaModifiche(lettura.campi);
        correzioni = lettura.correzioni + correzioni;
    }
    // Both headers as their pages would store them: a surname beside the
    // denomination, a name taken over beside the file's denomination.
    for (const QString &nota : comeLePagine(collIVC, ModuloDiCasella::Comunicazione))
        correzioni << nota;
    for (const QString &nota : comeLePagine(collIVA, ModuloDiCasella::Dichiarazione))
        correzioni << QStringLiteral("Dichiarazione annuale, ") + nota;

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
    finestraPrincipale().AggiungiRecente(VoceRecenteDichiarazione());
    finestraPrincipale().DisplayMRUList();
    finestraPrincipale().AttivaOpzione(0, true);
    finestraPrincipale().AggiornaStatusBar();
    if (!rinominaInOld(file))
        fv::MsgBox(QStringLiteral("La comunicazione è stata importata, ma il file ") + file
                       + QStringLiteral(" non ha potuto prendere l'estensione .OLD: eliminarlo o rinominarlo "
                                        "prima del prossimo avvio."),
                   fv::vbExclamation, kTitolo);
    azzeraImpostazione();
    // What the file gave and the communication did not take as given.
    if (!vuota && lettura.campi.size() > 1)
        fv::MsgBox(QStringLiteral("La comunicazione della dichiarazione '") + lettura.codice
                       + QStringLiteral("' contiene già dei dati: i valori del file ") + file
                       + QStringLiteral(" non sono stati importati."),
                   fv::vbExclamation, kTitolo);
    if (!correzioni.isEmpty())
        fv::MsgBoxElenco(QStringLiteral("La comunicazione è stata importata, ma questi valori sono stati cambiati "
                                        "come la pagina li scrive o lasciati fuori:"),
                         correzioni, QString(), fv::vbExclamation, kTitolo);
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

// The boxes of the pages that a file's lines set, in the order the file
// first names them: the save works out the computed boxes again, and every
// value of the file that it replaces is named in the log with what it
// became. A box of a page (or module) that a later line empties is the
// file's own doing, not the calculation's.
class CampiDelFile {
public:
    void annota(const QList<ModificaDato> &modifiche)
    {
        for (const ModificaDato &m : modifiche) {
            if (m.quadro == kIntestazione)
                continue;
            ++passo_;
            if (m.campo.isEmpty()) {
                svuotati_.insert({m.quadro, m.modulo}, passo_);
                continue;
            }
            const Chiave chiave{m.quadro, m.modulo, m.campo};
            if (const auto it = indice_.constFind(chiave); it != indice_.constEnd()) {
                campi_[*it].passo = passo_;
            } else {
                indice_.insert(chiave, campi_.size());
                campi_.append({m.quadro, m.modulo, m.campo, passo_, false, {}});
            }
        }
    }

    // The values the boxes hold once every line is read: what the file
    // gave them.
    void primaDelCalcolo()
    {
        for (Campo &c : campi_) {
            c.svuotato = svuotati_.value({c.quadro, c.modulo}, 0) > c.passo;
            c.importato = valore(c);
        }
    }

    // The log's note for every box whose value the calculation changed
    // since primaDelCalcolo; empty when there is none. With more than one
    // module, the module of a page that has them is named.
    QString ricalcolati(int moduli) const
    {
        QString log;
        for (const Campo &c : campi_) {
            if (c.svuotato)
                continue;
            const QString prima = fv::testoDiValore(c.importato).trimmed();
            const QString dopo = fv::testoDiValore(valore(c)).trimmed();
            if (prima == dopo)
                continue;
            const DescrizionePagina *pagina = PaginaDaLettere(c.quadro);
            const bool conModulo = moduli > 1 && pagina && pagina->conModuli();
            log += c.campo + QStringLiteral(" (")
                   + (conModulo ? QStringLiteral("modulo %1: ").arg(c.modulo) : QString())
                   + (prima.isEmpty() ? QStringLiteral("importato come casella vuota")
                                      : QStringLiteral("importato \"") + prima + u'"')
                   + (dopo.isEmpty() ? QStringLiteral(", ricalcolato come casella vuota")
                                     : QStringLiteral(", ricalcolato come \"") + dopo + u'"')
                   + QStringLiteral(") ");
        }
        return log.isEmpty() ? log : QStringLiteral("\nCampi ricalcolati: ") + log;
    }

private:
    struct Campo {
        QString quadro;
        int modulo;
        QString campo;
        qint64 passo; // the last change of the file to the box
        bool svuotato;
        QVariant importato;
    };
    struct Chiave {
        QString quadro;
        int modulo;
        QString campo;
        bool operator==(const Chiave &) const = default;
        friend size_t qHash(const Chiave &k, size_t seme = 0) { return qHashMulti(seme, k.quadro, k.modulo, k.campo); }
    };

    static QVariant valore(const Campo &c)
    {
        const DatiQuadro *q = collezione(c.quadro, c.modulo);
        return q ? q->Valore(c.campo) : QVariant();
    }

    QList<Campo> campi_;
    QHash<Chiave, qsizetype> indice_;
    // The last change that emptied a page or module, by page and module.
    QHash<std::pair<QString, int>, qint64> svuotati_;
    qint64 passo_ = 0;
};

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
        PrendiNoteAnnoPrecedente();
        if (!ApriDichiarazione(codice, true))
            return fallisce(QStringLiteral("impossibile aprire la dichiarazione '") + codice + u'\'', livello);
        // A stored return with an empty header has taken the previous year's.
        for (const QString &nota : PrendiNoteAnnoPrecedente())
            log(nota + u' ');
        int accettate = 0;
        int rifiutate = 0;
        CampiDelFile campi;
        try {
            for (const QString &riga : *righe) {
                const EsitoRiga e = importatore.Interpreta(riga);
                const QString precedente = importatore.Applica(e);
                campi.annota(e.modifiche);
                log(e.log);
                log(precedente);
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
        // The header as its pages would store it, with what the return held
        // before and the previous year's: each value dropped or changed is
        // named.
        for (const QString &nota : comeLePagine(collIVA, ModuloDiCasella::Dichiarazione))
            log(QStringLiteral("\nFrontespizio: ") + nota);
        for (const QString &nota : comeLePagine(collIVC, ModuloDiCasella::Comunicazione))
            log(QStringLiteral("\nComunicazione: ") + nota);
        // A value the save refuses (stored by an earlier version, or left
        // by the file) is named in the log, and the file is not imported.
        if (QString errore; !ValoriAmmessi(&errore))
            return fallisce(errore, livello);
        campi.primaDelCalcolo();
        if (!SalvaDichiarazione())
            return fallisce(QStringLiteral("la dichiarazione '") + codice + QStringLiteral("' non è stata salvata"),
                            livello);
        try {
            ConfermaTransazione();
        } catch (const fv::FvError &e) {
            return fallisce(e.description(), livello);
        }
        esito.ultimoCodice = codice;
        log(campi.ricalcolati(ByteModuli()));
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
