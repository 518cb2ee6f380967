#include "workflow/ControlloRecord.h"

#include "app/CatalogoPagine.h"
#include "app/fvGestioneStringhe.h"
#include "classlib/FVCodiceFiscale.h"
#include "pages/CaselleModulo.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "pages/RegoleFrontespizio.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include "platform/ParoleDiByte.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace sendrix {

namespace {

using namespace recordD;

// The last column of a record's data (from 1); "A" and CR LF follow.
constexpr int ultimaColonnaDati = LunghezzaRecord - 3;

// A byte that the records carry: a printable character of Windows-1252.
bool carattereAmmesso(uchar c)
{
    return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Eight bytes as one word, in the order of their bytes: words compare as
// the bytes do.
uint64_t parola(const char *p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return qFromBigEndian(x);
}

QString colonne(int da, int larghezza)
{
    return larghezza == 1 ? QStringLiteral("colonna %1").arg(da + 1)
                          : QStringLiteral("colonne %1-%2").arg(da + 1).arg(da + larghezza);
}

// A text of the record as a message shows it: control characters and bytes
// beyond ASCII by their code.
QString mostra(QByteArrayView testo)
{
    QString t;
    for (const char ch : testo) {
        const uchar c = uchar(ch);
        if (c >= 0x20 && c < 0x7F)
            t += QChar(c);
        else
            t += QStringLiteral("<%1>").arg(uint(c), 2, 16, QChar(u'0')).toUpper();
    }
    return u'"' + t + u'"';
}

bool soloAscii(QByteArrayView t)
{
    return fv::parole::TuttiAscii(t.data(), t.size());
}

// Values are short: up to sixteen bytes by two words, without a call (the
// close compares every row of a return by it).
Q_ALWAYS_INLINE bool uguali(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    if (n >= 8 && n <= 16) {
        using fv::parole::parola;
        return ((parola(a.data()) ^ parola(b.data())) | (parola(a.data() + n - 8) ^ parola(b.data() + n - 8))) == 0;
    }
    return n == 0 || std::memcmp(a.data(), b.data(), size_t(n)) == 0;
}

// Where two texts first differ; the shorter one's length when one begins
// the other.
qsizetype primaDifferenza(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0)
        i += 8;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// ------------------------------------------------------------- the values

// Why the program would not take `valore` (as read back from the file) in its
// box: empty when it would. `identificativo` tells a fiscal code or a VAT
// number that fails the program's own check of it, a finding on the content.
struct Giudizio {
    QString difetto;
    bool identificativo = false;
};

Giudizio giudicaIdentificativo(bool codiceFiscale, const QString &testo)
{
    if (testo.isEmpty())
        return {};
    if (codiceFiscale && !ControllaCodiceFiscale(testo))
        return {QStringLiteral("\"%1\" non è un codice fiscale valido").arg(testo), true};
    if (!codiceFiscale && !ControllaPartitaIva(testo))
        return {QStringLiteral("\"%1\" non è una partita IVA valida").arg(testo), true};
    return {};
}

// A value of the records as text.
QString testoDi(QByteArrayView valore)
{
    return soloAscii(valore) ? QString::fromLatin1(valore) : fv::cp1252::decode(valore.toByteArray());
}

// The value by the rule of its box (pages/RegoleCaselle.h), the one every
// value meets where it enters the program.
Giudizio giudicaValore(const dicor::RegolaCasella &regola, const QString &valore)
{
    // A whole number too large for an amount in euros is for the content
    // check, which names it beside the totals it upsets; in any other box
    // the box's rule judges it, whatever its length.
    if (dicor::SoloOltreLaValuta(regola, valore))
        return {};
    if (const QString d = dicor::DifettoDelValore(regola, valore); !d.isEmpty())
        return {QStringLiteral("\"%1\" %2 (%3)").arg(valore, d, dicor::NomeDelGenere(regola.genere))};
    if (regola.genere == dicor::RegolaCasella::Genere::CodiceFiscale
        || regola.genere == dicor::RegolaCasella::Genere::PartitaIva)
        return giudicaIdentificativo(regola.genere == dicor::RegolaCasella::Genere::CodiceFiscale, valore.trimmed());
    return {};
}

// The same for a value as the records hold it, judged from its bytes: a text
// is made only for a defect to name or an identifier to check.
Giudizio giudicaValore(const dicor::RegolaCasella &regola, QByteArrayView valore)
{
    if (dicor::ForseOltreLaValuta(regola, valore.size()) && dicor::SoloOltreLaValuta(regola, valore))
        return {};
    if (const QString d = dicor::DifettoDeiByte(regola, valore); !d.isEmpty())
        return {QStringLiteral("\"%1\" %2 (%3)").arg(testoDi(valore), d, dicor::NomeDelGenere(regola.genere))};
    if (regola.genere == dicor::RegolaCasella::Genere::CodiceFiscale
        || regola.genere == dicor::RegolaCasella::Genere::PartitaIva)
        return giudicaIdentificativo(regola.genere == dicor::RegolaCasella::Genere::CodiceFiscale,
                                     testoDi(valore).trimmed());
    return {};
}

// A text element of record B (`tipo` "AN", "CF" ...) whose value, as read
// back, is no text the save stores: the defect, naming the text the program
// writes there, without the blanks before it and in capitals where the page
// keeps the box so (the page's own form of the value, by the rule of its box
// `regola`; nullptr for an element no page edits). A null text when the
// value is one the save stores, or when the page's form is none the box
// holds either (the rule of the box names that).
QString difettoDelTestoMemorizzato(const dicor::RegolaCasella *regola, QStringView tipo, const QString &valore)
{
    using G = dicor::RegolaCasella::Genere;
    if (tipo != u"AN" && tipo != u"CF" && tipo != u"PR" && tipo != u"CN" && tipo != u"PI")
        return {};
    // Only a text or a code: a fiscal code, a VAT number or a number
    // before a blank or in small letters is named by its rule.
    if (regola && regola->genere != G::Testo && regola->genere != G::Codice)
        return {};
    const bool minuscole = regola && regola->maiuscolo
        && std::any_of(valore.begin(), valore.end(), [](QChar c) { return c.isLower(); });
    if (!minuscole && !valore.startsWith(u' '))
        return {};
    QString atteso = regola ? dicor::ValoreDellaCasella(*regola, valore) : valore.trimmed();
    // Only blanks and small letters apart: anything else is the rule's.
    const QString senzaSpazi = valore.trimmed();
    if (atteso.isEmpty() || atteso == valore || atteso != (minuscole ? senzaSpazi.toUpper() : senzaSpazi)
        || (regola && !dicor::DifettoDelValore(*regola, atteso).isEmpty()))
        return {};
    const bool spazi = valore.startsWith(u' ');
    return QStringLiteral("\"%1\" dove il programma scrive il testo %2, \"%3\"")
        .arg(valore,
             spazi && minuscole ? QStringLiteral("senza spazi iniziali e in maiuscolo")
                 : spazi        ? QStringLiteral("senza spazi iniziali")
                                : QStringLiteral("in maiuscolo"),
             atteso);
}

// The rule of the box of element `n` of record B (RegolaDellaCasella of its
// field, "B24"), from a table made once for each form: every record B asks
// it of each of its elements.
const dicor::RegolaCasella *regolaDellElemento(int n, dicor::ModuloDiCasella modulo)
{
    using Regole = std::array<const dicor::RegolaCasella *, 128>;
    static const auto tabella = [](dicor::ModuloDiCasella m) {
        Regole t{};
        for (int i = 1; i < int(t.size()); ++i)
            t[size_t(i)] = dicor::RegolaDellaCasella(dicor::NomeCampoRecordB(i), m);
        return t;
    };
    static const Regole regole[2] = {tabella(dicor::ModuloDiCasella::Dichiarazione),
                                     tabella(dicor::ModuloDiCasella::Comunicazione)};
    if (n < 1 || n >= int(Regole().size()))
        return nullptr;
    return regole[modulo == dicor::ModuloDiCasella::Comunicazione ? 1 : 0][size_t(n)];
}

// A header read back from a record B as the pages hold it: the sex as its
// tick (as LeggiRecordB gives it), telephone and fax of digits alone as a
// prefix and a number (TelefonoComeLaPagina), an element empty only where
// the writer writes an empty element (LeggiRecordB gives none for it: an
// unticked box, a code not given). The rule first asks which boxes are filled,
// nearly always its last question: the fields are put as the pages hold
// them only when it looks further.
class IntestazioneDelRecordB : public dicor::IntestazioneDaRegolare {
public:
    IntestazioneDelRecordB(const dicor::CampiIntestazione &campi, bool comunicazione)
        : campi_(campi), comunicazione_(comunicazione)
    {
    }

    dicor::CaselleRiempite riempite() const override
    {
        dicor::CaselleRiempite r;
        perOgniCampo([&](int n, const QString &nome, const QString &valore) {
            // A telephone of digits as the number it reads as; a sex as its
            // tick, with the tick's letter ("B24m"), never as a letter given
            // whole, which the rule would look into.
            if (telefonoInCifre(n, valore))
                r.aggiungi(n, u'n');
            else
                r.aggiungi(n, nome.back().isDigit() ? QChar() : nome.back());
        });
        return r;
    }
    QString valore(const QString &codice) const override { return elenco().valore(codice); }
    void imposta(const QString &codice, const QString &valore) override { elenco().imposta(codice, valore); }

    // The element's value as the record holds it.
    QString letto(int n) const
    {
        elenco();
        return letti_.value(n);
    }

private:
    bool telefonoInCifre(int n, const QString &valore) const
    {
        return !comunicazione_ && (n == 19 || n == 20) && valore.size() <= 12 && dicor::SoloCifre(valore);
    }
    template <typename F>
    void perOgniCampo(F &&f) const
    {
        for (const dicor::CampoIntestazione &c : campi_) {
            const QString valore = c.valore.toString();
            // Zeros are a value here: LeggiRecordB gives no field for an
            // element the writer writes empty.
            if (std::all_of(valore.begin(), valore.end(), [](QChar ch) { return ch == u' '; }))
                continue;
            f(dicor::ElementoCampoRecordB(c.nomeCampo), c.nomeCampo, valore);
        }
    }
    dicor::IntestazioneInElenco &elenco() const
    {
        if (elenco_)
            return *elenco_;
        dicor::IntestazioneInElenco &e = elenco_.emplace();
        e.voci.reserve(campi_.size() + 2);
        perOgniCampo([&](int n, const QString &nome, const QString &valore) {
            // A tick by the letter of its element.
            letti_.insert(n, nome.back().isDigit() ? valore : QString(nome.back().toUpper()));
            if (telefonoInCifre(n, valore)) {
                const auto parti = dicor::TelefonoComeLaPagina(valore);
                if (!parti->first.isEmpty())
                    e.voci.append({nome + u'p', parti->first});
                e.voci.append({nome + u'n', parti->second});
            } else {
                e.voci.append({nome, valore});
            }
        });
        return e;
    }

    const dicor::CampiIntestazione &campi_;
    const bool comunicazione_;
    mutable std::optional<dicor::IntestazioneInElenco> elenco_;
    mutable QHash<int, QString> letti_;
};

// Where the header fields read back from a record B (`campi`) are not what
// the pages would store (pages/RegoleFrontespizio.h: one identity, nothing
// that depends on an empty box, telephone and fax of digits): for each, the
// element and the defect, as the other defects of record B word it.
QList<std::pair<int, QString>> difettiDelFrontespizio(const dicor::CampiIntestazione &campi, bool comunicazione)
{
    IntestazioneDelRecordB intestazione(campi, comunicazione);
    QList<std::pair<int, QString>> difetti;
    const dicor::ModuloDiCasella modulo =
        comunicazione ? dicor::ModuloDiCasella::Comunicazione : dicor::ModuloDiCasella::Dichiarazione;
    for (const dicor::ModificaFrontespizio &m : dicor::FrontespizioComeLePagine(intestazione, modulo)) {
        const int n = dicor::ElementoDellaCasella(m.codice);
        // What the writer writes from the boxes a value given whole went
        // into: a telephone's parts one after the other, a sex's letter.
        QString scritto;
        for (const QString &c : m.impostate)
            scritto += c.back() == u'm' || c.back() == u'f' ? QString(c.back().toUpper()) : intestazione.valore(c);
        const QString scrive = m.dopo.isEmpty() ? QStringLiteral("l'elemento vuoto (") + m.motivo + u')'
                                                : QStringLiteral("\"%1\" (%2)").arg(scritto, m.motivo);
        difetti.append({n, QStringLiteral("\"%1\" dove il programma scrive %2").arg(intestazione.letto(n), scrive)});
    }
    return difetti;
}

// The pages of the annual return in the order of the list of the pages that
// hold data ("V1000001"), the order of the program's menu.
const QList<QString> &ordinePagine()
{
    static const QList<QString> ordine = [] {
        QList<QString> l;
        for (const dicor::DescrizionePagina &p : dicor::CatalogoPagine())
            if (p.sezione == dicor::SezionePagina::Quadri && !p.lettere.isEmpty())
                l << p.lettere;
        return l;
    }();
    return ordine;
}

constexpr const char *listaPagine = CodiceListaPagine;

// The index of a page by its two letters, capitals of either case; -1 for
// any other two characters.
int indicePagina(char16_t a, char16_t b)
{
    // Capitals of either case: no other character folds to one.
    const auto maiuscola = [](char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : int(c); };
    const int x = maiuscola(a) - u'A';
    const int y = maiuscola(b) - u'A';
    return x >= 0 && x < 26 && y >= 0 && y < 26 ? x * 26 + y : -1;
}

} // namespace

dicor::CaselleRiempite CaselleDelRecordB(const dicor::CampiIntestazione &campi, bool comunicazione)
{
    return IntestazioneDelRecordB(campi, comunicazione).riempite();
}

void PagineConDati::aggiungi(QByteArrayView codice)
{
    if (codice.size() >= 2)
        if (const int p = indicePagina(char16_t(uchar(codice[0])), char16_t(uchar(codice[1]))); p >= 0)
            pagine_.set(size_t(p));
}

QByteArray PagineConDati::lista() const
{
    // The pages of the menu by their index, worked out once.
    struct Pagina {
        size_t indice;
        char lettere[2];
    };
    static const std::vector<Pagina> pagine = [] {
        std::vector<Pagina> v;
        for (const QString &p : ordinePagine())
            if (const int i = p.size() == 2 ? indicePagina(p[0].unicode(), p[1].unicode()) : -1; i >= 0)
                v.push_back({size_t(i), {char(p[0].unicode()), char(p[1].unicode())}});
        return v;
    }();
    QByteArray l;
    for (const Pagina &p : pagine)
        if (pagine_.test(p.indice))
            l.append(p.lettere, 2);
    return l;
}

namespace {

// The most slots that the writer fills in one module of a return: each box
// that may stand in the module once, over as many slots as its longest value
// takes (16 characters in the first, 15 after the "+" of each further one).
// A box whose rule sets no length fills at most one record; the list of the
// pages that hold data names each page once.
struct CaselleMassime {
    int64_t modulo1 = 0;
    int64_t altri = 0;
};

const CaselleMassime &caselleMassime()
{
    static const CaselleMassime massime = [] {
        constexpr int64_t primo = larghezzaCasella - larghezzaCodice; // 16
        const auto perValore = [](int64_t lunghezza) {
            return lunghezza <= primo ? int64_t(1) : 1 + (lunghezza - primo + primo - 2) / (primo - 1);
        };
        CaselleMassime m;
        for (const dicor::VoceRegola &v : dicor::TutteLeRegole()) {
            if (v.regola->modello != dicor::RegolaCasella::Modello::Quadro)
                continue;
            const int64_t n = v.codice == QLatin1String(listaPagine) ? perValore(2 * ordinePagine().size())
                : v.regola->lunghezza > 0                          ? perValore(v.regola->lunghezza)
                                                                   : int64_t(caselle);
            m.modulo1 += n;
            if (dicor::QuadroConModuli(QStringView(v.codice).left(2)))
                m.altri += n;
        }
        return m;
    }();
    return massime;
}

// The boxes the pages require (dicor::CaselleObbligatorie), as the check of
// every return looks for them: the elements of record B by their numbers, the
// boxes of the D records by their rules. Made once for each form.
struct Obbligatorie {
    std::bitset<128> elementi;
    std::array<const dicor::RegolaCasella *, 128> regolaElemento{};
    struct Casella {
        QString codice;
        const dicor::RegolaCasella *regola = nullptr;
        bool conModuli = false; // required in every module, else in module 1
    };
    std::vector<Casella> caselle; // at most 32
};

const Obbligatorie &obbligatorie(bool comunicazione)
{
    static const std::array<Obbligatorie, 2> tabelle = [] {
        std::array<Obbligatorie, 2> t;
        for (const bool c : {false, true}) {
            Obbligatorie &o = t[c];
            for (const dicor::VoceRegola &v :
                 dicor::CaselleObbligatorie(c ? dicor::ModuloDiCasella::Comunicazione : dicor::ModuloDiCasella::Dichiarazione)) {
                if (v.codice.startsWith(u'B')) {
                    const int n = dicor::ElementoCampoRecordB(v.codice);
                    if (n > 0 && n < 128) {
                        o.elementi.set(size_t(n));
                        o.regolaElemento[size_t(n)] = v.regola;
                    }
                } else if (!c && o.caselle.size() < 32) {
                    o.caselle.push_back({v.codice, v.regola, dicor::QuadroConModuli(QStringView(v.codice).left(2))});
                }
            }
        }
        return t;
    }();
    return tabelle[comunicazione];
}

} // namespace

RecordScrivibili::RecordScrivibili(const Tracciati &tracciati, Valore valore)
    : tracciati_(tracciati), tipiD_(tracciati.cartella() + QString::fromLatin1(FileTipiD)),
      fileTracciatiB_(tracciati.cartella() + QString::fromLatin1(FileTracciatiB)), lettoreB_(fileTracciatiB_),
      valore_(std::move(valore))
{
}

void RecordScrivibili::impostaRigheScritte(std::span<const dicor::RigaPaginaUtf8> righe, const QString &codiceFiscale,
                                           const dicor::TipiRecordD &tipi)
{
    conRigheScritte_ = tipi.percorso() == tipiD_.percorso();
    righeScritte_ = righe;
    codiceFiscaleScritto_ = codiceFiscale;
}

bool RecordScrivibili::rifiuta(QString motivo)
{
    difetto_ = std::move(motivo);
    casellaRifiuto_.clear();
    moduloRifiuto_ = 0;
    inizioRilievoRifiuto_ = 0;
    return false;
}

// Refused at once for what was found (`rilievo`) at `luogo`, in the box
// `casella` of module `modulo` (none when empty).
bool RecordScrivibili::rifiuta(QString luogo, QString rilievo, QString casella, int modulo)
{
    inizioRilievoRifiuto_ = luogo.size() + 2;
    difetto_ = luogo + QStringLiteral(": ") + rilievo;
    casellaRifiuto_ = std::move(casella);
    moduloRifiuto_ = casellaRifiuto_.isEmpty() ? 0 : modulo;
    return false;
}

DifettoRecord RecordScrivibili::rifiuto() const
{
    DifettoRecord d;
    d.record = numero_;
    d.testo = difetto_;
    d.casella = casellaRifiuto_;
    d.modulo = moduloRifiuto_;
    d.comunicazione = comunicazioni_;
    d.inizioRilievo = inizioRilievoRifiuto_;
    return d;
}

QString AltriDifetti(int64_t n)
{
    return n == 1 ? QStringLiteral("… e altro 1 difetto") : QStringLiteral("… e altri %1 difetti").arg(n);
}

// The defects of form come first, each in the order found, then the
// findings on the content: the defect that refuses a return is named
// whatever came before it.
void RecordScrivibili::aggiungiDifetto(DifettoRecord d)
{
    const bool contenuto = d.contenuto;
    if (difetti_.size() >= DifettiMostrati) {
        ++altriDifetti_;
        if (contenuto || difettiDiForma_ >= DifettiMostrati) {
            altriDiForma_ = altriDiForma_ || !contenuto;
            return;
        }
        // It takes the place of the last finding named, which is counted.
        difetti_.pop_back();
    }
    if (contenuto) {
        difetti_.push_back(std::move(d));
        return;
    }
    difetti_.insert(difetti_.begin() + qsizetype(difettiDiForma_), std::move(d));
    ++difettiDiForma_;
}

void RecordScrivibili::difettoDi(int64_t record, QString testo, bool contenuto)
{
    DifettoRecord d;
    d.record = record;
    d.testo = std::move(testo);
    d.contenuto = contenuto;
    d.comunicazione = comunicazioni_;
    aggiungiDifetto(std::move(d));
}

// Every defect of an element of record B comes this way, so that each is
// located in the header field of its element ("B24"): the pages show that
// field, the communication's page its own.
void RecordScrivibili::difettoDellElemento(int elemento, QString rilievo, bool contenuto)
{
    const Tracciati::Elemento *e = tracciati_.elementoB(comunicazioni_, elemento);
    QString luogo = e ? QStringLiteral("elemento %1 (%2, %3)").arg(elemento).arg(e->nome, colonne(e->inizio, e->larghezza))
                      : QStringLiteral("elemento %1").arg(elemento);
    difettoDellaCasella(recordB_, std::move(luogo), std::move(rilievo), u'B' + QString::number(elemento), 0, contenuto);
}

void RecordScrivibili::difettoDellaCasella(int64_t record, QString luogo, QString rilievo, QString casella,
                                           int modulo, bool contenuto)
{
    DifettoRecord d;
    d.record = record;
    d.inizioRilievo = luogo.size() + 2;
    d.testo = luogo + QStringLiteral(": ") + rilievo;
    d.contenuto = contenuto;
    d.casella = std::move(casella);
    d.modulo = modulo;
    d.comunicazione = comunicazioni_;
    aggiungiDifetto(std::move(d));
}

// Every byte of columns da..a (from 0, a excluded) a character of the records.
bool RecordScrivibili::bytes(QByteArrayView r, int da, int a)
{
    // Printable ASCII throughout, nearly every record, at once.
    if (fv::parole::TuttiStampabili(r.data() + da, a - da))
        return true;
    for (int i = da; i < a; ++i) {
        // Printable ASCII, the common case, eight bytes at once.
        if (i + 8 <= a && fv::parole::TuttiStampabili(r.data() + i, 8)) {
            i += 7;
            continue;
        }
        if (!carattereAmmesso(uchar(r[i]))) {
            // Where the byte stands: the element of record B, the slot and
            // box of a D record.
            const QString dove = r[0] == 'B' ? QStringLiteral(", ") + doveNelRecordB(i)
                : r[0] == 'D'               ? QStringLiteral(", ") + doveNelRecordD(r, i)
                                            : QString();
            QString casella;
            int modulo = 0;
            if (r[0] == 'B') {
                if (const int n = elementoAllaColonna(i))
                    casella = u'B' + QString::number(n);
            } else if (r[0] == 'D') {
                casella = casellaAllaColonna(r, i);
                modulo = int(dicor::NumeroModuliRecordB(r.sliced(colonnaModulo, 8)).value_or(0));
            }
            return rifiuta(QStringLiteral("colonna %1%2").arg(i + 1).arg(dove),
                           QStringLiteral("il carattere di codice %1 non è ammesso nei record").arg(uint(uchar(r[i]))),
                           std::move(casella), modulo);
        }
    }
    return true;
}

// Columns da..a blanks, as the layout has them.
bool RecordScrivibili::spazi(QByteArrayView r, int da, int a)
{
    for (int i = da; i < a; ++i)
        if (r[i] != ' ')
            return rifiuta(QStringLiteral("colonna %1: %2 dove il tracciato ha solo spazi (%3)")
                               .arg(i + 1)
                               .arg(mostra(r.sliced(i, 1)))
                               .arg(colonne(da, a - da)));
    return true;
}

bool RecordScrivibili::record(QByteArrayView r)
{
    ++numero_;
    difetto_.clear();
    switch (r[0]) {
    case 'A':
        return recordA(r);
    case 'B': {
        if (aperta_)
            chiudi();
        const bool ammessi = bytes(r, 1, ultimaColonnaDati);
        aperta_ = true;
        recordB_ = numero_;
        testoB_ = r.toByteArray();
        testoD_.resize(0);
        inizioD_ = nullptr;
        lunghezzaD_ = 0;
        testi_.clear();
        righe_.clear();
        moduliRecord_.clear();
        soloRiscrivendo_ = !ammessi;
        caselleUsate_.fill(0);
        moduliConRecord_.reset();
        recordPieni_ = 0;
        rigaAperta_ = false;
        codiceSenzaTipo_.clear();
        ++dichiarazioni_;
        return ammessi;
    }
    case 'D':
        if (comunicazioni_)
            return rifiuta(QStringLiteral("una fornitura di comunicazioni non ha record D"));
        return recordD(r);
    case 'Z':
        return spazi(r, 1, 15) && spazi(r, 33, ultimaColonnaDati);
    default:
        return true;
    }
}

bool RecordScrivibili::recordA(QByteArrayView r)
{
    const QByteArrayView codice = r.sliced(15, 5);
    if (codice != QByteArrayView("IVA16") && codice != QByteArrayView("IVC10"))
        return rifiuta(QStringLiteral("il codice della fornitura (colonne 16-20) è %1 invece di \"IVA16\" o "
                                      "\"IVC10\"")
                           .arg(mostra(codice)));
    comunicazioni_ = codice == QByteArrayView("IVC10");
    return spazi(r, 1, 15) && spazi(r, 20, ultimaColonnaDati);
}

bool RecordScrivibili::recordD(QByteArrayView r)
{
    // A byte refused still leaves the record to be read back, for whoever
    // wants every defect of the return.
    const bool ammessi = bytes(r, 1, ultimaColonnaDati);
    if (!aperta_)
        return ammessi;
    const int modulo = int(std::min<int64_t>(dicor::NumeroModuliRecordB(r.sliced(colonnaModulo, 8)).value_or(0),
                                             dicor::ModuliMassimi + 1));
    // No more D records than the writer writes for the modules met: one
    // each, and one more of the same module only after a full one. A record
    // beyond that, empty or not, is none it writes, and it is not kept: the
    // memory stays within what one return takes.
    const bool nuovoModulo = !moduliConRecord_.test(size_t(modulo));
    if (!nuovoModulo && int64_t(moduliRecord_.size()) >= int64_t(moduliConRecord_.count()) + recordPieni_)
        return ammessi
            && rifiuta(QStringLiteral("il programma non scrive questo record: scrive un record D per modulo, e un "
                                      "altro dello stesso modulo solo dopo uno pieno (%1 caselle)")
                           .arg(caselle));
    moduliConRecord_.set(size_t(modulo));
    soloRiscrivendo_ = soloRiscrivendo_ || !ammessi;
    if (inizioD_ && r.data() == inizioD_ + lunghezzaD_) {
        lunghezzaD_ += r.size();
    } else if (stabili_ && !inizioD_ && testoD_.isEmpty()) {
        inizioD_ = r.data();
        lunghezzaD_ = r.size();
    } else {
        // Not in one block after all: copied, those before it too.
        if (inizioD_) {
            testoD_.append(inizioD_, lunghezzaD_);
            inizioD_ = nullptr;
            lunghezzaD_ = 0;
        }
        testoD_.append(r.data(), r.size());
    }
    moduliRecord_.push_back(modulo);
    // Room for the slots of the record at the end of the texts, filled by
    // copies of a fixed size; what is left over goes when the record does.
    const size_t finora = testi_.size();
    testi_.resize(finora + size_t(caselle) * larghezzaCasella);
    char *fine = testi_.data() + finora;
    struct Accorcia {
        std::string &testi;
        char *&fine;
        ~Accorcia() { testi.resize(size_t(fine - testi.data())); }
    } accorcia{testi_, fine};
    int k = 0;
    for (; k < caselle; ++k) {
        const int inizio = primaCasella + k * larghezzaCasella;
        const QByteArrayView casella = r.sliced(inizio, larghezzaCasella);
        const QByteArrayView codice = casella.first(larghezzaCodice);
        const QByteArrayView valore = casella.sliced(larghezzaCodice);
        // The writer fills the slots from the first: what follows an empty
        // one is compared with what it writes.
        if (codice[0] == ' ' && codice.trimmed().isEmpty())
            break;
        const auto dove = [&] { return QStringLiteral("casella %1 (%2)").arg(k + 1).arg(colonne(inizio, larghezzaCasella)); };
        const VoceCodice &voce = voceCodice(codice);
        const dicor::CasellaModulo *c = voce.casella;
        if (!c)
            return ammessi && rifiuta(dove() + QStringLiteral(": il codice %1 non è una casella del modello").arg(mostra(codice.trimmed())));
        if (codice[0] != 'V' && codice[0] != 'v')
            return ammessi && rifiuta(dove() + QStringLiteral(": il codice %1 è una casella della comunicazione, non di un quadro "
                                                 "della dichiarazione annuale")
                                      .arg(mostra(codice.trimmed())));
        if (!dicor::ModuloDellaCasella(*c, modulo))
            return ammessi && rifiuta(dove() + QStringLiteral(": la casella %1 è di un quadro senza moduli e non può stare nel "
                                                 "modulo %2")
                                      .arg(QString::fromLatin1(codice.trimmed()))
                                      .arg(modulo));
        // No more slots than the writer fills in a module: a return beyond
        // that is none it writes, and it is not read further.
        int64_t &usate = caselleUsate_[size_t(std::min(modulo, dicor::ModuliMassimi + 1))];
        const int64_t massime = modulo <= 1 ? caselleMassime().modulo1 : caselleMassime().altri;
        if (++usate > massime)
            return ammessi
                && rifiuta(dove() + QStringLiteral(": il modulo %1 ha più caselle di quante il programma ne scriva in "
                                                   "un modulo, %2 al più")
                                .arg(modulo)
                                .arg(massime));
        // A long value goes on in the next slots of its box with "+", also in
        // the next record of its module.
        if (rigaAperta_ && valore.startsWith('+')) {
            Riga &ultima = righe_.back();
            if (ultima.modulo == modulo && this->codice(ultima) == codice) {
                std::memcpy(fine, valore.data() + 1, larghezzaCasella - larghezzaCodice - 1);
                fine += larghezzaCasella - larghezzaCodice - 1;
                ultima.lunghezza += valore.size() - 1;
                ++ultima.caselle;
                ultima.ultimoRecord = numero_;
                ultima.ultimaCasella = int16_t(k);
                continue;
            }
        }
        chiudiRiga();
        const int32_t inizioRiga = int32_t(fine - testi_.data());
        std::memcpy(fine, casella.data(), larghezzaCasella);
        fine += larghezzaCasella;
        Riga &riga = righe_.emplace_back();
        riga.codice = inizioRiga;
        riga.valore = inizioRiga + larghezzaCodice;
        riga.lunghezza = int32_t(valore.size());
        riga.modulo = modulo;
        riga.record = numero_;
        riga.ultimoRecord = numero_;
        riga.voce = c;
        riga.formato = voce.formato;
        riga.casella = int16_t(k);
        riga.ultimaCasella = int16_t(k);
        if (!voce.formatoNoto)
            soloRiscrivendo_ = true; // the rewriting names the type
        if (!voce.conTipo && tracciati_.conTipiD() && codiceSenzaTipo_.isEmpty())
            codiceSenzaTipo_ = codice.trimmed().toByteArray();
        rigaAperta_ = true;
    }
    // Every slot filled: the next record may go on with the same module.
    if (k == caselle)
        ++recordPieni_;
    return ammessi;
}

const RecordScrivibili::VoceCodice &RecordScrivibili::voceCodice(QByteArrayView codice)
{
    return codici_.valore(codici_.chiave(codice.data()), [&] {
        VoceCodice v;
        const std::optional<uint64_t> chiave = dicor::ChiaveCodice(codice);
        v.casella = chiave ? dicor::CasellaDelModulo(*chiave) : nullptr;
        v.conTipo = chiave && tracciati_.tipoD(*chiave);
        if (v.conTipo) {
            try {
                v.formato = tipiD_.tipo(codice);
                v.formatoNoto = true;
            } catch (const fv::FvError &) {
                // A type the writer cannot read: the rewriting names it.
            }
        }
        return v;
    });
}

// The value read last is whole: the blanks of its alignment go. Once for
// every value of a record: made in place.
Q_ALWAYS_INLINE void RecordScrivibili::chiudiRiga()
{
    if (!rigaAperta_)
        return;
    rigaAperta_ = false;
    Riga &r = righe_.back();
    const char *testi = testi_.data();
    r.lunghezza -= fv::parole::SpaziInCoda(testi + r.valore, r.lunghezza);
    // The alignment is the writer's own for the type of the box.
    if (r.aDestra()) {
        const qsizetype davanti = fv::parole::SpaziInTesta(testi + r.valore, r.lunghezza);
        r.valore += davanti;
        r.lunghezza -= davanti;
    }
}

bool RecordScrivibili::chiudi()
{
    difetti_.clear();
    difettiDiForma_ = 0;
    altriDifetti_ = 0;
    altriDiForma_ = false;
    nonControllabile_.clear();
    const bool conRigheScritte = std::exchange(conRigheScritte_, false);
    if (!aperta_)
        return true;
    aperta_ = false;
    chiudiRiga();
    if (valore_)
        for (const Riga &r : righe_)
            valore_(codice(r).trimmed(), r.modulo, valore(r));
    if (!codiceSenzaTipo_.isEmpty()) {
        nonControllabile_ = QStringLiteral("il file %1 non dà il tipo del campo %2")
                                .arg(tipiD_.percorso(), QString::fromLatin1(codiceSenzaTipo_));
        return false;
    }
    QByteArray riscrittoB;
    if (!tracciati_.elementiB(comunicazioni_).isEmpty()) {
        rileggiRecordB(riscrittoB);
    } else {
        // Without the layouts the taxpayer's fiscal code, at columns 2-17 of
        // every record B, is still judged.
        const QString codiceFiscale = fv::cp1252::decode(testoB_.mid(1, 16)).trimmed();
        if (const Giudizio g = giudicaIdentificativo(true, codiceFiscale); !g.difetto.isEmpty())
            difettoDellaCasella(recordB_, QStringLiteral("codice fiscale (colonne 2-17)"), g.difetto,
                                QStringLiteral("B2"), 0, g.identificativo);
    }
    if (!comunicazioni_ && tracciati_.conTipiD()) {
        giudicaRighe();
        // The D records written again from the rows, with the taxpayer's
        // fiscal code of record B, unless they read back as written: the
        // writer's own rows, or slots each laid out as the writer lays out
        // the value read back from it.
        const QString codiceFiscale = fv::cp1252::decode(testoB_.mid(1, 16)).trimmed();
        std::vector<dicor::RigaPaginaUtf8> &viste = viste_;
        // Kept from one return to the next, as the rows are.
        const auto preparaViste = [&] {
            QByteArray &utf8 = utf8_;
            std::vector<std::pair<qsizetype, qsizetype>> &posti = posti_;
            utf8.resize(0);
            posti.clear();
            posti.reserve(righe_.size());
            for (const Riga &r : righe_) {
                const QByteArrayView v = valore(r);
                if (soloAscii(v)) {
                    posti.push_back({-1, 0});
                    continue;
                }
                posti.push_back({utf8.size(), 0});
                utf8 += fv::cp1252::decode(v.toByteArray()).toUtf8();
                posti.back().second = utf8.size() - posti.back().first;
            }
            viste.clear();
            viste.reserve(righe_.size());
            for (size_t i = 0; i < righe_.size(); ++i) {
                const Riga &r = righe_[i];
                const QByteArrayView v = posti[i].first < 0 ? valore(r)
                                                            : QByteArrayView(utf8).sliced(posti[i].first, posti[i].second);
                viste.push_back({codice(r), v, r.modulo});
            }
        };
        bool comeScritti = false;
        if (conRigheScritte) {
            // The writer's own rows, read back as they were: its records are
            // those the builder gives for them.
            comeScritti = codiceFiscale == codiceFiscaleScritto_
                && std::equal(righe_.begin(), righe_.end(), righeScritte_.begin(), righeScritte_.end(),
                              [this](const Riga &a, const dicor::RigaPaginaUtf8 &b) {
                                  const QByteArrayView v = valore(a);
                                  return a.modulo == b.modulo && uguali(codice(a), b.nomeCampo)
                                      && (soloAscii(v) ? uguali(v, b.valore)
                                                       : uguali(fv::cp1252::decode(v.toByteArray()).toUtf8(), b.valore));
                              });
        } else {
            comeScritti = fv::cp1252::canEncode(codiceFiscale)
                && recordDComeScritti(fv::cp1252::encode(codiceFiscale.leftJustified(16, u' ', true)));
        }
        if (!comeScritti) {
            preparaViste();
            QByteArray riscritto;
            riscritto.reserve(recordDLetti().size() + LunghezzaRecord);
            try {
                dicor::AccodaRecordD(riscritto, viste, codiceFiscale, false, tipiD_);
                confronta(recordDLetti(), riscritto, recordB_ + 1, false);
            } catch (const fv::FvError &e) {
                difettoDi(recordB_ + 1, QStringLiteral("i record D non possono essere scritti: ") + e.description());
            }
        }
    }
    return !altriDiForma_
        && std::none_of(difetti_.begin(), difetti_.end(), [](const DifettoRecord &d) { return !d.contenuto; });
}

bool RecordScrivibili::fineFile()
{
    difetto_.clear();
    if (dichiarazioni_ == 0)
        return rifiuta(QStringLiteral("la fornitura non contiene alcuna dichiarazione"));
    return true;
}

// Record B read back into its header fields, each judged, then written again.
void RecordScrivibili::rileggiRecordB(QByteArray &riscritto)
{
    const QList<Tracciati::Elemento> &elementi = tracciati_.elementiB(comunicazioni_);
    dicor::CampiIntestazione campi;
    try {
        campi = dicor::LeggiRecordB(fv::cp1252::decode(testoB_), comunicazioni_, lettoreB_);
    } catch (const fv::FvError &) {
        return; // the layouts are missing: the caller says so
    }
    // The elements read back, for the boxes the pages require.
    std::bitset<128> letti;
    const dicor::ModuloDiCasella modello =
        comunicazioni_ ? dicor::ModuloDiCasella::Comunicazione : dicor::ModuloDiCasella::Dichiarazione;
    for (const dicor::CampoIntestazione &c : std::as_const(campi)) {
        const int n = dicor::ElementoCampoRecordB(c.nomeCampo);
        const Tracciati::Elemento *e = n >= 1 && n <= elementi.size() ? &elementi[n - 1] : nullptr;
        if (!e)
            continue;
        const QString valore = c.valore.toString();
        const QStringView tipo = QStringView(e->tipo).left(2);
        letti.set(size_t(n));
        // A sex is read back as its tick ("B24m"), judged by the tick's rule.
        const dicor::RegolaCasella *regola = c.nomeCampo.back().isDigit()
                                                 ? regolaDellElemento(n, modello)
                                                 : dicor::RegolaDellaCasella(c.nomeCampo, modello);
        // A text as the save stores it: no blank before it, in capitals
        // where its page keeps them.
        if (const QString d = difettoDelTestoMemorizzato(regola, tipo, valore); !d.isNull()) {
            difettoDellElemento(n, d);
            continue;
        }
        Giudizio g;
        // An element with a box (the sex behind its two ticks included) by
        // the box's rule; one that no page edits holds any character of the
        // records.
        if (regola)
            g = giudicaValore(*regola, valore);
        else if (tipo == u"CF" || tipo == u"PI")
            g = giudicaIdentificativo(tipo == u"CF", valore);
        else if (const QString d = dicor::DifettoDeiCaratteri(valore); !d.isEmpty())
            g.difetto = QStringLiteral("\"%1\" %2").arg(valore, d);
        if (!g.difetto.isEmpty())
            difettoDellElemento(n, g.difetto, g.identificativo);
    }
    // A box the pages require is there: zeros alone, where the writer
    // writes zeros for none, read back as none.
    const Obbligatorie &richieste = obbligatorie(comunicazioni_);
    if (const std::bitset<128> mancanti = richieste.elementi & ~letti; mancanti.any())
        for (size_t n = 1; n < mancanti.size(); ++n)
            if (mancanti[n])
                difettoDellElemento(int(n), dicor::MancaObbligatoria(*richieste.regolaElemento[n]));
    for (const auto &[n, d] : difettiDelFrontespizio(campi, comunicazioni_))
        difettoDellElemento(n, d);
    // Written again only when it does not read back as written.
    if (!comunicazioni_ && recordBComeScritto(campi, false))
        return;
    try {
        const QString testo = dicor::CreaRecordB(campi, comunicazioni_, lettoreB_);
        if (!fv::cp1252::canEncode(testo)) {
            difettoDi(recordB_, dicor::CaratteriNonAmmessiNelFile);
            return;
        }
        riscritto = fv::cp1252::encode(testo);
        const size_t prima = difetti_.size() + size_t(altriDifetti_);
        confronta(testoB_, riscritto, recordB_, true);
        // Written as it stands: its elements' texts are learnt.
        if (!comunicazioni_ && difetti_.size() + size_t(altriDifetti_) == prima)
            recordBComeScritto(campi, true);
    } catch (const fv::FvError &e) {
        difettoDi(recordB_, QStringLiteral("il record B non può essere scritto: ") + e.description());
    }
}

// Whether the D records are, byte for byte, what the writer writes for the
// rows read back from them, without writing them again: each record of one
// module with the header of that module and the taxpayer's fiscal code
// (`codiceFiscale`, 16 bytes), a new record only for a new module or after
// a full one, the slots filled from the first and the rest blank, and each
// value laid out as the writer lays out what is read back from it. False
// for anything else, or whenever unsure: the records are then written
// again and compared.
bool RecordScrivibili::recordDComeScritti(QByteArrayView codiceFiscale) const
{
    if (soloRiscrivendo_ || codiceFiscale.size() != 16 || recordDLetti().size() != qsizetype(moduliRecord_.size()) * LunghezzaRecord)
        return false;
    const qsizetype record = qsizetype(moduliRecord_.size());
    if (record == 0)
        return false;
    // The slots each record fills, from the rows.
    std::vector<int> usate(size_t(record), 0);
    const Riga *precedente = nullptr;
    for (const Riga &r : righe_) {
        const int64_t indice = r.record - recordB_ - 1;
        if (indice < 0 || indice >= record)
            return false;
        // Where the writer puts the row: on from the previous one in its
        // record, or at the start of the next when the module changes or
        // the record is full.
        int64_t attesoRecord = 0;
        int attesaCasella = 0;
        if (precedente) {
            const bool nuovo = precedente->modulo != r.modulo || precedente->ultimaCasella + 1 >= caselle;
            attesoRecord = nuovo ? precedente->ultimoRecord + 1 : precedente->ultimoRecord;
            attesaCasella = nuovo ? 0 : precedente->ultimaCasella + 1;
        } else {
            attesoRecord = recordB_ + 1;
        }
        if (r.record != attesoRecord || r.casella != attesaCasella || moduliRecord_[size_t(indice)] != r.modulo)
            return false;
        // Continuation slots follow one another, into the next record only
        // from a full one (recordD joins only slots of the same module).
        const int64_t dopo = int64_t(r.casella) + r.caselle - 1;
        if (r.ultimoRecord != r.record + dopo / caselle || r.ultimaCasella != int(dopo % caselle))
            return false;
        for (int64_t i = r.record; i <= r.ultimoRecord; ++i)
            usate[size_t(i - recordB_ - 1)] = i < r.ultimoRecord ? caselle : r.ultimaCasella + 1;
        // The value as the writer lays out what is read back from it.
        const QByteArrayView primo =
            recordDLetti().sliced(indice * LunghezzaRecord + primaCasella + r.casella * larghezzaCasella + larghezzaCodice,
                                          larghezzaCasella - larghezzaCodice);
        if (r.formato.trasformazione != dicor::TipoValoreD::Nessuna)
            return false;
        switch (r.formato.allineamento) {
        case dicor::TipoValoreD::Invariato: {
            // Slots of 16, then "+" and 15: as many as the value read back
            // (without its last blanks) takes.
            const qsizetype n = r.lunghezza;
            const int attese = n <= larghezzaCasella - larghezzaCodice
                ? 1
                : 1 + int((n - (larghezzaCasella - larghezzaCodice) + larghezzaCasella - larghezzaCodice - 2)
                          / (larghezzaCasella - larghezzaCodice - 1));
            if (attese != r.caselle)
                return false;
            break;
        }
        case dicor::TipoValoreD::ASinistra:
            if (r.caselle != 1)
                return false;
            break;
        case dicor::TipoValoreD::ADestra:
            // Blanks, then the value; nothing after it.
            if (r.caselle != 1 || (r.lunghezza > 0 && primo.back() == ' '))
                return false;
            break;
        }
        precedente = &r;
    }
    // Without rows: one record of module 1; else no record after the last
    // row's.
    if (!precedente ? record != 1 || moduliRecord_[0] != 1 : precedente->ultimoRecord != recordB_ + record)
        return false;
    for (qsizetype i = 0; i < record; ++i) {
        const QByteArrayView d = recordDLetti().sliced(i * LunghezzaRecord, LunghezzaRecord);
        const int modulo = moduliRecord_[size_t(i)];
        // A record of the same module as the next one is full.
        if (i + 1 < record && moduliRecord_[size_t(i + 1)] == modulo && usate[size_t(i)] != caselle)
            return false;
        if (d[0] != 'D' || d.sliced(1, 16) != codiceFiscale || modulo < 0 || modulo > dicor::ModuliMassimi)
            return false;
        char cifre[9];
        std::snprintf(cifre, sizeof cifre, "%08d", modulo);
        if (std::memcmp(d.data() + colonnaModulo, cifre, 8) != 0)
            return false;
        const auto bianchi = [&](qsizetype da, qsizetype a) {
            for (qsizetype j = da; j < a; ++j)
                if (d[j] != ' ')
                    return false;
            return true;
        };
        if (!bianchi(colonnaModulo + 8, primaCasella)
            || !bianchi(primaCasella + qsizetype(usate[size_t(i)]) * larghezzaCasella, ultimaColonnaDati)
            || d.sliced(ultimaColonnaDati, 3) != QByteArrayView("A\r\n"))
            return false;
    }
    return true;
}

// Whether record B is, byte for byte, what the writer writes for the
// header fields read back from it (`campi`), without writing it again: each
// element without a field as the writer leaves it, a text as it stands, and
// any other element as a text the writer has been seen to write for the
// value read back from it. With `ricorda` the record was written again and
// found the same: its elements' texts are learnt.
bool RecordScrivibili::recordBComeScritto(const dicor::CampiIntestazione &campi, bool ricorda)
{
    const QList<Tracciati::Elemento> &elementi = tracciati_.elementiB(false);
    if (soloRiscrivendo_ || testoB_.size() != LunghezzaRecord)
        return false;
    // The layouts beside the program place every element where the writer
    // does (else it names the one that does not fit).
    static const auto conforme = [](const QList<Tracciati::Elemento> &elementi) {
        for (qsizetype n = 1; n <= elementi.size(); ++n) {
            const auto [inizio, larghezza] = dicor::ColonneElementoRecordB(int(n), false);
            if (inizio != elementi[n - 1].inizio || larghezza != elementi[n - 1].larghezza)
                return false;
        }
        return !elementi.isEmpty();
    };
    if (!layoutConforme_)
        layoutConforme_ = conforme(elementi);
    if (!*layoutConforme_)
        return false;
    try {
        if (recordBVuoto_.isEmpty())
            recordBVuoto_ = fv::cp1252::encode(dicor::CreaRecordB({}, false, lettoreB_));
    } catch (const fv::FvError &) {
        return false;
    }
    if (recordBVuoto_.size() != LunghezzaRecord)
        return false;
    std::vector<const dicor::CampoIntestazione *> perElemento(size_t(elementi.size()) + 1, nullptr);
    for (const dicor::CampoIntestazione &c : campi) {
        const int n = dicor::ElementoCampoRecordB(c.nomeCampo);
        if (n < 1 || n > elementi.size())
            return false;
        perElemento[size_t(n)] = &c;
    }
    // Kept within bounds: the texts seen last are learnt again.
    if (elementiB_.size() > 8192)
        elementiB_.clear();
    bool uguale = true;
    for (qsizetype n = 1; n <= elementi.size(); ++n) {
        const Tracciati::Elemento &e = elementi[n - 1];
        const QByteArrayView testo = QByteArrayView(testoB_).sliced(e.inizio, e.larghezza);
        const dicor::CampoIntestazione *c = perElemento[size_t(n)];
        if (!c) {
            if (testo != QByteArrayView(recordBVuoto_).sliced(e.inizio, e.larghezza))
                return false;
            continue;
        }
        // A text is read back without its last blanks and written again
        // followed by them.
        const QStringView tipo = QStringView(e.tipo).left(2);
        if (tipo == u"AN" || tipo == u"CF" || tipo == u"PR" || tipo == u"CN" || tipo == u"PI")
            continue;
        chiave_.assign(1, char(n));
        chiave_.append(testo.data(), size_t(testo.size()));
        if (ricorda)
            elementiB_.insert(chiave_);
        else if (uguale && !elementiB_.contains(chiave_))
            uguale = false;
    }
    return uguale;
}

// The rows as the writer takes them, each value as its box takes it.
void RecordScrivibili::difettoDellaRiga(const Riga &r, bool casella, QString rilievo, bool contenuto)
{
    const QString codice = QString::fromLatin1(this->codice(r).trimmed());
    const QString luogo = QStringLiteral("modulo %1, %2").arg(r.modulo).arg(codice);
    if (casella)
        difettoDellaCasella(r.record, luogo, std::move(rilievo), codice, r.modulo, contenuto);
    else
        difettoDi(r.record, luogo + QStringLiteral(": ") + rilievo, contenuto);
}

void RecordScrivibili::giudicaRighe()
{
    const Riga *precedente = nullptr;
    // The pages that hold data in each module, its first row and the rows
    // of its lists.
    struct Modulo {
        int numero = 0;
        PagineConDati pagine;
        const Riga *primo = nullptr;
        std::vector<const Riga *> liste;
        uint32_t obbligatorie = 0; // the required boxes it holds, by their place
    };
    const std::vector<Obbligatorie::Casella> &richieste = obbligatorie(false).caselle;
    std::vector<Modulo> moduli;
    const Riga *precedentePagina = nullptr;
    const uint64_t codiceListaPagine = parola(listaPagine);
    for (const Riga &r : righe_) {
        const QByteArrayView codice = this->codice(r);
        const QByteArrayView scritto = this->valore(r);
        // The code as text, for what is named only.
        const auto testoCodice = [&] { return QString::fromLatin1(codice.trimmed()); };
        const auto dove = [&] { return QStringLiteral("modulo %1, %2").arg(r.modulo).arg(testoCodice()); };
        // The rule of the box its code names, as dicor::RegolaDellaCasella
        // gives it: the box was found by the packed code when the record was
        // read, and a code in small letters names none.
        const dicor::RegolaCasella *regola = nullptr;
        // A code of a box is in ASCII: its small letters, eight at a time.
        const uint64_t questo = parola(codice.data());
        const bool minuscole = fv::parole::Minuscole(questo) != 0;
        if (codice.startsWith('V'))
            regola = r.voce ? (!minuscole && !r.voce->comunicazione ? r.voce->regola : nullptr)
                            : dicor::RegolaDellaCasella(testoCodice());
        if (!regola && minuscole)
            difettoDi(r.record, dove() + QStringLiteral(": il programma scrive il codice in maiuscolo, %1")
                                         .arg(testoCodice().toUpper()));
        else if (!regola)
            difettoDi(r.record, dove() + QStringLiteral(": la casella non è di un quadro della dichiarazione annuale"));
        // Codes of eight bytes each, in the order of their bytes.
        const uint64_t prima = precedente ? parola(this->codice(*precedente).data()) : 0;
        if (precedente && (r.modulo < precedente->modulo || (r.modulo == precedente->modulo && prima >= questo))) {
            if (r.modulo == precedente->modulo && prima == questo)
                difettoDellaRiga(r, regola, QStringLiteral("la casella compare due volte nel modulo"));
            else
                difettoDellaRiga(r, regola,
                                 QStringLiteral("segue %1 del modulo %2, mentre il programma scrive le caselle per "
                                                "modulo e per codice")
                                     .arg(QString::fromLatin1(this->codice(*precedente).trimmed()))
                                     .arg(precedente->modulo));
        }
        precedente = &r;
        if (regola) {
            const Giudizio g = giudicaValore(*regola, scritto);
            if (!g.difetto.isEmpty())
                difettoDellaRiga(r, true, g.difetto, g.identificativo);
        }
        auto modulo = moduli.empty() || moduli.back().numero != r.modulo
            ? std::find_if(moduli.begin(), moduli.end(), [&](const Modulo &m) { return m.numero == r.modulo; })
            : moduli.end() - 1;
        if (modulo == moduli.end())
            modulo = moduli.insert(moduli.end(), Modulo{r.modulo, {}, &r, {}});
        if (questo == codiceListaPagine) {
            modulo->liste.push_back(&r);
            continue;
        }
        if (regola && regola->obbligatorio)
            for (size_t i = 0; i < richieste.size(); ++i)
                if (richieste[i].regola == regola && !scritto.trimmed().isEmpty())
                    modulo->obbligatorie |= 1u << i;
        // Every value is stored trimmed: a text never begins with a blank.
        if (!r.aDestra() && scritto.startsWith(' '))
            difettoDellaRiga(r, regola, QStringLiteral("%1 dove il programma scrive il testo senza spazi iniziali, %2")
                                            .arg(mostra(scritto), mostra(scritto.trimmed())));
        // Rows come by code: a page is told once, where its rows begin.
        if (!precedentePagina || precedentePagina->modulo != r.modulo
            || parola(this->codice(*precedentePagina).data()) >> 48 != questo >> 48)
            modulo->pagine.aggiungi(codice);
        precedentePagina = &r;
    }
    // Every module holds the boxes the pages require of it, module 1 even
    // without rows: named at the module's first record.
    if (!richieste.empty()) {
        const auto manca = [&](int64_t record, int modulo, uint32_t presenti) {
            for (size_t i = 0; i < richieste.size(); ++i)
                if (!(presenti & 1u << i) && (modulo == 1 || richieste[i].conModuli))
                    difettoDellaCasella(record, QStringLiteral("modulo %1 (colonne 18-25), %2").arg(modulo).arg(richieste[i].codice),
                                        dicor::MancaObbligatoria(*richieste[i].regola), richieste[i].codice, modulo);
        };
        if (std::none_of(moduli.begin(), moduli.end(), [](const Modulo &m) { return m.numero == 1; }))
            manca(moduliRecord_.empty() ? recordB_ : recordB_ + 1, 1, 0);
        for (const Modulo &m : moduli)
            manca(m.primo->record, m.numero, m.obbligatorie);
    }
    // Every module with data has its list of the pages that hold data, and
    // the list names them, in the order of the menu.
    for (const Modulo &m : moduli) {
        const QByteArray attesa = m.pagine.lista();
        if (m.liste.empty() && !attesa.isEmpty())
            difettoDi(m.primo->record, QStringLiteral("modulo %1: manca la lista dei quadri con dati (%2), che il "
                                                      "programma scrive prima delle caselle del modulo, \"%3\"")
                                           .arg(m.numero)
                                           .arg(QString::fromLatin1(listaPagine), QString::fromLatin1(attesa)));
        for (const Riga *r : m.liste) {
            const QByteArrayView scritta = this->valore(*r);
            // Located in the list itself, which a page shows for its module.
            if (scritta != QByteArrayView(attesa))
                difettoDellaCasella(r->record,
                                    QStringLiteral("modulo %1, %2").arg(r->modulo).arg(QString::fromLatin1(listaPagine)),
                                    QStringLiteral("%1 dove il programma scrive i quadri con dati del modulo, \"%2\"")
                                        .arg(mostra(scritta), QString::fromLatin1(attesa)),
                                    QString::fromLatin1(listaPagine), r->modulo);
        }
    }
}

// The element of record B at `colonna` (from 0), from 1; 0 for none.
int RecordScrivibili::elementoAllaColonna(int colonna) const
{
    const QList<Tracciati::Elemento> &elementi = tracciati_.elementiB(comunicazioni_);
    for (qsizetype i = 0; i < elementi.size(); ++i)
        if (colonna >= elementi[i].inizio && colonna < elementi[i].inizio + elementi[i].larghezza)
            return int(i) + 1;
    return 0;
}

QString RecordScrivibili::doveNelRecordB(int colonna) const
{
    if (const int n = elementoAllaColonna(colonna)) {
        const Tracciati::Elemento &e = tracciati_.elementiB(comunicazioni_)[n - 1];
        return QStringLiteral("elemento %1 (%2, %3)").arg(n).arg(e.nome, colonne(e.inizio, e.larghezza));
    }
    return QStringLiteral("fuori dagli elementi");
}

// The box of the pages whose slot of a D record holds `colonna` (from 0):
// the slot's code when it is one; empty elsewhere.
QString RecordScrivibili::casellaAllaColonna(QByteArrayView record, int colonna)
{
    if (colonna < primaCasella || colonna >= primaCasella + caselle * larghezzaCasella)
        return {};
    const int inizio = primaCasella + (colonna - primaCasella) / larghezzaCasella * larghezzaCasella;
    const QByteArrayView codice = record.sliced(inizio, larghezzaCodice);
    if (codice[0] != 'V')
        return {};
    const VoceCodice &voce = voceCodice(codice);
    return voce.casella && !voce.casella->comunicazione ? QString::fromLatin1(codice.trimmed()) : QString();
}

QString RecordScrivibili::doveNelRecordD(QByteArrayView record, int colonna) const
{
    if (colonna < 17)
        return QStringLiteral("codice fiscale (colonne 2-17)");
    if (colonna < colonnaModulo + 8)
        return QStringLiteral("modulo (colonne 18-25)");
    if (colonna < primaCasella)
        return QStringLiteral("testata (colonne 26-89)");
    if (colonna >= primaCasella + caselle * larghezzaCasella)
        return QStringLiteral("coda (colonne 1890-1897)");
    const int k = (colonna - primaCasella) / larghezzaCasella;
    const int inizio = primaCasella + k * larghezzaCasella;
    const QByteArrayView codice = record.sliced(inizio, larghezzaCodice).trimmed();
    return QStringLiteral("casella %1 (%2%3)")
        .arg(k + 1)
        .arg(colonne(inizio, larghezzaCasella))
        .arg(codice.isEmpty() ? QString() : QStringLiteral(", ") + mostra(codice).mid(1).chopped(1));
}

// The records of the file beside those the writer writes: the first
// difference, with what the program writes there.
void RecordScrivibili::confronta(QByteArrayView scritto, QByteArrayView riscritto, int64_t primo, bool recordB)
{
    const qsizetype i = primaDifferenza(scritto, riscritto);
    if (i == scritto.size() && i == riscritto.size())
        return;
    const int64_t record = primo + i / LunghezzaRecord;
    if (i == riscritto.size()) {
        difettoDi(record, QStringLiteral("il programma non scrive questo record: la dichiarazione ne ha %1 in meno")
                              .arg((scritto.size() - riscritto.size()) / LunghezzaRecord));
        return;
    }
    const QByteArrayView suo = riscritto.sliced(i - i % LunghezzaRecord, LunghezzaRecord);
    if (i == scritto.size()) {
        if (scritto.isEmpty())
            difettoDi(primo - 1, QStringLiteral("la dichiarazione non ha record D: il programma ne scrive almeno uno, "
                                                "del modulo 1"));
        else
            difettoDi(record - 1, QStringLiteral("dopo questo record il programma scrive un altro record D, del modulo %1")
                                      .arg(QString::fromLatin1(suo.sliced(colonnaModulo, 8))));
        return;
    }
    const QByteArrayView mio = scritto.sliced(i - i % LunghezzaRecord, LunghezzaRecord);
    const int colonna = int(i % LunghezzaRecord);
    int da = colonna, a = colonna + 1;
    QString dove;
    // The box whose place differs, and its module.
    QString casella;
    int modulo = 0;
    if (recordB) {
        dove = doveNelRecordB(colonna);
        if (const int n = elementoAllaColonna(colonna))
            casella = u'B' + QString::number(n);
        for (const Tracciati::Elemento &e : tracciati_.elementiB(comunicazioni_))
            if (colonna >= e.inizio && colonna < e.inizio + e.larghezza) {
                da = e.inizio;
                a = e.inizio + e.larghezza;
            }
    } else {
        dove = doveNelRecordD(mio, colonna);
        // The file's box, else the one the program writes there.
        for (const QByteArrayView r : {mio, suo}) {
            casella = casellaAllaColonna(r, colonna);
            if (!casella.isEmpty()) {
                modulo = int(dicor::NumeroModuliRecordB(r.sliced(colonnaModulo, 8)).value_or(0));
                break;
            }
        }
        if (colonna < 17)
            da = 1, a = 17;
        else if (colonna < colonnaModulo + 8)
            da = colonnaModulo, a = colonnaModulo + 8;
        else if (colonna >= primaCasella && colonna < primaCasella + caselle * larghezzaCasella) {
            da = primaCasella + (colonna - primaCasella) / larghezzaCasella * larghezzaCasella;
            a = da + larghezzaCasella;
        } else if (colonna < primaCasella)
            da = colonnaModulo + 8, a = primaCasella;
        else
            da = primaCasella + caselle * larghezzaCasella, a = ultimaColonnaDati;
    }
    // A long blank area is shown from the difference on.
    if (a - da > 40) {
        da = colonna;
        a = std::min(a, colonna + 40);
    }
    const QString luogo = QStringLiteral("colonna %1, %2").arg(colonna + 1).arg(dove);
    const QString rilievo = QStringLiteral("%1 dove il programma scrive %2")
                                .arg(mostra(mio.sliced(da, a - da)), mostra(suo.sliced(da, a - da)));
    if (casella.isEmpty())
        difettoDi(record, luogo + QStringLiteral(": ") + rilievo);
    else
        difettoDellaCasella(record, luogo, rilievo, std::move(casella), modulo);
}

} // namespace sendrix
