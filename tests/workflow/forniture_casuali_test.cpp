// Many random returns and communications that hold only values their boxes
// take go the whole way a user's data goes: the save (which works out the
// computed boxes) or the import of the accounting product's files, the
// writer of the supply file and the companion's check. Nothing is refused
// or changed on the way, the writer leaves none out and the companion calls
// every file correct.
//
// Every box of every page, of the frontispiece and of the communication is
// taken from the table of the boxes' rules, never listed here: a box added
// to the pages is tried at once. Each supply has its own seed, printed with
// any failure; DICOR_SEME sets the first seed, DICOR_FORNITURE_CASUALI the
// number of supplies and DICOR_TUTTO_PIENO fills every box of every module,
// for a long run by hand:
//   DICOR_SEME=1000 DICOR_FORNITURE_CASUALI=50 tests_workflow --gtest_filter='FornitureCasuali*'
#include "ArchivioForniture.h"
#include "ProgrammaSendrix.h"
#include "app/ServiziEsterni.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/FVCodiceFiscale.h"
#include "common/ScriptedInteraction.h"
#include "pages/CaselleModulo.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "pages/RegoleFrontespizio.h"
#include "platform/Cp1252.h"
#include "platform/Currency.h"
#include "platform/ItalianText.h"
#include "workflow/ElencoSelezione.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"
#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace dicor;
using Genere = RegolaCasella::Genere;

namespace {

// The characters of a text: every printable one of Windows-1252 (the "+"
// that carries a value on into the next slot, the accented and typographic
// ones, the no-break space among them), the common ones more often.
const QString &caratteriTesto()
{
    static const QString caratteri = [] {
        QString t;
        for (int b = 0x20; b <= 0xFF; ++b)
            if (b != 0x7F && (b < 0x80 || b > 0x9F || fv::cp1252::fromCode(b) != QChar(b)))
                t += fv::cp1252::fromCode(b);
        return t + QStringLiteral("AEIOUaeiou    ") + QString::fromUtf8("àèéìòù€‘’“”–—…");
    }();
    return caratteri;
}

// The largest amount there is: a box's rule takes it, though two of them
// may not be added together.
constexpr qint64 importoMassimo = 922337203685477;

// One box and its value as a page stores it.
struct Valore {
    QString codice;
    int modulo = 1;
    QVariant valore;
};

// A random legal return (or communication) of one taxpayer.
struct Contribuente {
    QString codice;
    int moduli = 1;
    QList<Valore> dichiarazione; // header ("B2", "B29", ...) and page boxes
    QList<Valore> comunicazione; // empty: none
};

class Generatore {
public:
    explicit Generatore(quint64 seme) : caso_(seme) {}

    int intero(int da, int a) { return std::uniform_int_distribution<int>(da, a)(caso_); }
    qint64 lungo(qint64 da, qint64 a) { return std::uniform_int_distribution<qint64>(da, a)(caso_); }
    bool probabile(double p) { return std::bernoulli_distribution(p)(caso_); }
    template <typename T>
    const T &uno(const QList<T> &elenco) { return elenco[intero(0, int(elenco.size()) - 1)]; }

    QString cifre(int n)
    {
        QString t;
        for (int i = 0; i < n; ++i)
            t += QChar(u'0' + intero(0, 9));
        return t;
    }
    QString lettere(int n)
    {
        QString t;
        for (int i = 0; i < n; ++i)
            t += QChar(u'A' + intero(0, 25));
        return t;
    }

    // A company's code, or an Italian VAT number: 11 digits, the last the
    // check digit that the program's own check takes.
    QString undiciCifre()
    {
        const QString dieci = cifre(10);
        for (char16_t c = u'0'; c <= u'9'; ++c)
            if (ControllaPartitaIvaItaliana(dieci + QChar(c)))
                return dieci + QChar(c);
        ADD_FAILURE() << "nessuna cifra di controllo per " << dieci.toStdString();
        return {};
    }

    // A person's code of 16 characters, sometimes with digits replaced by
    // letters (as for two persons of the same code), its check letter the
    // one the program's own check takes.
    QString codicePersona()
    {
        static const QString mesi = QStringLiteral("ABCDEHLMPRST");
        static const QString sostituti = QStringLiteral("LMNPQRSTUV");
        QString cf = lettere(6) + cifre(2) + mesi[intero(0, 11)]
                     + QStringLiteral("%1").arg(intero(1, 31) + (probabile(0.5) ? 40 : 0), 2, 10, QLatin1Char('0'))
                     + lettere(1) + cifre(3);
        if (probabile(0.3))
            for (const int i : {14, 13, 12, 10, 9, 7, 6})
                if (probabile(0.4))
                    cf[i] = sostituti[cf[i].digitValue()];
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            if (ControllaCodiceFiscale(cf + QChar(c)))
                return cf + QChar(c);
        ADD_FAILURE() << "nessun carattere di controllo per " << cf.toStdString();
        return {};
    }

    QString codiceFiscale(int lunghezza)
    {
        return lunghezza > 0 && lunghezza < 16 ? undiciCifre() : probabile(0.3) ? undiciCifre() : codicePersona();
    }

