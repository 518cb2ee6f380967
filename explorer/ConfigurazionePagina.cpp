#include "explorer/ConfigurazionePagina.h"

#include "explorer/VariabiliGlobali.h"

namespace dicor {

namespace {

ErrorePagina Mancante(const QString &id)
{
    return {id, QStringLiteral("Nella pagina del menu manca l'elemento \"%1\".").arg(id)};
}

ErrorePagina NonNumero(const QString &id)
{
    return {id, QStringLiteral("L'elemento \"%1\" della pagina del menu non contiene un numero valido.").arg(id)};
}

// Reads the page's elements in order; the first fault stops the reading.
class Lettore {
public:
    explicit Lettore(const ElementiPagina &p) : pagina_(p) {}

    std::optional<ErrorePagina> errore;

    QString Testo(const QString &id)
    {
        if (errore)
            return QString();
        const auto it = pagina_.testi.constFind(id);
        if (it == pagina_.testi.constEnd()) {
            errore = Mancante(id);
            return QString();
        }
        return *it;
    }

    QString TestoFacoltativo(const QString &id) const { return pagina_.testi.value(id); }

    int Conteggio(const QString &id)
    {
        const QString t = Testo(id);
        if (errore)
            return 0;
        const auto n = LeggiConteggio(t);
        if (!n) {
            errore = NonNumero(id);
            return 0;
        }
        return *n;
    }

    QStringList Elenco(const QString &totale, const QString &voce)
    {
        QStringList testi;
        const int n = Conteggio(totale);
        for (int i = 1; i <= n && !errore; ++i)
            testi << Testo(voce + QString::number(i));
        return testi;
    }

private:
    const ElementiPagina &pagina_;
};

} // namespace

int ConfigurazionePagina::TotalePulsanti() const
{
    int totale = 0;
    for (const PulsantiScheda &p : pulsantiScheda)
        totale += p.nPulsanti;
    return totale;
}

std::optional<int> LeggiConteggio(const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int n = t.toInt();
    if (n > 255)
        return std::nullopt;
    return n;
}

std::optional<PulsantiScheda> LeggiPulsantiScheda(const QString &testo)
{
    PulsantiScheda p;
    QString t = testo.trimmed();
    if (t.endsWith(u'*')) {
        p.lSchedeInterne = true;
        t.chop(1);
        t = t.trimmed();
    }
    if (t.isEmpty())
        return p;
    const auto n = LeggiConteggio(t);
    if (!n)
        return std::nullopt;
    p.nPulsanti = *n;
    return p;
}

std::variant<ConfigurazionePagina, ErrorePagina> LeggiConfigurazione(const ElementiPagina &pagina)
{
    Lettore l(pagina);
    ConfigurazionePagina c;

    c.nSchedeInput = l.Conteggio(QStringLiteral("TotaleSchedeInput"));
    if (c.nSchedeInput > 0) {
        c.comandoSchedeInput = l.Testo(QStringLiteral("ComandoSchedeInput"));
        for (int n = 1; n <= c.nSchedeInput && !l.errore; ++n) {
            c.titoliSchedeInput << l.Testo(QStringLiteral("TitoloSchedaInput%1").arg(n));
            const QString id = QStringLiteral("PulsantiSchedaInput%1").arg(n);
            const QString testo = l.Testo(id);
            if (l.errore)
                break;
            const auto p = LeggiPulsantiScheda(testo);
            if (!p) {
                l.errore = NonNumero(id);
                break;
            }
            c.pulsantiScheda << *p;
        }
        if (!l.errore && c.TotalePulsanti() > 255)
            l.errore = ErrorePagina{QString(), QStringLiteral("La pagina del menu chiede più di 255 pulsanti per le schede.")};
    }

    c.nSchedeStampa = l.Conteggio(QStringLiteral("TotaleSchedeStampa"));
    for (int n = 1; n <= c.nSchedeStampa && !l.errore; ++n)
        c.titoliSchedeStampa << l.TestoFacoltativo(QStringLiteral("TitoloSchedaStampa%1").arg(n));

    const QString idHelp = l.Testo(QStringLiteral("IDHelp"));
    if (!l.errore) {
        bool ok = false;
        c.idHelp = idHelp.trimmed().toLong(&ok);
        if (!ok)
            l.errore = NonNumero(QStringLiteral("IDHelp"));
    }

    c.macro = l.Elenco(QStringLiteral("TotaleMacro"), QStringLiteral("Macro"));
    c.variabili = l.Elenco(QStringLiteral("TotaleVariabili"), QStringLiteral("Variabile"));

    c.sqlSelect = l.Testo(QStringLiteral("SqlSelect"));
    c.sqlFrom = l.Testo(QStringLiteral("SqlFrom"));
    c.sqlWhere = l.Testo(QStringLiteral("SqlWhere"));

    l.Testo(QStringLiteral("txtInterfaceVB"));

    if (!l.errore && c.Elenco()) {
        c.chiaviRicerca = l.Elenco(QStringLiteral("TotaleChiaviRicerca"), QStringLiteral("ChiaveRicerca"));
        if (c.chiaviRicerca.isEmpty())
            c.chiaviRicerca << QString();
        if (pagina.Contiene(QStringLiteral("CampiIntestazione")))
            c.campiIntestazione = l.TestoFacoltativo(QStringLiteral("CampiIntestazione")).split(u',');
        if (pagina.Contiene(QStringLiteral("TitoloElenco")))
            c.titoloElenco = l.TestoFacoltativo(QStringLiteral("TitoloElenco"));
    }

    if (l.errore)
        return *l.errore;
    return c;
}

std::variant<QString, ErrorePagina> SostituisciSegnaposti(const QString &testo, QChar apertura, QChar chiusura,
                                                          const VariabiliGlobali &valori)
{
    QString t = testo;
    // Each round replaces one name everywhere; a value that brings the
    // placeholders back would otherwise never end.
    for (int giri = 0; giri < 256; ++giri) {
        const qsizetype inizio = t.indexOf(apertura);
        if (inizio < 0)
            return t;
        const qsizetype fine = t.indexOf(chiusura, inizio + 1);
        if (fine < 0)
            return ErrorePagina{QString(),
                                QStringLiteral("Nella pagina del menu un segnaposto \"%1\" non è chiuso da \"%2\".")
                                    .arg(apertura)
                                    .arg(chiusura)};
        const QString nome = t.mid(inizio + 1, fine - inizio - 1);
        const auto valore = valori.Testo(nome);
        if (!valore)
            return ErrorePagina{nome, QStringLiteral("Il valore \"%1\" richiesto dalla pagina del menu non esiste.").arg(nome)};
        t.replace(apertura + nome + chiusura, *valore);
    }
    return ErrorePagina{QString(), QStringLiteral("I segnaposto della pagina del menu non si risolvono.")};
}

std::optional<ErrorePagina> SostituisciSegnapostiElenco(ConfigurazionePagina &c, const VariabiliGlobali &valori)
{
    struct Parte {
        QString *testo;
        QChar apertura, chiusura;
    };
    const Parte parti[] = {{&c.sqlSelect, u'{', u'}'}, {&c.sqlWhere, u'[', u']'}, {&c.sqlFrom, u'[', u']'}};
    for (const Parte &p : parti) {
        auto r = SostituisciSegnaposti(*p.testo, p.apertura, p.chiusura, valori);
        if (auto *e = std::get_if<ErrorePagina>(&r))
            return *e;
        *p.testo = std::get<QString>(r);
    }
    return std::nullopt;
}

} // namespace dicor
