// Writes, when the program is built, the table of the boxes of the form and
// of the rule of each (pages/CaselleModulo.cpp, pages/RegoleCaselle.h): every
// box of the pages VA to VX, of the frontispiece of the annual return and of
// the communication, from the same page layouts that the editors and the print
// use, with the type that the record-type files give it. For each box: its
// code, its form, whether it holds an amount (the field style of an amount),
// the kind of value it holds, whether it takes a sign, its length and its
// record type, and the bounds its page keeps: those of the layout, and for a
// drop-down list the codes of its lines, from the lowest to the highest (or
// to the page's highest value beyond them). The element of record B behind
// the two tick boxes of a sex ("B24m", "B24f") is a box of its own ("B24"),
// holding "M" or "F". A box is kept in capitals when its page keeps every box
// so (the layout's "maiuscolo") or its kind holds capitals only (a code, a
// fiscal code, a VAT number). A box that a page requires (the layout's
// "obbligatorio") carries the name the page gives it, so that the checks of
// stored returns and supplies require what the page does. The checks run
// without the page pictures' library.
//
//   CreaCaselleModulo <file.inc> <Dicor2016.INF> <Dicor2016.INI>
//
// A box of a layout that the record-type files do not type, or whose control
// disagrees with its type, stops the build: the two must be mended together.
// So does a list line whose code its page's bounds refuse.
#include "classlib/cInifile.h"
#include "pageimages/LayoutPagina.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <limits>
#include <map>

namespace {

// The kinds of box, in the order of RegolaCasella::Genere.
enum Genere { Importo, Spunta, Data, CodiceFiscale, PartitaIva, Cifre, Codice, Scelta, Testo, Sesso };
const char *const nomiGenere[] = {"Importo", "Spunta", "Data",  "CodiceFiscale", "PartitaIva",
                                  "Cifre",   "Codice", "Scelta", "Testo",        "Sesso"};
// The forms, in the order of RegolaCasella::Modello.
enum Modello { Quadro, Frontespizio, Comunicazione };
const char *const nomiModello[] = {"Quadro", "Frontespizio", "Comunicazione"};

struct Casella {
    bool importo = false;
    Genere genere = Testo;
    bool conSegno = false;
    int lunghezza = 0;
    QByteArray tipo;
    // The bounds, as RegolaCasella keeps them: none is the extreme int.
    int minimo = std::numeric_limits<int>::min();
    int massimo = std::numeric_limits<int>::max();
    bool maiuscolo = false;
    QByteArray obbligatorio; // the name of a box its page requires, UTF-8
};

[[noreturn]] void ferma(const QString &testo)
{
    std::fprintf(stderr, "CreaCaselleModulo: %s\n", qPrintable(testo));
    std::exit(1);
}

QString voce(const QString &file, const QString &sezione, const QString &chiave)
{
    cInifile ini;
    ini.setPath(file);
    ini.setSection(sezione);
    ini.setKey(chiave);
    return ini.Value();
}

// The rule of a box from its control and style and from its record type
// ("NU", "CB" ...) with the width of its record field (0 for a slot of a D
// record, where text goes on in further slots).
Casella regola(const QString &pagina, const dicor::CampoPagina &campo, const QByteArray &tipo, int larghezza,
               bool recordD)
{
    using dicor::StileCampo;
    using dicor::TipoControllo;
    const auto disaccordo = [&] {
        ferma(QStringLiteral("la casella %1 della pagina %2 non si accorda con il tipo %3 del suo tracciato")
                  .arg(campo.codice, pagina, QString::fromLatin1(tipo)));
    };
    const bool numerico = tipo == "NU" || tipo == "NP" || tipo == "NN" || tipo == "DA"
                          || (tipo.size() == 2 && tipo[0] == 'N' && tipo[1] >= '1' && tipo[1] <= '9');
    Casella c;
    c.tipo = tipo;
    c.importo = campo.tipo == TipoControllo::TextBox && campo.stile == StileCampo::Valuta;
    // A right-aligned value of a D record stays in its 16-character slot.
    const int campoRecord = recordD ? (tipo == "AN" || tipo == "PI" ? 0 : 16) : larghezza;
    c.lunghezza = campo.lunghezza > 0 ? campo.lunghezza : campoRecord;
    if (campo.tipo == TipoControllo::CheckBox || campo.tipo == TipoControllo::OptionButton) {
        // A tick box; the frontispiece's sex is two of them over one
        // element of record B ("B24m", "B24f").
        if (tipo != "CB" && tipo != "AN")
            disaccordo();
        c.genere = Spunta;
        c.lunghezza = 1;
        return c;
    }
    if (tipo == "CB")
        disaccordo();
    if (campo.tipo == TipoControllo::ComboBox) {
        if (!numerico)
            disaccordo();
        c.genere = Scelta;
        return c;
    }
    switch (campo.stile) {
    case StileCampo::Valuta:
        if (!numerico)
            disaccordo();
        c.genere = Importo;
        // Only the amounts of the D records ("NU") may be below zero.
        c.conSegno = tipo == "NU" && recordD;
        return c;
    case StileCampo::Data:
        if (tipo != "DT")
            disaccordo();
        c.genere = Data;
        c.lunghezza = 10;
        return c;
    case StileCampo::CodiceFiscale:
        if (tipo != "CF")
            disaccordo();
        c.genere = CodiceFiscale;
        c.lunghezza = 16;
        return c;
    case StileCampo::PartitaIva:
        if (tipo != "PI")
            disaccordo();
        c.genere = PartitaIva;
        return c;
    case StileCampo::Numeri:
        // Digits: a number, a code, a year, the parts of a telephone number
        // (element "AN" of record B, laid out by the program).
        if (!numerico && tipo != "AN")
            disaccordo();
        c.genere = Cifre;
        return c;
    case StileCampo::CodiceAlfanumerico:
        c.genere = Codice;
        return c;
    case StileCampo::Normale:
        break;
    }
    if (tipo == "CF" || tipo == "PI" || tipo == "DT")
        disaccordo();
    if (tipo == "NP") {
        // A percentage the page computes: a whole number without sign.
        c.genere = Importo;
        return c;
    }
    if (numerico) {
        // A number shown as text (the communication's tax year).
        c.genere = Cifre;
        return c;
    }
    // A short code of its own length shown centred (a province, an activity
    // code) is kept in capitals; any other text as it is typed.
    c.genere = campo.formato == dicor::FormatoCampo::Centrato && campo.lunghezza > 0 ? Codice : Testo;
    return c;
}

// The code of a list line: the number it begins with, after any blanks;
// none for a title or a blank line.
std::optional<int> codiceDellaVoce(const QString &voce)
{
    const QString t = voce.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].isDigit())
        ++n;
    if (n == 0)
        return std::nullopt;
    return t.left(n).toInt();
}