    QString partitaIva(int lunghezza)
    {
        // Now and then a number of another country of the Union, of the
        // digits its box has room for.
        if (probabile(0.15)) {
            static const QStringList paesi{"DE", "FR", "ES", "ATU", "BE", "NL", "ZZ", "SM"};
            const QString paese = uno(paesi);
            const int spazio = (lunghezza > 0 ? lunghezza : 24) - int(paese.size());
            const QString n = paese + cifre(intero(spazio > 9 && probabile(0.5) ? 9 : 0, spazio));
            if (ControllaPartitaIva(n))
                return n;
            ADD_FAILURE() << n.toStdString();
        }
        return undiciCifre();
    }

    // A text; now and then one made to fall on the edge of a slot of 16
    // characters: a "+" or a blank where the next slot begins, a "+" alone.
    QString testo(int lunghezza)
    {
        const int massimo = lunghezza > 0 ? lunghezza : 80;
        // The foreign code of 18 digits, and other texts of digits alone.
        if (probabile(0.1))
            return cifre(std::min(massimo, probabile(0.5) ? 18 : intero(1, 20)));
        if (probabile(0.1)) {
            static const QStringList bordi{"+", "++", "+0", "-", "0", "-5", "+ +", "1.000", "12,50"};
            QString t = uno(bordi);
            if (massimo > 17 && probabile(0.6)) {
                QString primo;
                for (int i = 0; i < 16; ++i)
                    primo += caratteriTesto()[intero(0, int(caratteriTesto().size()) - 1)];
                t = primo.trimmed().isEmpty() ? QString(16, u'X') + t : primo + (probabile(0.5) ? u' ' + t : t);
                t = t.trimmed();
            }
            if (t.size() <= massimo)
                return t;
        }
        QString t;
        const int n = intero(1, massimo);
        for (int i = 0; i < n; ++i)
            t += caratteriTesto()[intero(0, int(caratteriTesto().size()) - 1)];
        // The page keeps no blanks around a text; a no-break space or a
        // soft hyphen at either end stays.
        while (t.startsWith(u' '))
            t.remove(0, 1);
        while (t.endsWith(u' '))
            t.chop(1);
        if (t.isEmpty())
            t = QStringLiteral("X");
        if (probabile(0.05))
            t[0] = probabile(0.5) ? QChar(0xA0) : QChar(0xAD);
        if (probabile(0.05))
            t[t.size() - 1] = probabile(0.5) ? QChar(0xA0) : QChar(0xAD);
        return t;
    }

    // An amount: 0, 1, small and large ones, the largest there is, below
    // zero where the box has a sign.
    QVariant importo(const RegolaCasella &r)
    {
        qint64 v = 0;
        switch (intero(0, 9)) {
        case 0: return QStringLiteral("0"); // a zero stored as a text, which the rule takes
        case 1: v = 1; break;
        case 2: v = lungo(2, 999); break;
        case 3:
        case 4: v = lungo(1000, 999999); break;
        case 5: v = lungo(1000000, 999999999); break;
        case 6: v = lungo(1000000000, 99999999999); break;
        case 7: v = r.lunghezza > 0 && r.lunghezza < 15 ? lungo(1, 99999999999 / 10) : importoMassimo; break;
        default: v = lungo(1, 99999); break;
        }
        // The amounts of a box of 11 characters stay within them.
        if (r.lunghezza > 0 && r.lunghezza < 16)
            v = std::min<qint64>(v, qint64(std::pow(10.0, r.lunghezza)) - 1);
        if (r.conSegno && probabile(0.25))
            v = -v;
        // Within the bounds its page keeps, where it keeps some.
        if (r.conLimiti())
            v = std::clamp<qint64>(v, r.minimo, r.massimo);
        return QVariant::fromValue(fv::Currency::fromUnits(v));
    }

    // A value the box's rule takes, as its page stores it.
    QVariant valore(const QString &codice, const RegolaCasella &r)
    {
        switch (r.genere) {
        case Genere::Importo:
            return importo(r);
        case Genere::Spunta:
            return 1;
        case Genere::Data:
            return QDate(1900, 1, 1).addDays(lungo(0, QDate(1900, 1, 1).daysTo(QDate(2099, 12, 31))));
        case Genere::CodiceFiscale:
            return codiceFiscale(r.lunghezza);
        case Genere::PartitaIva:
            return partitaIva(r.lunghezza);
        case Genere::Cifre:
        case Genere::Scelta:
            // Within the bounds its page keeps, where it keeps some.
            if (r.conLimiti())
                return QString::number(lungo(std::max(r.minimo, 0), std::min(r.massimo, 99999)));
            return cifre(intero(1, r.lunghezza > 0 ? r.lunghezza : 8));
        case Genere::Sesso:
            return probabile(0.5) ? QStringLiteral("M") : QStringLiteral("F");
        case Genere::Codice: {
            // Capitals and digits; now and then any other character that is
            // no small letter.
            QString t;
            const int n = intero(1, r.lunghezza > 0 ? r.lunghezza : 6);
            const bool altri = probabile(0.1);
            while (t.size() < n) {
                const QChar c = altri ? caratteriTesto()[intero(0, int(caratteriTesto().size()) - 1)]
                                : probabile(0.7) ? QChar(u'A' + intero(0, 25))
                                                 : QChar(u'0' + intero(0, 9));
                // (A no-break space is left out: the page takes it for a blank
                // and drops it at either end, though the rule lets it stand.)
                if (!c.isLower() && c != QChar(0xA0) && (c != u' ' || (!t.isEmpty() && t.size() < n - 1)))
                    t += c;
            }
            return t;
        }
        case Genere::Testo:
            return r.maiuscolo ? inMaiuscolo(testo(r.lunghezza)) : testo(r.lunghezza);
        }
        ADD_FAILURE() << codice.toStdString();
        return {};
    }

private:
    // A text as a page that keeps its boxes in capitals keeps it: each small
    // letter in capitals, one whose capital no record holds left out, and
    // no blank at either end.
    static QString inMaiuscolo(const QString &testo)
    {
        QString t;
        for (const QChar c : testo) {
            const QChar m = c.toUpper();
            if (!m.isLower() && fv::cp1252::code(m) >= 0)
                t += m;
        }
        while (t.startsWith(u' '))
            t.remove(0, 1);
        while (t.endsWith(u' '))
            t.chop(1);
        return t.isEmpty() ? QStringLiteral("X") : t;
    }

