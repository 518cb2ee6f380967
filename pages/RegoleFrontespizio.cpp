#include "pages/RegoleFrontespizio.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace dicor {

namespace {

using Tipo = LegameFrontespizio::Tipo;
using Memorizzato = LegameFrontespizio::Memorizzato;

// What a source box is, for the notes: "il cognome (B12)".
QString nomeDellaCasella(const QString &codice, ModuloDiCasella modulo)
{
    static const QHash<QString, QString> dichiarazione{
        {QStringLiteral("B12"), QStringLiteral("il cognome")},
        {QStringLiteral("B13"), QStringLiteral("il nome")},
        {QStringLiteral("B14"), QStringLiteral("la denominazione")},
        {QStringLiteral("B24m"), QStringLiteral("il sesso M")},
        {QStringLiteral("B24f"), QStringLiteral("il sesso F")},
        {QStringLiteral("B72m"), QStringLiteral("il sesso M del dichiarante")},
        {QStringLiteral("B72f"), QStringLiteral("il sesso F del dichiarante")},
        {QStringLiteral("B66"), QStringLiteral("il codice fiscale del dichiarante")},
        {QStringLiteral("B94"), QStringLiteral("il codice fiscale del responsabile del CAF")},
        {QStringLiteral("B96"), QStringLiteral("il codice fiscale del professionista")},
        {QStringLiteral("B33"), QStringLiteral("il codice soggetto del componente 1 dell'organo di controllo")},
        {QStringLiteral("B36"), QStringLiteral("il codice soggetto del componente 2 dell'organo di controllo")},
        {QStringLiteral("B39"), QStringLiteral("il codice soggetto del componente 3 dell'organo di controllo")},
        {QStringLiteral("B42"), QStringLiteral("il codice soggetto del componente 4 dell'organo di controllo")},
        {QStringLiteral("B45"), QStringLiteral("il codice soggetto del componente 5 dell'organo di controllo")},
    };
    static const QHash<QString, QString> comunicazione{
        {QStringLiteral("B9"), QStringLiteral("la denominazione")},
        {QStringLiteral("B10"), QStringLiteral("il cognome")},
        {QStringLiteral("B18"), QStringLiteral("il codice fiscale del dichiarante")},
        {QStringLiteral("B40"), QStringLiteral("il codice fiscale dell'intermediario")},
        {QStringLiteral("B42"), QStringLiteral("l'impegno a trasmettere la comunicazione del contribuente")},
        {QStringLiteral("B43"), QStringLiteral("l'impegno a trasmettere la comunicazione predisposta")},
    };
    const QString nome = (modulo == ModuloDiCasella::Comunicazione ? comunicazione : dichiarazione).value(codice);
    return (nome.isEmpty() ? QStringLiteral("la casella") : nome) + QStringLiteral(" (") + codice + u')';
}

QList<LegameFrontespizio> informativa()
{
    // Registered before loading: the box loaded last wins.
    return {
        {Tipo::SePienoAzzera, QStringLiteral("B14"), {QStringLiteral("B12"), QStringLiteral("B13")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B12"), {QStringLiteral("B14")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B13"), {QStringLiteral("B14")}, Memorizzato::Sempre},
    };
}

QList<LegameFrontespizio> datiAnagrafici()
{
    const auto l = [](std::initializer_list<const char *> codici) {
        QStringList c;
        for (const char *codice : codici)
            c << QString::fromLatin1(codice);
        return c;
    };
    return {
        // The kind of declaration: the page stores the ticks as loaded.
        {Tipo::SePienoAzzera, QStringLiteral("B9"), l({"B10", "B11"}), Memorizzato::Mai},
        {Tipo::SePienoAzzera, QStringLiteral("B10"), l({"B9", "B11"}), Memorizzato::Mai},
        {Tipo::SePienoAzzera, QStringLiteral("B11"), l({"B9", "B10"}), Memorizzato::Mai},
        // One identity, as on the Informativa: the one typed empties the other.
        {Tipo::SePienoAzzera, QStringLiteral("B14"), l({"B12", "B13"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B12"), l({"B14"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B13"), l({"B14"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B24m"), l({"B24f"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B24f"), l({"B24m"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B72m"), l({"B72f"}), Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B72f"), l({"B72m"}), Memorizzato::Sempre},
        {Tipo::SeVuotoAzzera, QStringLiteral("B12"), l({"B13", "B21", "B22", "B23", "B24m", "B24f"}),
         Memorizzato::Sempre},
        {Tipo::SeVuotoAzzera, QStringLiteral("B14"), l({"B25"}), Memorizzato::Sempre},
        {Tipo::SeVuotoAzzera, QStringLiteral("B66"),
         l({"B67", "B69", "B70", "B71", "B72m", "B72f", "B73", "B74", "B75", "B68", "B81", "B83", "B82", "B84"}),
         Memorizzato::Sempre},
    };
}

QList<LegameFrontespizio> attestazioni()
{
    QList<LegameFrontespizio> legami{
        // The CAF's code goes without its responsible person, whether it was
        // stored so or the professional has displaced him.
        {Tipo::SeVuotoAzzera, QStringLiteral("B94"), {QStringLiteral("B95")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B94"), {QStringLiteral("B96")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B96"), {QStringLiteral("B94")}, Memorizzato::Sempre},
    };
    // Each control-body row needs its subject code: a fiscal code and a
    // signature without it go.
    for (int riga = 0; riga < 5; ++riga) {
        const int n = 33 + 3 * riga;
        legami.append({Tipo::SeVuotoAzzera, QStringLiteral("B%1").arg(n),
                       {QStringLiteral("B%1").arg(n + 1), QStringLiteral("B%1").arg(n + 2)}, Memorizzato::Sempre});
    }
    return legami;
}

QList<LegameFrontespizio> comunicazione()
{
    QStringList intermediario;
    for (int n = 41; n <= 45; ++n)
        intermediario << QStringLiteral("B%1").arg(n);
    return {
        // B11 empties nothing: only the surname empties the denomination.
        {Tipo::SePienoAzzera, QStringLiteral("B9"), {QStringLiteral("B10"), QStringLiteral("B11")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B10"), {QStringLiteral("B9")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B42"), {QStringLiteral("B43")}, Memorizzato::Sempre},
        {Tipo::SePienoAzzera, QStringLiteral("B43"), {QStringLiteral("B42")}, Memorizzato::Sempre},
        {Tipo::SeVuotoAzzera, QStringLiteral("B18"), {QStringLiteral("B19"), QStringLiteral("B20")},
         Memorizzato::Sempre},
        {Tipo::SeVuotoAzzera, QStringLiteral("B40"), intermediario, Memorizzato::Sempre},
    };
}

// The header pages of the annual return, or the communication's, in the
// order the program opens them.
std::span<const PaginaFrontespizio> pagineDelModello(bool comunicazione)
{
    static constexpr PaginaFrontespizio dellaDichiarazione[] = {
        PaginaFrontespizio::Informativa, PaginaFrontespizio::DatiAnagrafici, PaginaFrontespizio::Attestazioni};
    static constexpr PaginaFrontespizio dellaComunicazione[] = {PaginaFrontespizio::Comunicazione};
    if (comunicazione)
        return dellaComunicazione;
    return dellaDichiarazione;
}

bool cifre(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

const QList<LegameFrontespizio> &LegamiDellaPagina(PaginaFrontespizio pagina)
{
    static const QList<LegameFrontespizio> pagine[] = {informativa(), datiAnagrafici(), attestazioni(),
                                                       comunicazione()};
    return pagine[int(pagina)];
}

int ElementoDellaCasella(QStringView codice)
{
    int n = 0;
    for (qsizetype i = 1; i < codice.size() && codice[i].isDigit() && n < 1000; ++i)
        n = n * 10 + codice[i].digitValue();
    return n;
}

namespace {

// A link that holds for every stored header, by the elements of its boxes:
// its targets as one mask, asked at once of the elements filled.
struct LegameDiElementi {
    bool sePieno;
    int sorgente;
    std::bitset<128> bersagli;
};

std::vector<LegameDiElementi> legamiDiElementi(std::span<const PaginaFrontespizio> pagine)
{
    std::vector<LegameDiElementi> v;
    for (PaginaFrontespizio p : pagine)
        for (const LegameFrontespizio &l : LegamiDellaPagina(p)) {
            // One whose boxes the page stores as loaded drops nothing.
            if (l.memorizzato != LegameFrontespizio::Memorizzato::Sempre)
                continue;
            LegameDiElementi e{l.tipo == Tipo::SePienoAzzera, ElementoDellaCasella(l.sorgente), {}};
            for (const QString &b : l.bersagli)
                // The two ticks of one element are one value of record B.
                if (const int n = ElementoDellaCasella(b); n != e.sorgente)
                    e.bersagli.set(size_t(n));
            // A link two pages share (the identity) is asked once.
            if (std::none_of(v.begin(), v.end(), [&e](const LegameDiElementi &o) {
                    return o.sePieno == e.sePieno && o.sorgente == e.sorgente && o.bersagli == e.bersagli;
                }))
                v.push_back(std::move(e));
        }
    return v;
}

} // namespace

bool LegamiDaApplicare(const std::bitset<128> &pieni, ModuloDiCasella modulo)
{
    static const std::vector<LegameDiElementi> legami[2] = {legamiDiElementi(pagineDelModello(false)),
                                                            legamiDiElementi(pagineDelModello(true))};
    for (const LegameDiElementi &l : legami[modulo == ModuloDiCasella::Comunicazione ? 1 : 0]) {
        // An exclusion acts where its source is filled, a dependency where
        // it is empty.
        if (pieni.test(size_t(l.sorgente)) == l.sePieno && (pieni & l.bersagli).any())
            return true;
    }
    return false;
}

std::optional<std::pair<QString, QString>> TelefonoComeLaPagina(QStringView valore)
{
    // A control character (a TAB between prefix and number) is a blank, as
    // the save reads it in any text.
    QString senzaControlli;
    if (std::any_of(valore.begin(), valore.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; })) {
        senzaControlli = valore.toString();
        for (QChar &c : senzaControlli)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u' ';
        valore = senzaControlli;
    }
    const QStringView t = valore.trimmed();
    if (t.isEmpty())
        return std::pair<QString, QString>{};
    // Digits alone, as record B reads its 12: the number the last 8.
    if (cifre(t)) {
        if (t.size() > 12)
            return std::nullopt;
        const qsizetype prefisso = std::max<qsizetype>(0, t.size() - 8);
        return std::pair{t.left(prefisso).toString(), t.sliced(prefisso).toString()};
    }
    // Groups of digits between separators: the first the prefix, the rest
    // the number.
    const auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto separatore = [](QChar c) { return c == u' ' || c == u'/' || c == u'-' || c == u'.'; };
    QString prefisso, numero;
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype inizio = i;
        while (i < t.size() && cifra(t[i]))
            ++i;
        // Anything but digits where a group begins.
        if (i == inizio)
            return std::nullopt;
        (inizio == 0 ? prefisso : numero) += t.sliced(inizio, i - inizio);
        const qsizetype fine = i;
        while (i < t.size() && separatore(t[i]))
            ++i;
        // A character that separates nothing, or a separator at the end.
        if (i == fine && i < t.size())
            return std::nullopt;
        if (i > fine && i == t.size())
            return std::nullopt;
    }
    if (numero.isEmpty() || prefisso.size() > 4 || numero.size() > 8)
        return std::nullopt;
    return std::pair{prefisso, numero};
}

namespace {

// A sex tick as the user knows it ("sesso M"); empty for any other box.
QString sessoDellaSpunta(const QString &codice)
{
    if (codice.size() != 4 || (codice[3] != u'm' && codice[3] != u'f'))
        return {};
    const QString sesso = QStringLiteral("sesso ") + QChar(codice[3] == u'm' ? u'M' : u'F');
    if (codice.startsWith(u"B24"))
        return sesso;
    if (codice.startsWith(u"B72"))
        return sesso + QStringLiteral(" del dichiarante");
    return {};
}

} // namespace

QString ModificaFrontespizio::nota(const QString &luogo) const
{
    const QString testa = luogo + QStringLiteral(": ");
    if (dopo.isEmpty()) {
        // A tick is known by its box: its value says nothing more.
        const RegolaCasella *regola = RegolaDellaCasella(codice, modulo);
        if (regola && regola->genere == RegolaCasella::Genere::Spunta)
            return testa + QStringLiteral("barratura tolta: ") + motivo;
        return testa + u'"' + prima + QStringLiteral("\" tolto: ") + motivo;
    }
    // A value written into other boxes names them.
    if (!impostate.isEmpty())
        return testa + u'"' + prima + QStringLiteral("\" scritto come ") + dopo + QStringLiteral(": ") + motivo;
    return testa + u'"' + prima + QStringLiteral("\" scritto \"") + dopo + QStringLiteral("\": ") + motivo;
}

QString ValoreIntero(QStringView codice, ModuloDiCasella modulo)
{
    if (modulo != ModuloDiCasella::Dichiarazione)
        return {};
    const auto nome = [&codice](const char *cosa) {
        return QString::fromUtf8(cosa) + QStringLiteral(" (") + codice.toString() + u')';
    };
    if (codice == u"B19")
        return nome("telefono memorizzato intero");
    if (codice == u"B20")
        return nome("fax memorizzato intero");
    if (codice == u"B24")
        return nome("sesso memorizzato come lettera");
    if (codice == u"B72")
        return nome("sesso del dichiarante memorizzato come lettera");
    return {};
}

QList<ModificaFrontespizio> FrontespizioComeLePagine(IntestazioneDaRegolare &intestazione, ModuloDiCasella modulo)
{
    QList<ModificaFrontespizio> esito;
    const bool comunicazione = modulo == ModuloDiCasella::Comunicazione;
    // A header its links leave as it is, with no value given whole: told
    // from one pass over its boxes.
    if (const CaselleRiempite r = intestazione.riempite();
        !r.dueSpunteDiUnElemento() && (comunicazione || !r.elementoIntero()) && !LegamiDaApplicare(r.elementi(), modulo))
        return esito;
    QList<const LegameFrontespizio *> legami;
    for (PaginaFrontespizio p : pagineDelModello(comunicazione))
        for (const LegameFrontespizio &l : LegamiDellaPagina(p))
            legami << &l;

    if (!comunicazione) {
        // Telephone and fax as the page keeps them: prefix and number. A
        // whole value is split; beside the page's two parts it is one too
        // many; one that reads as no prefix and number goes.
        for (const char *base : {"B19", "B20"}) {
            const QString intero = QString::fromLatin1(base);
            const QString valore = intestazione.valore(intero);
            if (valore.isEmpty())
                continue;
            intestazione.imposta(intero, {});
            const QString p = intero + u'p', n = intero + u'n';
            if (!intestazione.valore(p).isEmpty() || !intestazione.valore(n).isEmpty()) {
                esito.append({intero, valore, {}, QStringLiteral("il numero è già in %1 e %2").arg(p, n)});
                continue;
            }
            const auto parti = TelefonoComeLaPagina(valore);
            if (!parti) {
                esito.append({intero, valore, {},
                              QStringLiteral("non è un prefisso di al più 4 cifre e un numero di al più 8 cifre")});
                continue;
            }
            intestazione.imposta(p, parti->first);
            intestazione.imposta(n, parti->second);
            const QString scritto = parti->first.isEmpty()
                ? QStringLiteral("%1 \"%2\"").arg(n, parti->second)
                : QStringLiteral("%1 \"%2\" e %3 \"%4\"").arg(p, parti->first, n, parti->second);
            esito.append({intero, valore, scritto, QStringLiteral("prefisso e numero come li tiene la pagina"),
                          parti->first.isEmpty() ? QStringList{n} : QStringList{p, n}});
        }
        // The sex as its tick: a letter goes where a tick is there
        // already, else it becomes its tick.
        for (const char *base : {"B24", "B72"}) {
            const QString intero = QString::fromLatin1(base);
            const QString valore = intestazione.valore(intero);
            if (valore.isEmpty())
                continue;
            intestazione.imposta(intero, {});
            const QString m = intero + u'm', f = intero + u'f';
            if (const QString spunta = !intestazione.valore(m).isEmpty() ? m
                    : !intestazione.valore(f).isEmpty()                ? f
                                                                        : QString();
                !spunta.isEmpty()) {
                esito.append({intero, valore, {}, QStringLiteral("c'è ") + nomeDellaCasella(spunta, modulo)});
                continue;
            }
            const QString lettera = valore.toUpper();
            if (lettera != u"M" && lettera != u"F") {
                esito.append({intero, valore, {}, QStringLiteral("il sesso è M o F")});
                continue;
            }
            const QString spunta = lettera == u"M" ? m : f;
            intestazione.imposta(spunta, QStringLiteral("1"));
            const QString scritto = sessoDellaSpunta(spunta) + QStringLiteral(" (") + spunta + u')';
            esito.append({intero, valore, scritto, QStringLiteral("la pagina tiene il sesso come casella da barrare"),
                          {spunta}});
        }
    }

    // What the rule emptied, and why.
    QHash<QString, QString> tolti;
    const auto togli = [&](const QString &codice, const QString &motivo) {
        const QString valore = intestazione.valore(codice);
        if (valore.isEmpty())
            return;
        intestazione.imposta(codice, {});
        tolti.insert(codice, motivo);
        esito.append({codice, valore, {}, motivo});
    };
    const auto dipendenze = [&] {
        for (const LegameFrontespizio *l : legami) {
            if (l->tipo != Tipo::SeVuotoAzzera || l->memorizzato == Memorizzato::Mai)
                continue;
            const auto tolta = tolti.constFind(l->sorgente);
            if (!intestazione.valore(l->sorgente).isEmpty())
                continue;
            // A box the rule itself emptied is told by what the user has.
            const QString motivo = tolta != tolti.cend()
                ? *tolta + QStringLiteral(", che toglie ") + nomeDellaCasella(l->sorgente, modulo)
                : QStringLiteral("manca ") + nomeDellaCasella(l->sorgente, modulo);
            for (const QString &b : l->bersagli)
                togli(b, motivo);
        }
    };
    // What needs a box that is not there goes first: a first name without
    // a surname empties no denomination.
    dipendenze();
    // Of two boxes that exclude each other, the one the pages load last
    // stays, as the pages keep them on loading; what goes is told by the
    // first box the pages name that excludes it (the surname before the
    // first name).
    const auto escludePerPrimo = [&](const QString &bersaglio, const QString &sorgente) {
        for (const LegameFrontespizio *l : legami)
            if (l->tipo == Tipo::SePienoAzzera && l->memorizzato == Memorizzato::Sempre
                && l->bersagli.contains(bersaglio) && !intestazione.valore(l->sorgente).isEmpty())
                return l->sorgente;
        return sorgente;
    };
    for (auto it = legami.crbegin(); it != legami.crend(); ++it) {
        const LegameFrontespizio *l = *it;
        if (l->tipo != Tipo::SePienoAzzera || l->memorizzato != Memorizzato::Sempre
            || intestazione.valore(l->sorgente).isEmpty())
            continue;
        for (const QString &b : l->bersagli)
            if (!intestazione.valore(b).isEmpty())
                togli(b, QStringLiteral("c'è ") + nomeDellaCasella(escludePerPrimo(b, l->sorgente), modulo));
    }
    // And what needed a box that has gone.
    dipendenze();
    for (ModificaFrontespizio &m : esito)
        m.modulo = modulo;
    return esito;
}

Q_ALWAYS_INLINE void CaselleRiempite::segna(int n, QChar suffisso)
{
    if (n <= 0 || n >= int(elementi_.size()))
        return;
    elementi_.set(size_t(n));
    if (suffisso == u'm' || suffisso == u'f') {
        (suffisso == u'm' ? maschile_ : femminile_).set(size_t(n));
        dueSpunte_ = dueSpunte_ || (maschile_.test(size_t(n)) && femminile_.test(size_t(n)));
    } else if (suffisso.isNull() && (n == 19 || n == 20 || n == 24 || n == 72)) {
        elementoIntero_ = true;
    }
}

void CaselleRiempite::aggiungi(QStringView codice)
{
    int n = 0;
    qsizetype i = 1;
    for (; i < codice.size() && codice[i].isDigit() && n < int(elementi_.size()); ++i)
        n = n * 10 + codice[i].digitValue();
    segna(n, i < codice.size() ? codice[i].toLower() : QChar());
}

void CaselleRiempite::aggiungi(int n, QChar suffisso)
{
    segna(n, suffisso);
}

CaselleRiempite IntestazioneInElenco::riempite() const
{
    CaselleRiempite r;
    for (const auto &[c, v] : voci)
        if (!v.trimmed().isEmpty())
            r.aggiungi(c);
    return r;
}

QString IntestazioneInElenco::valore(const QString &codice) const
{
    for (const auto &[c, v] : voci)
        if (c.compare(codice, Qt::CaseInsensitive) == 0)
            return v.trimmed();
    return {};
}

void IntestazioneInElenco::imposta(const QString &codice, const QString &valore)
{
    for (qsizetype i = 0; i < voci.size(); ++i)
        if (voci[i].first.compare(codice, Qt::CaseInsensitive) == 0) {
            if (valore.isEmpty())
                voci.removeAt(i);
            else
                voci[i].second = valore;
            return;
        }
    if (!valore.isEmpty())
        voci.append({codice, valore});
}

} // namespace dicor
