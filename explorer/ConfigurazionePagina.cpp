/*
 * Turns the text elements of a menu page into a checked ConfigurazionePagina, or into the first
 * error found. LeggiConfigurazione reads through a Lettore, whose error is sticky: once set,
 * required reads return empty text or 0 and the loops stop, so the error needs testing only where
 * a later step could overwrite it. SostituisciSegnapostiElenco is a separate step that works on a
 * finished configuration and replaces the placeholders in its three SQL texts.
 */
#include "explorer/ConfigurazionePagina.h"

#include "explorer/QueryElenco.h"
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

    // LeggiConfigurazione also sets this for its own checks, which stops the reading just as a
    // missing element does.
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
        // Elements are numbered from 1: with a total of 3 and the prefix "Macro", it reads Macro1,
        // Macro2 and Macro3. A failed total gives 0 and an empty list.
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
    // Accepts 0 to 255 in plain digits: "007" gives 7, while "256", "+5" and empty text give no
    // value. The limit of three characters also keeps toInt from overflowing.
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
    // The asterisk is taken off before the number is read: "12*" gives 12 buttons and sets
    // lSchedeInterne. A lone "*" or empty text is valid and leaves the count at its default, but
    // "*12" is refused.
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
        // The error has an empty id because the limit concerns the sum over all the tabs, not a
        // single element.
        if (!l.errore && c.TotalePulsanti() > 255)
            l.errore = ErrorePagina{QString(), QStringLiteral("La pagina del menu chiede più di 255 pulsanti per le schede.")};
    }

    c.nSchedeStampa = l.Conteggio(QStringLiteral("TotaleSchedeStampa"));
    // A missing title is added as empty text, so that position n - 1 in the list still belongs to
    // tab n.
    for (int n = 1; n <= c.nSchedeStampa && !l.errore; ++n)
        c.titoliSchedeStampa << l.TestoFacoltativo(QStringLiteral("TitoloSchedaStampa%1").arg(n));

    const QString idHelp = l.Testo(QStringLiteral("IDHelp"));
    // Without this test, the empty text returned after an earlier error would fail the conversion
    // and replace that first error.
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

    // The text is dropped: this call only makes a page without the element an error.
    l.Testo(QStringLiteral("txtInterfaceVB"));

    if (!l.errore && c.Elenco()) {
        c.chiaviRicerca = l.Elenco(QStringLiteral("TotaleChiaviRicerca"), QStringLiteral("ChiaveRicerca"));
        // A list always has at least one search key, if only an empty one.
        if (c.chiaviRicerca.isEmpty())
            c.chiaviRicerca << QString();
        // Presence is tested because splitting empty text gives one empty field, whereas an absent
        // element must leave the list of headings untouched.
        if (pagina.Contiene(QStringLiteral("CampiIntestazione")))
            c.campiIntestazione = l.TestoFacoltativo(QStringLiteral("CampiIntestazione")).split(u',');
        if (pagina.Contiene(QStringLiteral("TitoloElenco")))
            c.titoloElenco = l.TestoFacoltativo(QStringLiteral("TitoloElenco"));
    }

    if (l.errore)
        return *l.errore;
    return c;
}

std::optional<ErrorePagina> SostituisciSegnapostiElenco(ConfigurazionePagina &c, const VariabiliGlobali &valori)
{
    struct Parte {
        QString *testo;
        QChar apertura, chiusura;
        ModoSegnaposto modo;
    };
    const Parte parti[] = {{&c.sqlSelect, u'{', u'}', ModoSegnaposto::Nome},
                           {&c.sqlWhere, u'[', u']', ModoSegnaposto::Valore},
                           {&c.sqlFrom, u'[', u']', ModoSegnaposto::Valore}};
    // Each text is rewritten in place through its pointer into c, so after an error the texts
    // handled earlier stay replaced. Names go between braces in sqlSelect, values between square
    // brackets in the other two.
    for (const Parte &p : parti) {
        auto r = SostituisciSegnaposti(*p.testo, RegoleSegnaposti{p.apertura, p.chiusura, p.modo, std::nullopt, p.testo == &c.sqlFrom}, valori);
        if (auto *e = std::get_if<ErrorePagina>(&r))
            return *e;
        TestoSql &sql = std::get<TestoSql>(r);
        *p.testo = sql.testo;
        // The parameters are stored together with the rewritten condition they belong to;
        // parameters from either of the other texts end in an error.
        if (p.testo == &c.sqlWhere) {
            c.parametriWhere = sql.parametri;
        } else if (!sql.parametri.isEmpty()) {
            // The list statement binds only the values of its condition.
            return ErrorePagina{QString(), QStringLiteral("Nella pagina del menu un valore può stare solo nella "
                                                          "condizione dell'elenco (SqlWhere).")};
        }
    }
    return std::nullopt;
}

} // namespace dicor