    std::mt19937_64 caso_;
};

// The rules of the table, by form.
struct Caselle {
    QMap<QString, QList<VoceRegola>> pagine; // "VA" -> its boxes
    QList<VoceRegola> frontespizio;
    QList<VoceRegola> comunicazione;

    Caselle()
    {
        for (const VoceRegola &v : TutteLeRegole()) {
            switch (v.regola->modello) {
            case RegolaCasella::Modello::Quadro:
                // The list of the pages that hold data is the save's.
                if (v.codice != u"V1000001")
                    pagine[v.codice.left(2)].append(v);
                break;
            case RegolaCasella::Modello::Frontespizio:
                frontespizio.append(v);
                break;
            case RegolaCasella::Modello::Comunicazione:
                comunicazione.append(v);
                break;
            }
        }
    }
};

const Caselle &caselle()
{
    static const Caselle c;
    return c;
}

// Header boxes of one number told apart by a letter ("B24f", "B24m") that
// are ticks are one choice of the page: at most one of them is ticked.
QString sceltaDi(const VoceRegola &v)
{
    if (v.regola->genere != Genere::Spunta || !v.codice.back().isLetter())
        return {};
    return v.codice.chopped(1);
}

QString testoDelValore(const QVariant &v);

// Header boxes filled at random; `fissi` are set by the caller.
QList<Valore> intestazioneCasuale(Generatore &g, const QList<VoceRegola> &voci, const QSet<QString> &fissi,
                                  double pieno)
{
    QList<Valore> valori;
    QSet<QString> scelte;
    for (const VoceRegola &v : voci) {
        // The sex of record B is kept as its two ticks, by the page and the imports.
        if (fissi.contains(v.codice) || v.regola->genere == Genere::Sesso || !g.probabile(pieno))
            continue;
        if (const QString s = sceltaDi(v); !s.isEmpty()) {
            if (scelte.contains(s))
                continue;
            scelte.insert(s);
        }
        valori.append({v.codice, 1, g.valore(v.codice, *v.regola)});
    }
    // As the pages keep a header: one identity, nothing that depends on a
    // box left empty.
    IntestazioneInElenco intestazione;
    for (const Valore &v : std::as_const(valori))
        intestazione.voci.append({v.codice, testoDelValore(v.valore)});
    const bool comunicazione =
        !voci.isEmpty() && voci.front().regola->modello == RegolaCasella::Modello::Comunicazione;
    FrontespizioComeLePagine(intestazione,
                             comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione);
    valori.removeIf([&](const Valore &v) { return intestazione.valore(v.codice).isEmpty(); });
    return valori;
}

QString testoDelValore(const QVariant &v)
{
    return TestoDato(v);
}

// A value of a box the pages require: one that is there once stored (not
// blanks alone).
QVariant valoreRichiesto(Generatore &g, const VoceRegola &v)
{
    for (;;) {
        const QVariant valore = g.valore(v.codice, *v.regola);
        if (!testoDelValore(valore).trimmed().isEmpty())
            return valore;
    }
}

// Brings the amounts of the pages within what the calculation model takes,
// as a user who reads the page's warnings does: the typed values beyond
// their bounds get the bound, and when a total would leave the range of an
// amount the largest amounts give way to smaller ones.
void entroILimiti(Generatore &g, QList<Valore> &righe, int moduli)
{
    for (int tentativo = 0; tentativo < 4; ++tentativo) {
        ValoriInMemoria valori;
        for (const Valore &r : righe)
            valori.ImpostaTesto(QStringView(r.codice), r.modulo, testoDelValore(r.valore));
        try {
            Rilievi rilievi;
            for (int giro = 0; giro < 8; ++giro) {
                RicalcolaValori(valori, moduli);
                rilievi = ControllaValori(valori, moduli);
                if (rilievi.empty())
                    break;
                for (const Discordanza &d : rilievi)
                    if (d.tipo == Discordanza::FuoriLimite)
                        valori.Imposta(d.campo, d.modulo, std::max(d.atteso, fv::Currency()));
            }
            for (const Discordanza &d : rilievi)
                ADD_FAILURE() << "il modello di calcolo non si ferma: " << d.Testo().toStdString();
        } catch (const fv::FvError &) {
            for (Valore &r : righe)
                if (r.valore.canConvert<fv::Currency>() && r.valore.typeId() != QMetaType::QString) {
                    const qint64 u = r.valore.value<fv::Currency>().units();
                    if (u > 999999999 || u < -999999999)
                        r.valore = QVariant::fromValue(fv::Currency::fromUnits(g.lungo(1, 999999)));
                }
            continue;
        }
        // The typed amounts as the model leaves them.
        for (Valore &r : righe) {
            if (!r.codice.startsWith(u'V'))
                continue;
            const RegolaCasella *regola = RegolaDellaCasella(r.codice);
            if (!regola || regola->genere != Genere::Importo)
                continue;
            const fv::Currency c = valori.Importo(r.codice, r.modulo);
            if (c != fv::italiano::parseAmount(testoDelValore(r.valore)).value_or(fv::Currency()))
                r.valore = QVariant::fromValue(c);
        }
        return;
    }
    ADD_FAILURE() << "importi che il modello di calcolo non prende";
}

// A taxpayer with an annual return of random pages and modules, and now and
// then a communication. `pagineDi`, when given, names the only pages the
// return may fill, and then it has no communication.
Contribuente contribuenteCasuale(Generatore &g, int numero, const QStringList &pagineDi = {})
{
    Contribuente c;
    c.codice = QStringLiteral("C%1").arg(numero, 5, 10, QLatin1Char('0'));
    // DICOR_TUTTO_PIENO: every box of every page in every module, for a
    // long run by hand.
    static const bool tuttoPieno = qEnvironmentVariableIsSet("DICOR_TUTTO_PIENO");
    const int caso = g.intero(0, 99);
    c.moduli = caso < 50 ? 1 : caso < 75 ? 2 : caso < 90 ? 3 : caso < 97 ? g.intero(4, 20) : 255;
    const QString cf = g.codiceFiscale(0);

    const bool annuale = !pagineDi.isEmpty() || g.probabile(0.85);
    if (annuale) {
        c.dichiarazione = {{QStringLiteral("B2"), 1, cf}, {QStringLiteral("B29"), 1, QString::number(c.moduli)}};
        // The other boxes the header pages require, always there: a supply
        // holds no return without them.
        QSet<QString> fissi{QStringLiteral("B2"), QStringLiteral("B29")};
        for (const VoceRegola &v : CaselleObbligatorie(ModuloDiCasella::Dichiarazione))
            if (v.codice.startsWith(u'B') && !fissi.contains(v.codice)) {
                c.dichiarazione.append({v.codice, 1, valoreRichiesto(g, v)});
                fissi.insert(v.codice);
            }
        c.dichiarazione += intestazioneCasuale(g, caselle().frontespizio, fissi, 0.4);
        // A random set of pages, each box now and then, in every module of
        // a page that has modules (with many modules, a few of them).
        // Now and then a return of the frontispiece alone.
        const double pagine = tuttoPieno ? 1.0 : g.probabile(0.05) ? 0.0 : 0.5;
        QList<Valore> righe;
        for (auto p = caselle().pagine.cbegin(); p != caselle().pagine.cend(); ++p) {
            if (!g.probabile(pagine) || (!pagineDi.isEmpty() && !pagineDi.contains(p.key())))
                continue;
            const bool conModuli = QuadroConModuli(p.key());
            const double pieno = tuttoPieno || g.probabile(0.2) ? 1.0 : 0.25;
            for (int m = 1; m <= (conModuli ? c.moduli : 1); ++m) {
                if (!tuttoPieno && m > 3 && m < c.moduli && !g.probabile(0.1))
                    continue;
                for (const VoceRegola &v : p.value())
                    if (g.probabile(pieno))
                        righe.append({v.codice, m, g.valore(v.codice, *v.regola)});
            }
        }
        // The boxes the pages require of every module with values, and of
        // module 1 always (the activity code).
        QSet<int> moduliConValori{1};
        for (const Valore &v : std::as_const(righe))
            moduliConValori.insert(v.modulo);
        for (const VoceRegola &v : CaselleObbligatorie(ModuloDiCasella::Dichiarazione)) {
            if (v.codice.startsWith(u'B'))
                continue;
            for (const int m : std::as_const(moduliConValori)) {
                if (m > 1 && !QuadroConModuli(v.codice.left(2)))
                    continue;
                righe.removeIf([&](const Valore &r) { return r.codice == v.codice && r.modulo == m; });
                righe.append({v.codice, m, valoreRichiesto(g, v)});
            }
        }
        entroILimiti(g, righe, c.moduli);
        c.dichiarazione += righe;
    }
    if (pagineDi.isEmpty() && (!annuale || g.probabile(0.3))) {
        c.comunicazione = {{QStringLiteral("B2"), 1, cf}};
        QSet<QString> fissi{QStringLiteral("B2")};
        for (const VoceRegola &v : CaselleObbligatorie(ModuloDiCasella::Comunicazione))
            if (!fissi.contains(v.codice)) {
                c.comunicazione.append({v.codice, 1, valoreRichiesto(g, v)});
                fissi.insert(v.codice);
            }
        c.comunicazione += intestazioneCasuale(g, caselle().comunicazione, fissi, 0.5);
    }
    return c;
}

QString descrivi(const QList<Valore> &valori)
{
    QStringList t;
    for (const Valore &v : valori)
        t.append(QStringLiteral("%1 (%2) = \"%3\"").arg(v.codice).arg(v.modulo).arg(testoDelValore(v.valore)));
    return t.join(u'\n');
}

// What the files of a run held: the kinds of value the generator is there
// to try, so that a change that made it tamer does not go unseen.
struct Copertura {
    int seguiti = 0;   // D slots that carry a value on ("+")
    int alti = 0;      // bytes beyond ASCII
    int negativi = 0;  // amounts below zero
    int massimi = 0;   // the largest amount
    int stranieri = 0; // foreign codes of 18 digits, going on in a second slot