// The bounds the page keeps for the box: the layout's, and for a list the
// codes of its lines.
void limiti(const QString &pagina, const dicor::CampoPagina &campo, Casella &c)
{
    std::optional<int> piuBasso, piuAlto;
    for (const QString &voce : campo.voci) {
        const std::optional<int> codice = codiceDellaVoce(voce);
        if (!codice)
            continue;
        if ((campo.minimo && *codice < *campo.minimo) || (campo.massimo && *codice > *campo.massimo))
            ferma(QStringLiteral("la voce \"%1\" della casella %2 della pagina %3 è fuori dai suoi limiti")
                      .arg(voce, campo.codice, pagina));
        if (campo.lunghezza > 0 && QString::number(*codice).size() > campo.lunghezza)
            ferma(QStringLiteral("il codice della voce \"%1\" della casella %2 della pagina %3 è più lungo della "
                                 "casella")
                      .arg(voce, campo.codice, pagina));
        piuBasso = std::min(piuBasso.value_or(*codice), *codice);
        piuAlto = std::max(piuAlto.value_or(*codice), *codice);
    }
    if (!campo.voci.isEmpty() && !piuBasso)
        ferma(QStringLiteral("l'elenco della casella %1 della pagina %2 non ha codici").arg(campo.codice, pagina));
    if (const std::optional<int> m = campo.minimo ? campo.minimo : piuBasso)
        c.minimo = *m;
    if (const std::optional<int> m = campo.massimo ? campo.massimo : piuAlto)
        c.massimo = *m;
    const bool numerico = c.genere == Importo || c.genere == Cifre || c.genere == Scelta;
    if ((campo.minimo || campo.massimo || !campo.voci.isEmpty()) && !numerico)
        ferma(QStringLiteral("la casella %1 della pagina %2 ha dei limiti ma non contiene un numero")
                  .arg(campo.codice, pagina));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: CreaCaselleModulo <file.inc> <Dicor2016.INF> <Dicor2016.INI>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString fileTipiD = QString::fromLocal8Bit(argv[2]);
    const QString fileTracciatiB = QString::fromLocal8Bit(argv[3]);
    std::map<std::pair<int, QByteArray>, Casella> caselle;
    static const QRegularExpression codiceB(QStringLiteral("^B([0-9]+)[A-Za-z]?$"));
    for (const dicor::PageLayout *pagina : dicor::LayoutPagine()) {
        const bool comunicazione = pagina->nome.compare(QLatin1String("ModelloCAD"), Qt::CaseInsensitive) == 0;
        const bool quadro = pagina->nome.startsWith(QLatin1String("QuadroV"), Qt::CaseInsensitive);
        const Modello modello = comunicazione ? Comunicazione : quadro ? Quadro : Frontespizio;
        for (const dicor::CampoPagina &campo : pagina->campi) {
            const QByteArray codice = (quadro ? campo.codice.toUpper() : campo.codice).toLatin1();
            if (codice.isEmpty() || codice.size() > 8)
                ferma(QStringLiteral("codice %1 della pagina %2 non valido").arg(campo.codice, pagina->nome));
            QByteArray tipo;
            int larghezza = 0;
            if (quadro) {
                // "VA001001=VA1.1;PI;partita IVA"
                const QStringList parti = voce(fileTipiD, QStringLiteral("RecordD"), campo.codice).split(u';');
                if (parti.size() < 2 || parti[1].trimmed().isEmpty())
                    ferma(QStringLiteral("la casella %1 non ha tipo in %2").arg(campo.codice, fileTipiD));
                tipo = parti[1].trimmed().toLatin1();
            } else {
                // "12=Cognome,24,AN": the element of record B of the number.
                const QRegularExpressionMatch m = codiceB.match(campo.codice);
                const QString sezione = comunicazione ? QStringLiteral("RecordTipoIVC") : QStringLiteral("RecordTipoB");
                const QStringList parti = m.hasMatch() ? voce(fileTracciatiB, sezione, m.captured(1)).split(u',')
                                                       : QStringList();
                if (parti.size() < 3)
                    ferma(QStringLiteral("la casella %1 della pagina %2 non ha elemento in %3 [%4]")
                              .arg(campo.codice, pagina->nome, fileTracciatiB, sezione));
                tipo = parti[2].trimmed().toLatin1();
                larghezza = parti[1].trimmed().toInt();
            }
            Casella c = regola(pagina->nome, campo, tipo, larghezza, quadro);
            limiti(pagina->nome, campo, c);
            c.maiuscolo = pagina->maiuscolo || c.genere == Codice || c.genere == CodiceFiscale || c.genere == PartitaIva;
            // A box on two pages (the name on the Informativa and on the Dati
            // anagrafici) is kept alike on both.
            if (const auto gia = caselle.find({modello, codice}); gia != caselle.end() && gia->second.maiuscolo != c.maiuscolo)
                ferma(QStringLiteral("la casella %1 della pagina %2 è in maiuscolo su una pagina sola")
                          .arg(campo.codice, pagina->nome));
            // Required on one page, required in the return.
            c.obbligatorio = campo.obbligatorio.toUtf8();
            if (const auto gia = caselle.find({modello, codice}); gia != caselle.end() && c.obbligatorio.isEmpty())
                c.obbligatorio = gia->second.obbligatorio;
            caselle[{modello, codice}] = c;
            // The sex of record B, which the page ticks in two boxes.
            if (!quadro && campo.tipo == dicor::TipoControllo::CheckBox && codice.size() > 1
                && (codice.endsWith('m') || codice.endsWith('f'))) {
                const QString altro = campo.codice.chopped(1) + (codice.endsWith('m') ? u'f' : u'm');
                if (pagina->campo(altro)) {
                    Casella sesso;
                    sesso.genere = Sesso;
                    sesso.lunghezza = 1;
                    sesso.tipo = tipo;
                    sesso.maiuscolo = true;
                    caselle[{modello, codice.chopped(1)}] = sesso;
                }
            }
        }
    }
    // The list of the pages that hold data, one per module: a code of
    // capitals and digits as long as the D records take it.
    {
        Casella elenco;
        elenco.genere = Codice;
        elenco.maiuscolo = true;
        elenco.tipo = voce(fileTipiD, QStringLiteral("RecordD"), QStringLiteral("V1000001")).section(u';', 1, 1).toLatin1();
        if (elenco.tipo.isEmpty())
            ferma(QStringLiteral("V1000001 non ha tipo in %1").arg(fileTipiD));
        caselle[{Quadro, "V1000001"}] = elenco;
    }
    const auto bound = [](int n) {
        return n == std::numeric_limits<int>::min()   ? QByteArray("SenzaMinimo")
               : n == std::numeric_limits<int>::max() ? QByteArray("SenzaMassimo")
                                                      : QByteArray::number(n);
    };
    // A name as a C string: UTF-8, the quote and backslash escaped.
    const auto stringa = [](const QByteArray &t) {
        if (t.isEmpty())
            return QByteArray("nullptr");
        QByteArray s = "\"";
        for (const char ch : t) {
            if (ch == '"' || ch == '\\')
                s += '\\';
            s += ch;
        }
        return s + '"';
    };
    QByteArray testo = "// Generated when the program is built by tools/CreaCaselleModulo.cpp: do not edit.\n"
                       "// {code, form, amount style, kind, sign, length, record type, lowest, highest, capitals,\n"
                       "//  name of a required box}\n";
    for (const auto &[chiave, c] : caselle)
        testo += "{\"" + chiave.second + "\", M::" + nomiModello[chiave.first] + ", " + (c.importo ? "true" : "false")
                 + ", G::" + nomiGenere[c.genere] + ", " + (c.conSegno ? "true" : "false") + ", "
                 + QByteArray::number(c.lunghezza) + ", \"" + c.tipo + "\", " + bound(c.minimo) + ", "
                 + bound(c.massimo) + ", " + (c.maiuscolo ? "true" : "false") + ", " + stringa(c.obbligatorio)
                 + "},\n";
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit()) {
        std::fprintf(stderr, "impossibile scrivere %s\n", argv[1]);
        return 1;
    }
    return 0;
}
