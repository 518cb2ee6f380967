#include "pageimages/LayoutPagina.h"

#include "platform/FvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace dicor {

namespace {

const char *const kOrigine = "Dicor2016Lib.LayoutPagina";

// Every layout is a file of this folder of the resources.
const char *const kCartella = ":/dicor2016/layouts/";

[[noreturn]] void Difetto(const QString &pagina, const QString &testo)
{
    throw fv::FvError(fv::ErrInvalidProcedureCall, QString::fromLatin1(kOrigine),
                      QStringLiteral("Disposizione della pagina %1 non valida: %2").arg(pagina, testo));
}

QRect LeggiRect(const QString &pagina, const QJsonValue &valore, const QString &dove)
{
    const QJsonArray a = valore.toArray();
    if (a.size() != 4)
        Difetto(pagina, dove + QStringLiteral(": rettangolo mancante"));
    for (const auto &n : a)
        if (!n.isDouble())
            Difetto(pagina, dove + QStringLiteral(": rettangolo non numerico"));
    const QRect r(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    if (r.width() <= 0 || r.height() <= 0)
        Difetto(pagina, dove + QStringLiteral(": rettangolo vuoto"));
    return r;
}

// A bound of a box: a whole number, or none.
std::optional<int> LeggiLimite(const QString &pagina, const QString &codice, const QJsonObject &o, const char *chiave)
{
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (v.isUndefined())
        return std::nullopt;
    const double d = v.toDouble(0.5);
    if (!v.isDouble() || d != double(int(d)))
        Difetto(pagina, codice + QStringLiteral(": %1 non è un numero intero").arg(QLatin1String(chiave)));
    return int(d);
}

Qt::Alignment LeggiAllineamento(const QString &testo)
{
    if (testo == QLatin1String("centro"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (testo == QLatin1String("destra"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The value named by `testo` in a table of names; a name the table lacks is a
// fault of the layout.
template <typename T, std::size_t N>
T Decodifica(const QString &pagina, const QString &codice, const char *cosa,
             const std::pair<const char *, T> (&tabella)[N], const QString &testo)
{
    for (const auto &[nome, valore] : tabella)
        if (testo == QLatin1String(nome))
            return valore;
    Difetto(pagina, QStringLiteral("%1: %2 sconosciuto '%3'").arg(codice, QLatin1String(cosa), testo));
}

TipoControllo LeggiControllo(const QString &pagina, const QString &codice, const QString &testo)
{
    static const std::pair<const char *, TipoControllo> tabella[] = {
        {"testo", TipoControllo::TextBox},
        {"casella", TipoControllo::CheckBox},
        {"combo", TipoControllo::ComboBox},
        {"opzione", TipoControllo::OptionButton},
    };
    return Decodifica(pagina, codice, "controllo", tabella, testo);
}

FormatoCampo LeggiFormato(const QString &pagina, const QString &codice, const QString &testo)
{
    static const std::pair<const char *, FormatoCampo> tabella[] = {
        {"", FormatoCampo::Testo},
        {"testo", FormatoCampo::Testo},
        {"importo", FormatoCampo::Importo},
        {"centrato", FormatoCampo::Centrato},
        {"data", FormatoCampo::Data},
    };
    return Decodifica(pagina, codice, "formato", tabella, testo);
}

// The input style of a box: the one the layout names, else the one its
// format implies (an amount in whole euros, a date, free text).
StileCampo LeggiStile(const QString &pagina, const CampoPagina &campo, const QString &testo)
{
    static const std::pair<const char *, StileCampo> tabella[] = {
        {"normale", StileCampo::Normale},
        {"valuta", StileCampo::Valuta},
        {"data", StileCampo::Data},
        {"codicefiscale", StileCampo::CodiceFiscale},
        {"partitaiva", StileCampo::PartitaIva},
        {"numeri", StileCampo::Numeri},
        {"alfanumerico", StileCampo::CodiceAlfanumerico},
    };
    if (!testo.isEmpty())
        return Decodifica(pagina, campo.codice, "stile", tabella, testo);
    if (campo.tipo != TipoControllo::TextBox)
        return StileCampo::Normale;
    switch (campo.formato) {
    case FormatoCampo::Importo:
        return StileCampo::Valuta;
    case FormatoCampo::Data:
        return StileCampo::Data;
    default:
        return StileCampo::Normale;
    }
}

QString UnisciEtichetta(const QString &rigo, const QString &etichettaRigo, const QString &didascalia)
{
    QString testo = etichettaRigo;
    if (!didascalia.isEmpty() && didascalia != etichettaRigo)
        testo = testo.isEmpty() ? didascalia : testo + QStringLiteral(" - ") + didascalia;
    if (!rigo.isEmpty())
        testo = testo.isEmpty() ? rigo : rigo + QLatin1Char(' ') + testo;
    return testo;
}

std::unique_ptr<PageLayout> CaricaLayout(const QString &nome)
{
    QFile file(QString::fromLatin1(kCartella) + nome + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        Difetto(nome, QStringLiteral("risorsa mancante"));
    QJsonParseError errore;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &errore);
    if (doc.isNull() || !doc.isObject())
        Difetto(nome, errore.errorString());
    const QJsonObject radice = doc.object();

    auto layout = std::make_unique<PageLayout>();
    layout->nome = radice.value(QLatin1String("pagina")).toString();
    if (layout->nome != nome)
        Difetto(nome, QStringLiteral("nome della pagina diverso dal file"));
    layout->ordine = radice.value(QLatin1String("ordine")).toInt();
    if (layout->ordine <= 0)
        Difetto(nome, QStringLiteral("posto nel modello mancante"));
    const QJsonArray dim = radice.value(QLatin1String("dimensione")).toArray();
    layout->dimensione = QSize(dim.at(0).toInt(), dim.at(1).toInt());
    if (layout->dimensione.isEmpty())
        Difetto(nome, QStringLiteral("dimensione mancante"));
    layout->titolo = radice.value(QLatin1String("titolo")).toString();
    layout->descrizione = radice.value(QLatin1String("descrizione")).toString();
    layout->intestazione = LeggiRect(nome, radice.value(QLatin1String("intestazione")),
                                     QStringLiteral("intestazione"));
    layout->maiuscolo = radice.value(QLatin1String("maiuscolo")).toBool();

    for (const auto &v : radice.value(QLatin1String("elementi")).toArray()) {
        const QJsonObject o = v.toObject();
        ElementoPagina e;
        const QString tipo = o.value(QLatin1String("tipo")).toString();
        if (tipo == QLatin1String("sezione"))
            e.tipo = ElementoPagina::Tipo::Sezione;
        else if (tipo == QLatin1String("testo"))
            e.tipo = ElementoPagina::Tipo::Testo;
        else if (tipo == QLatin1String("paragrafo"))
            e.tipo = ElementoPagina::Tipo::Paragrafo;
        else if (tipo == QLatin1String("cornice"))
            e.tipo = ElementoPagina::Tipo::Cornice;
        else if (tipo == QLatin1String("segno"))
            e.tipo = ElementoPagina::Tipo::Segno;
        else
            Difetto(nome, QStringLiteral("elemento sconosciuto '") + tipo + QLatin1Char('\''));
        e.rect = LeggiRect(nome, o.value(QLatin1String("rect")), tipo);
        e.testo = o.value(QLatin1String("testo")).toString();
        e.stile = o.value(QLatin1String("stile")).toString(QStringLiteral("normale"));
        e.allineamento = LeggiAllineamento(o.value(QLatin1String("allinea")).toString());
        layout->elementi.append(e);
    }

    for (const auto &v : radice.value(QLatin1String("righi")).toArray()) {
        const QJsonObject o = v.toObject();
        RigoPagina rigo;
        rigo.codice = o.value(QLatin1String("codice")).toString();
        rigo.etichetta = o.value(QLatin1String("etichetta")).toString();
        rigo.rect = LeggiRect(nome, o.value(QLatin1String("rect")),
                              QStringLiteral("rigo ") + rigo.codice);
        if (o.contains(QLatin1String("rect_etichetta")))
            rigo.rectEtichetta = LeggiRect(nome, o.value(QLatin1String("rect_etichetta")),
                                           QStringLiteral("etichetta del rigo ") + rigo.codice);
        for (const auto &c : o.value(QLatin1String("campi")).toArray()) {
            const QJsonObject oc = c.toObject();
            CampoPagina campo;
            campo.codice = oc.value(QLatin1String("codice")).toString();
            if (campo.codice.isEmpty())
                Difetto(nome, QStringLiteral("campo senza codice nel rigo ") + rigo.codice);
            campo.rect = LeggiRect(nome, oc.value(QLatin1String("rect")), campo.codice);
            campo.tipo = LeggiControllo(nome, campo.codice,
                                        oc.value(QLatin1String("controllo")).toString());
            campo.formato = LeggiFormato(nome, campo.codice,
                                         oc.value(QLatin1String("formato")).toString());
            campo.stile = LeggiStile(nome, campo, oc.value(QLatin1String("stile")).toString());
            campo.lunghezza = oc.value(QLatin1String("lunghezza")).toInt(0);
            campo.decimali = oc.value(QLatin1String("decimali"))
                                 .toInt(campo.stile == StileCampo::Valuta ? 0 : -1);
            for (const auto &voce : oc.value(QLatin1String("voci")).toArray()) {
                if (!voce.isString())
                    Difetto(nome, campo.codice + QStringLiteral(": voce dell'elenco non testuale"));
                campo.voci.append(voce.toString());
            }
            if (!campo.voci.isEmpty() && campo.tipo != TipoControllo::ComboBox)
                Difetto(nome, campo.codice + QStringLiteral(": un elenco di voci senza casella a discesa"));
            campo.minimo = LeggiLimite(nome, campo.codice, oc, "minimo");
            campo.massimo = LeggiLimite(nome, campo.codice, oc, "massimo");
            if (campo.minimo && campo.massimo && *campo.minimo > *campo.massimo)
                Difetto(nome, campo.codice + QStringLiteral(": il minimo supera il massimo"));
            campo.didascalia = oc.value(QLatin1String("didascalia")).toString();
            campo.obbligatorio = oc.value(QLatin1String("obbligatorio")).toString();
            if (oc.contains(QLatin1String("rect_didascalia")))
                campo.rectDidascalia = LeggiRect(nome, oc.value(QLatin1String("rect_didascalia")),
                                                 campo.codice + QStringLiteral(" didascalia"));
            else if (oc.value(QLatin1String("sopra")).toBool(false))
                campo.rectDidascalia = QRect(campo.rect.x(), campo.rect.y() - 11, campo.rect.width(), 10);
            campo.rigo = rigo.codice;
            campo.etichetta = UnisciEtichetta(rigo.codice, rigo.etichetta, campo.didascalia);
            rigo.campi.append(layout->campi.size());
            layout->campi.append(campo);
        }
        layout->righi.append(rigo);
    }
    return layout;
}

// Every layout, owned here and freed when the program ends.
struct Archivio {
    std::vector<std::unique_ptr<const PageLayout>> possedute;
    QList<const PageLayout *> pagine;
    QHash<QString, const PageLayout *> perNome; // key: upper case
};

const Archivio &Pagine()
{
    static const Archivio archivio = [] {
        Archivio a;
        const QStringList file = QDir(QString::fromLatin1(kCartella)).entryList({QStringLiteral("*.json")}, QDir::Files);
        for (const QString &f : file) {
            std::unique_ptr<const PageLayout> p = CaricaLayout(QFileInfo(f).completeBaseName());
            a.pagine.append(p.get());
            a.perNome.insert(p->nome.toUpper(), p.get());
            a.possedute.push_back(std::move(p));
        }
        std::stable_sort(a.pagine.begin(), a.pagine.end(),
                         [](const PageLayout *x, const PageLayout *y) { return x->ordine < y->ordine; });
        return a;
    }();
    return archivio;
}

} // namespace

Qt::Alignment CampoPagina::allineamento() const
{
    switch (formato) {
    case FormatoCampo::Importo:
        return Qt::AlignRight | Qt::AlignVCenter;
    case FormatoCampo::Centrato:
    case FormatoCampo::Data:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case FormatoCampo::Testo:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

const CampoPagina *PageLayout::campo(const QString &codice) const
{
    const QString cercato = codice.trimmed();
    for (const auto &c : campi)
        if (c.codice.compare(cercato, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<const ElementoPagina *> PageLayout::segni() const
{
    QList<const ElementoPagina *> risultato;
    for (const auto &e : elementi)
        if (e.tipo == ElementoPagina::Tipo::Segno)
            risultato.append(&e);
    return risultato;
}

const PageLayout *LayoutPagina(const QString &nome)
{
    return Pagine().perNome.value(nome.toUpper(), nullptr);
}

const QList<const PageLayout *> &LayoutPagine()
{
    return Pagine().pagine;
}

} // namespace dicor