    void conta(const QByteArray &file)
    {
        for (qsizetype r = 0; r + LunghezzaRecord <= file.size(); r += LunghezzaRecord)
            for (int k = 0; file[r] == 'D' && k < CampiPerRecordD; ++k) {
                const QByteArray slot = file.mid(r + 89 + 24 * k, 24);
                const QByteArray valore = slot.mid(8).trimmed();
                seguiti += valore.startsWith('+');
                negativi += valore.startsWith('-') && valore.size() > 1
                            && std::all_of(valore.begin() + 1, valore.end(), [](char c) { return c >= '0' && c <= '9'; });
                massimi += valore.endsWith("922337203685477");
                stranieri += slot.startsWith("VB") && slot.mid(5, 3) == "002" && valore.size() == 16
                             && std::all_of(valore.begin(), valore.end(), [](char c) { return c >= '0' && c <= '9'; })
                             && k + 1 < CampiPerRecordD && file.mid(r + 89 + 24 * (k + 1), 9) == slot.left(8) + "+";
            }
        for (const char c : file)
            alti += uchar(c) >= 0x80;
    }
};

class FornitureCasuali : public fvtest::ArchivioForniture {
protected:
    Copertura copertura;

    void SetUp() override
    {
        ArchivioForniture::SetUp();
        RegistraServiziWorkflow();
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        servizi() = ServiziEsterni{};
        ArchivioForniture::TearDown();
    }

    // The taxpayer through the program's own save: its values put in the
    // open declaration as its pages leave them, then saved.
    bool salva(const Contribuente &c)
    {
        fvtest::ScriptedInteraction domande;
        InizializzaDati();
        CodiceCorrente = c.codice.leftJustified(10, u' ');
        DichiarazioneNuova = true;
        for (const Valore &v : c.dichiarazione)
            if (!CaricaRigaDichiarazione(v.codice, v.valore, v.modulo))
                ADD_FAILURE() << "casella senza pagina: " << v.codice.toStdString();
        if (!c.dichiarazione.isEmpty())
            RidimensionaModuli();
        for (const Valore &v : c.comunicazione)
            AggiungiDato(collIVC, v.codice, v.valore);
        const bool salvata = SalvaDichiarazione();
        EXPECT_TRUE(salvata) << domande.messages().join(u'\n').toStdString();
        ChiudiDichiarazione(true);
        return salvata;
    }

    // The values that no calculation changes are stored as they were
    // given: the texts, codes, ticks and dates, in their modules.
    void conservati(const QString &codice, const QList<Valore> &valori, const char *famiglia, const std::string &dove)
    {
        Database &db = DatabaseRegistrato(ChiaveDbIva);
        const std::unique_ptr<Recordset> righe = db.OpenRecordset(
            QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ")
                + IdentificatoreSql(NomeTabellaDelCodice(QString::fromLatin1(famiglia), codice)),
            dbOpenSnapshot);
        QHash<QString, QString> archiviati;
        for (; !righe->Eof(); righe->MoveNext())
            archiviati.insert(righe->Campo(0).toString() + u'/' + righe->Campo(2).toString(),
                              righe->Campo(1).toString());
        const ModuloDiCasella modulo =
            qstrcmp(famiglia, "Comunicazione0") == 0 ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione;
        for (const Valore &v : valori) {
            const RegolaCasella *r = RegolaDellaCasella(v.codice, modulo);
            if (!r || r->genere == Genere::Importo || v.codice == u"B29")
                continue;
            const QString chiave = v.codice + u'/' + QString::number(v.modulo);
            EXPECT_EQ(archiviati.value(chiave, QStringLiteral("(nulla)")).toStdString(), testoDelValore(v.valore).toStdString())
                << dove << ", " << codice.toStdString() << ": " << chiave.toStdString();
        }
    }

    // One supply file of the program's writer for `voci`, as the user asks
    // for it; the companion's verdict on it.
    void fornitura(quint64 seme, int numero, const QList<VoceCatalogo> &voci, bool comunicazione,
                   const QString &dettagli)
    {
        if (voci.isEmpty())
            return;
        const std::string dove = "seme " + std::to_string(seme) + (comunicazione ? ", comunicazioni" : ", dichiarazioni");
        RichiestaFile r;
        r.comunicazione = comunicazione;
        r.numeroFornitura = numero;
        r.fornitureNote = {numero};
        r.voci = voci;
        fvtest::ScriptedInteraction domande;
        const EsitoFile esito = CreaFileTelematico(r);
        ASSERT_EQ(esito.stato, EsitoFile::Scritto)
            << dove << "\n" << domande.messages().join(u'\n').toStdString() << "\n" << dettagli.toStdString();
        EXPECT_TRUE(esito.conteggio.incoerenti.isEmpty())
            << dove << ": lasciate fuori\n" << esito.conteggio.incoerenti.join(u'\n').toStdString() << "\n"
            << dettagli.toStdString();
        EXPECT_TRUE(esito.conteggio.escluse.isEmpty()) << dove;
        EXPECT_EQ(esito.conteggio.recordB, voci.size()) << dove;
        EXPECT_TRUE(domande.asked().isEmpty()) << dove << "\n" << domande.messages().join(u'\n').toStdString();

        if (qEnvironmentVariableIsSet("DICOR_CONSERVA"))
            QFile::copy(esito.percorso, qEnvironmentVariable("DICOR_CONSERVA") + QFileInfo(esito.percorso).fileName());
        copertura.conta(leggi(esito.percorso));
        const prova_sendrix::Esito u = prova_sendrix::esegui({QStringLiteral("--batch"), esito.percorso});
        EXPECT_EQ(u.uscita, 0) << dove << "\n" << u.uscitaStandard.toStdString();
        EXPECT_TRUE(u.uscitaStandard.endsWith(QStringLiteral("CORRETTO\n")))
            << dove << "\n" << u.uscitaStandard.toStdString() << "\n" << dettagli.toStdString();
    }
};

quint64 variabile(const char *nome, quint64 normale)
{
    bool ok = false;
    const quint64 v = qEnvironmentVariable(nome).toULongLong(&ok);
    return ok ? v : normale;
}

} // namespace

// The generator keeps to the rules: every value it makes is one its box
// takes, in the form its page keeps, so that a refusal or a change further
// on is the program's fault.
TEST(GeneratoreCasuale, OgniValoreEAmmessoDallaSuaCasella)
{
    for (quint64 seme = 1; seme <= 20; ++seme) {
        Generatore g(seme);
        for (int i = 0; i < 10; ++i) {
            const Contribuente c = contribuenteCasuale(g, i);
            for (const auto &[valori, modulo] :
                 {std::pair{&c.dichiarazione, ModuloDiCasella::Dichiarazione},
                  std::pair{&c.comunicazione, ModuloDiCasella::Comunicazione}})
                for (const Valore &v : *valori) {
                    const RegolaCasella *r = RegolaDellaCasella(v.codice, modulo);
                    ASSERT_NE(r, nullptr) << v.codice.toStdString();
                    const QString testo = testoDelValore(v.valore);
                    EXPECT_EQ(DifettoDelValore(*r, testo), QString())
                        << "seme " << seme << ": " << v.codice.toStdString() << " = " << testo.toStdString();
                    // And it is in the form its page keeps.
                    EXPECT_EQ(ValoreDellaCasella(*r, testo).toStdString(), testo.toStdString())
                        << "seme " << seme << ": " << v.codice.toStdString();
                }
        }
    }
}

TEST_F(FornitureCasuali, OgniDichiarazioneLecitaSiSalvaSiScriveEdECorretta)
{
    const quint64 primo = variabile("DICOR_SEME", 71);
    const quint64 forniture = variabile("DICOR_FORNITURE_CASUALI", 3);
    const int perFornitura = 20;
    int numero = 0;
    for (quint64 seme = primo; seme < primo + forniture; ++seme) {
        SCOPED_TRACE("seme " + std::to_string(seme));
        Generatore g(seme);
        QSet<QString> annuali, comunicazioni;
        QHash<QString, QString> dettagli;
        for (int i = 0; i < perFornitura; ++i) {
            const Contribuente c = contribuenteCasuale(g, ++numero);
            dettagli[c.codice] = descrivi(c.dichiarazione) + QStringLiteral("\n-- comunicazione\n") + descrivi(c.comunicazione);
            if (!salva(c)) {
                ADD_FAILURE() << "seme " << seme << ", " << c.codice.toStdString() << "\n"
                              << dettagli[c.codice].toStdString();
                continue;
            }
            conservati(c.codice, c.dichiarazione, "Dichiarazione0", "seme " + std::to_string(seme));
            conservati(c.codice, c.comunicazione, "Comunicazione0", "seme " + std::to_string(seme));
            if (!c.dichiarazione.isEmpty())
                annuali.insert(c.codice);
            if (!c.comunicazione.isEmpty())
                comunicazioni.insert(c.codice);
        }
        const QList<VoceCatalogo> catalogo =
            LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{});
        QList<VoceCatalogo> vociAnnuali, vociComunicazioni;
        for (const VoceCatalogo &v : catalogo) {
            if (annuali.contains(v.codice))
                vociAnnuali.append(v);
            if (comunicazioni.contains(v.codice))
                vociComunicazioni.append(v);
        }
        const auto tutti = [&](const QList<VoceCatalogo> &voci) {
            QString t;
            for (const VoceCatalogo &v : voci)
                t += QStringLiteral("== ") + v.codice + u'\n' + dettagli.value(v.codice).left(3000) + u'\n';
            return t;
        };
        // The check before a merge takes every one of them too.
        const ControlloArchiviate fusione = ControllaDichiarazioniArchiviate(vociAnnuali);
        EXPECT_TRUE(fusione.incoerenti.isEmpty()) << "seme " << seme << "\n" << fusione.incoerenti.join(u'\n').toStdString();
        fornitura(seme, int(seme * 2 % 900) + 1, vociAnnuali, false, tutti(vociAnnuali));
        fornitura(seme, int(seme * 2 % 900) + 2, vociComunicazioni, true, tutti(vociComunicazioni));
        if (HasFailure())
            break;
    }
    EXPECT_GT(copertura.seguiti, 0);
    EXPECT_GT(copertura.alti, 0);
    EXPECT_GT(copertura.negativi, 0);
    EXPECT_GT(copertura.massimi, 0);
    EXPECT_GT(copertura.stranieri, 0);
}

namespace {

// The pages the accounting product exports.
const QStringList pagineEsportate{"VA", "VB", "VE", "VF", "VH", "VL", "VT"};

// The export file of a return as the accounting product writes it: the
// header elements "DA00<n>" (the sex as "M" or "F"), the page boxes with
// their module; every value as the page stores it, in UTF-8 with its mark.
QByteArray fileEsportato(const Contribuente &c)
{
    QStringList righe;
    const auto riga = [&](const QString &nome, const QString &valore, const QString &coda = {}) {
        righe.append(nome.leftJustified(9, u' ') + u'=' + valore + coda);
    };
    for (const Valore &v : c.dichiarazione) {
        const QString testo = testoDelValore(v.valore);
        if (v.codice.startsWith(u'B')) {
            const QString numero = v.codice.mid(1);
            if (numero.toInt() > 0 && QString::number(numero.toInt()) == numero)
                riga(QStringLiteral("DA00%1").arg(numero.toInt(), 3, 10, QLatin1Char('0')), testo);
            else if (const QString s = numero.right(1).toUpper(); s == u"M" || s == u"F")
                riga(QStringLiteral("DA00%1").arg(numero.chopped(1).toInt(), 3, 10, QLatin1Char('0')), s);
            continue;
        }
        riga(v.codice, testo, QuadroConModuli(v.codice.left(2)) ? QStringLiteral("|ATTIVITA=%1").arg(v.modulo) : QString());
    }
    return "\xEF\xBB\xBF" + righe.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// A code of three letters and digits for the name of an export file.
QString codiceTreCaratteri(int numero)
{
    static const QString segni = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return QStringLiteral("I") + segni[(numero / 36) % 36] + segni[numero % 36];
}

} // namespace

// The same returns, imported from the files of the accounting product: the
// import refuses no line, and the supply of what it saved is correct.
TEST_F(FornitureCasuali, OgniDichiarazioneLecitaSiImportaSiScriveEdECorretta)
{
    const quint64 primo = variabile("DICOR_SEME", 171);
    const quint64 forniture = variabile("DICOR_FORNITURE_CASUALI", 1);
    const int perFornitura = 15;
    int numero = 0;
    for (quint64 seme = primo; seme < primo + forniture; ++seme) {
        SCOPED_TRACE("seme " + std::to_string(seme));
        Generatore g(seme);
        const QString cartella = home.file(QStringLiteral("EXPORT%1/LUMORA/").arg(seme));
        QDir().mkpath(cartella);
        QHash<QString, QString> dettagli;
        QSet<QString> codici;
        QList<Contribuente> importati;
        for (int i = 0; i < perFornitura; ++i) {
            Contribuente c = contribuenteCasuale(g, numero, pagineEsportate);
            c.codice = codiceTreCaratteri(numero++);
            // A "|" ends a value in these files: the texts have a "/" in its place.
            for (Valore &v : c.dichiarazione)
                if (v.valore.typeId() == QMetaType::QString)
                    v.valore = v.valore.toString().replace(u'|', u'/');
            importati.append(c);
            dettagli[c.codice] = descrivi(c.dichiarazione);
            codici.insert(c.codice);
            QFile f(cartella + QStringLiteral("DM110") + c.codice + QStringLiteral(".DAT"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fileEsportato(c));
        }
        QStringList registro;
        EsitoImportazione esito;
        {
            fvtest::ScriptedInteraction domande;
            esito = ImportaDichiarazioni(cartella, {[&](const QString &t) { registro.append(t); }, {}});
        }
        const auto tutti = [&](const QStringList &nomi) {
            QString t;
            for (const QString &n : nomi)
                for (auto d = dettagli.cbegin(); d != dettagli.cend(); ++d)
                    if (n.contains(d.key()))
                        t += QStringLiteral("== ") + d.key() + u'\n' + d.value().left(3000) + u'\n';
            return t;
        };
        EXPECT_EQ(esito.importati, perFornitura) << "seme " << seme << "\n" << registro.join(QString()).toStdString();
        EXPECT_TRUE(esito.importatiConErrori.isEmpty() && esito.nonImportati.isEmpty())
            << "seme " << seme << "\n"
            << registro.join(QString()).toStdString() << "\n"
            << tutti(esito.importatiConErrori + esito.nonImportati).toStdString();

        for (Contribuente &c : importati) {
            // A sex is one choice, whichever way it comes.
            c.dichiarazione.removeIf([](const Valore &v) { return v.codice.size() > 3 && v.codice.back().isLetter(); });
            // A header element that no page edits is not the import's.
            c.dichiarazione.removeIf([](const Valore &v) {
                return v.codice.startsWith(u'B') && v.codice.back().isLetter();
            });
            conservati(c.codice, c.dichiarazione, "Dichiarazione0", "seme " + std::to_string(seme));
        }
        QList<VoceCatalogo> voci;
        QString tuttiDettagli;
        for (const VoceCatalogo &v :
             LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{}))
            if (codici.contains(v.codice)) {
                voci.append(v);
                tuttiDettagli += QStringLiteral("== ") + v.codice + u'\n' + dettagli.value(v.codice).left(3000) + u'\n';
            }
        EXPECT_EQ(voci.size(), perFornitura);
        fornitura(seme, int(seme * 2 % 900) + 1, voci, false, tuttiDettagli);
        if (HasFailure())
            break;
    }
}

namespace {

// The keys of the communication's file of the accounting product, by box.
const QList<std::pair<const char *, const char *>> vociComunicazione{
    {"B2", "CodiceFiscale"},
    {"B9", "Denominazione"},
    {"B10", "Cognome"},
    {"B11", "Nome"},
    {"B13", "PartitaIva"},
    {"B14", "CodiceAttivita"},
    {"B21", "Vendite"},
    {"B22", "VenditeNonImponibili"},
    {"B23", "VenditeEsenti"},
    {"B24", "VenditeIntra"},
    {"B26", "Acquisti"},
    {"B27", "AcquistiNonImponibili"},
    {"B28", "AcquistiEsenti"},
    {"B29", "AcquistiIntra"},
    {"B35", "Debito"},
    {"B36", "Credito"},
};

} // namespace

// Random communications imported from the accounting product's file: each
// is taken whole, keeps its values, and the supply of them is correct.
TEST_F(FornitureCasuali, OgniComunicazioneLecitaSiImportaSiScriveEdECorretta)
{
    const quint64 primo = variabile("DICOR_SEME", 271);
    const quint64 forniture = variabile("DICOR_FORNITURE_CASUALI", 1);
    const int perFornitura = 10;
    int numero = 0;
    for (quint64 seme = primo; seme < primo + forniture; ++seme) {
        SCOPED_TRACE("seme " + std::to_string(seme));
        Generatore g(seme);
        QSet<QString> codici;
        QString dettagli;
        for (int i = 0; i < perFornitura; ++i) {
            Contribuente c;
            c.codice = QStringLiteral("K%1").arg(numero++, 5, 10, QLatin1Char('0'));
            QByteArray ini = "[ModelloCAD]\r\nCodiceDitta=" + c.codice.toLatin1() + "\r\n";
            c.comunicazione.append({QStringLiteral("B12"), 1, QStringLiteral("2015")});
            bool cognome = false;
            for (const auto &[campo, chiave] : vociComunicazione) {
                const QString codice = QString::fromLatin1(campo);
                // The boxes the page requires always, the others now and then.
                const bool richiesta = std::any_of(
                    CaselleObbligatorie(ModuloDiCasella::Comunicazione).begin(),
                    CaselleObbligatorie(ModuloDiCasella::Comunicazione).end(),
                    [&](const VoceRegola &v) { return v.codice == codice; });
                if (!richiesta && !g.probabile(0.6))
                    continue;
                // One identity, as the page keeps it: a denomination, or a
                // surname and name (the surname, given below, wins).
                if (codice == u"B10")
                    cognome = true;
                if (codice == u"B11" && !cognome && std::any_of(c.comunicazione.begin(), c.comunicazione.end(),
                                                                [](const Valore &v) { return v.codice == u"B9"; }))
                    continue;
                const RegolaCasella *r = RegolaDellaCasella(codice, ModuloDiCasella::Comunicazione);
                ASSERT_NE(r, nullptr) << campo;
                QVariant v = richiesta ? valoreRichiesto(g, {codice, r}) : g.valore(codice, *r);
                if (v.canConvert<fv::Currency>() && v.typeId() != QMetaType::QString && v.value<fv::Currency>().isZero())
                    continue;
                // An INI value loses the white space around it, a no-break
                // space too.
                if (v.typeId() == QMetaType::QString) {
                    QString t = v.toString();
                    if (t.front().isSpace())
                        t.front() = u'X';
                    if (t.back().isSpace())
                        t.back() = u'X';
                    v = t;
                }
                c.comunicazione.append({codice, 1, v});
                ini += QByteArray(chiave) + '=' + testoDelValore(v).toUtf8() + "\r\n";
            }
            if (cognome) {
                c.comunicazione.removeIf([](const Valore &v) { return v.codice == u"B9"; });
                if (const qsizetype da = ini.indexOf("\r\nDenominazione="); da >= 0)
                    ini.remove(da, ini.indexOf("\r\n", da + 2) - da);
            }
            dettagli += QStringLiteral("== ") + c.codice + u'\n' + descrivi(c.comunicazione) + u'\n';
            const QString cartella = home.file(QStringLiteral("CAD%1/").arg(c.codice));
            QDir().mkpath(cartella);
            QFile f(cartella + FileComunicazione);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBF" + ini);
            f.close();
            {
                fvtest::ScriptedInteraction domande;
                EXPECT_TRUE(ImportaComunicazione(cartella))
                    << c.codice.toStdString() << "\n" << domande.messages().join(u'\n').toStdString() << "\n"
                    << descrivi(c.comunicazione).toStdString();
                ChiudiDichiarazione(true);
            }
            conservati(c.codice, c.comunicazione, "Comunicazione0", "seme " + std::to_string(seme));
            codici.insert(c.codice);
        }
        QList<VoceCatalogo> voci;
        for (const VoceCatalogo &v :
             LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{}))
            if (codici.contains(v.codice))
                voci.append(v);
        EXPECT_EQ(voci.size(), perFornitura);
        fornitura(seme, int(seme * 2 % 900) + 2, voci, true, dettagli);
        if (HasFailure())
            break;
    }
}
