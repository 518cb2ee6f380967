#include "workflow/sendrix/StampaFornitura.h"
#include "classlib/cInifile.h"
#include "platform/Cp1252.h"
#include "platform/ItalianText.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

namespace sendrix {

namespace {

// D record: the module at columns 18-25, 75 slots of a code (8) and a value
// (16) from column 90.
constexpr int colonnaModulo = 17;
constexpr int primaCasella = 89;
constexpr int caselle = 75;
constexpr int larghezzaCasella = 24;
constexpr int larghezzaCodice = 8;

// Elements of record B that hold no data of the return.
bool elementoTecnico(const QString &nome)
{
    return nome.isEmpty() || nome == u"TipoRecord" || nome == u"CarattereControllo" || nome == u"FineRiga"
        || nome.startsWith(QLatin1String("Spazio"));
}

// "CodiceFiscaleSoggetto1" -> "Codice fiscale soggetto 1"; "CD1TotaleOperazioniAttive" ->
// "CD1 totale operazioni attive"; "PartitaIva" -> "Partita IVA".
QString etichetta(const QString &nome)
{
    static const QRegularExpression parole(QStringLiteral("[A-Z]{2,}[0-9]*(?![a-z])|[A-Z]?[a-z]+|[0-9]+"));
    QStringList uscita;
    for (auto it = parole.globalMatch(nome); it.hasNext();) {
        QString p = it.next().captured();
        if (p == u"Iva" || p == u"Caf")
            p = p.toUpper();
        else if (!uscita.isEmpty() && p.size() > 1 && p[1].isLower())
            p = p.toLower();
        uscita.append(p);
    }
    return uscita.join(u' ');
}

QString data(const QString &cifre)
{
    const QDate d = QDate::fromString(cifre, QStringLiteral("ddMMyyyy"));
    return d.isValid() ? fv::italiano::formatDate(d) : cifre;
}

QString importo(const QString &testo)
{
    const std::optional<fv::Currency> a = fv::italiano::parseAmount(testo);
    if (!a)
        return testo;
    return fv::italiano::formatAmount(*a, a->fraction() != 0 ? 2 : 0);
}

bool soloZeri(const QString &t)
{
    return !t.isEmpty() && t.count(u'0') == t.size();
}

// An element of record B as it reads; empty when it holds its default.
QString valoreElemento(const QString &campo, const QString &tipo)
{
    const QString t = campo.trimmed();
    if (t.isEmpty())
        return {};
    if (tipo == u"CB")
        return soloZeri(t) ? QString() : t == u"1" ? QStringLiteral("X") : t;
    if (tipo == u"NU" || tipo == u"DA" || tipo == u"PI" || tipo == u"DT") {
        if (soloZeri(t))
            return {};
        if (tipo == u"DT" && t.size() == 8)
            return data(t);
        if (tipo == u"NU") {
            QString n = t;
            while (n.startsWith(u'0'))
                n.remove(0, 1);
            return n;
        }
        return t;
    }
    if (tipo == u"NN")
        return importo(t);
    return t;
}

// A page value as it reads, by its type and description.
QString valoreCampo(const QString &valore, const Tracciati::CampoD &campo)
{
    const QString t = valore.trimmed();
    if (campo.tipo == u"CB")
        return t == u"1" ? QStringLiteral("X") : t;
    if (campo.tipo == u"NU" && campo.descrizione.startsWith(QLatin1String("importo")))
        return importo(t);
    if (campo.tipo == u"DT" && t.size() == 8)
        return data(t);
    return t;
}

QString nomeQuadro(const QString &codice)
{
    return codice.left(2).toUpper();
}

void aggiungiCampo(DichiarazioneStampata &d, int modulo, const QString &codice, const QString &valore)
{
    if (d.moduli.isEmpty() || d.moduli.last().numero != modulo)
        d.moduli.append(ModuloStampato{modulo, {}});
    QList<QuadroStampato> &quadri = d.moduli.last().quadri;
    const QString quadro = nomeQuadro(codice);
    auto it = std::find_if(quadri.begin(), quadri.end(), [&](const QuadroStampato &q) { return q.nome == quadro; });
    if (it == quadri.end()) {
        quadri.append(QuadroStampato{quadro, {}});
        it = quadri.end() - 1;
    }
    it->voci.append(VoceStampata{codice, {}, {}, valore});
}

void leggiRecordD(DichiarazioneStampata &d, const QString &r)
{
    const int modulo = r.mid(colonnaModulo, 8).toInt();
    for (int k = 0; k < caselle; ++k) {
        const QString casella = r.mid(primaCasella + k * larghezzaCasella, larghezzaCasella);
        const QString codice = casella.left(larghezzaCodice).trimmed();
        if (codice.isEmpty())
            continue;
        const QString valore = casella.mid(larghezzaCodice);
        // A long value goes on in the next slots, each beginning with "+".
        VoceStampata *ultima = d.moduli.isEmpty() || d.moduli.last().numero != modulo
                                       || d.moduli.last().quadri.isEmpty()
                                   ? nullptr
                                   : &d.moduli.last().quadri.last().voci.last();
        if (ultima && ultima->codice == codice && valore.startsWith(u'+'))
            ultima->valore += valore.mid(1);
        else
            aggiungiCampo(d, modulo, codice, valore);
    }
}

void leggiRecordB(DichiarazioneStampata &d, const QString &r, const Tracciati &tracciati)
{
    int posizione = 0;
    int numero = 0;
    QHash<QString, QString> perNome;
    for (const Tracciati::Elemento &e : tracciati.elementiB(d.comunicazione)) {
        ++numero;
        const QString campo = r.mid(posizione, e.larghezza);
        posizione += e.larghezza;
        if (elementoTecnico(e.nome))
            continue;
        const QString valore = valoreElemento(campo, e.tipo);
        perNome.insert(e.nome, valore);
        if (!valore.isEmpty())
            d.frontespizio.append(VoceStampata{QStringLiteral("B%1").arg(numero), {}, etichetta(e.nome), valore});
    }
    // The fiscal code stands at columns 2-17 in every layout.
    d.codiceFiscale = r.mid(1, 16).trimmed();
    d.nome = perNome.value(QStringLiteral("Denominazione"));
    if (d.nome.isEmpty())
        d.nome = (perNome.value(QStringLiteral("Cognome")) + u' ' + perNome.value(QStringLiteral("Nome"))).trimmed();
}

QString cella(const QString &testo, const char *stile = nullptr)
{
    return QStringLiteral("<td%1>%2</td>")
        .arg(stile ? QStringLiteral(" style=\"%1\"").arg(QString::fromLatin1(stile)) : QString(),
             testo.toHtmlEscaped());
}

QString tabella(const QList<VoceStampata> &voci, bool conRiferimento)
{
    QString h = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                               "<tr><th align=\"left\">Codice</th>");
    if (conRiferimento)
        h += QStringLiteral("<th align=\"left\">Rigo</th>");
    h += QStringLiteral("<th align=\"left\">Descrizione</th><th align=\"right\">Valore</th></tr>");
    for (const VoceStampata &v : voci) {
        h += QStringLiteral("<tr>") + cella(v.codice);
        if (conRiferimento)
            h += cella(v.riferimento);
        h += cella(v.descrizione) + QStringLiteral("<td align=\"right\">") + v.valore.toHtmlEscaped()
            + QStringLiteral("</td></tr>");
    }
    return h + QStringLiteral("</table>");
}

} // namespace

Tracciati::Tracciati(const QString &cartella)
{
    // Each section in one reading of its file; keys without regard to case.
    const auto leggiSezione = [](const QString &percorso, const QString &sezione) {
        cInifile ini;
        ini.setPath(percorso);
        ini.setSection(sezione);
        QHash<QString, QString> perChiave;
        for (const auto &[chiave, valore] : ini.SectionEntries())
            perChiave.insert(chiave.toCaseFolded(), valore);
        return perChiave;
    };
    const QString fileTracciati = cartella + QStringLiteral("Dicor2016.INI");
    const char *sezioni[] = {"RecordTipoB", "RecordTipoIVC"};
    for (int s = 0; s < 2; ++s) {
        const QHash<QString, QString> tracciato = leggiSezione(fileTracciati, QString::fromLatin1(sezioni[s]));
        QList<Elemento> elementi;
        int totale = 0;
        for (int n = 1;; ++n) {
            const QStringList voci = tracciato.value(QString::number(n)).split(u',');
            if (voci.size() < 3)
                break;
            bool ok = false;
            const int larghezza = voci[1].trimmed().toInt(&ok);
            if (!ok || larghezza <= 0)
                break;
            elementi.append({voci[0].trimmed(), larghezza, voci[2].trimmed().toUpper()});
            totale += larghezza;
        }
        // A layout that does not fill a record would put every label on the
        // wrong columns.
        if (totale == LunghezzaRecord)
            elementiB_[s] = elementi;
    }
    tipiD_ = leggiSezione(cartella + QStringLiteral("Dicor2016.INF"), QStringLiteral("RecordD"));
}

const QList<Tracciati::Elemento> &Tracciati::elementiB(bool comunicazione) const
{
    return elementiB_[comunicazione ? 1 : 0];
}

Tracciati::CampoD Tracciati::campoD(const QString &codice) const
{
    const QStringList voci = tipiD_.value(codice.toCaseFolded()).split(u';');
    CampoD c;
    c.riferimento = voci.value(0).trimmed();
    c.tipo = voci.value(1).trimmed().toUpper();
    c.descrizione = voci.value(2).trimmed();
    return c;
}

QList<DichiarazioneStampata> LeggiStampa(const QByteArray &file, const Tracciati &tracciati)
{
    QList<DichiarazioneStampata> dichiarazioni;
    bool comunicazione = false;
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= file.size(); inizio += LunghezzaRecord) {
        const QString r = fv::cp1252::decode(file.mid(inizio, LunghezzaRecord));
        switch (r[0].unicode()) {
        case 'A':
            comunicazione = r.mid(15, 3) == u"IVC";
            break;
        case 'B':
            dichiarazioni.append(DichiarazioneStampata{});
            dichiarazioni.last().comunicazione = comunicazione;
            leggiRecordB(dichiarazioni.last(), r, tracciati);
            break;
        case 'D':
            if (!dichiarazioni.isEmpty())
                leggiRecordD(dichiarazioni.last(), r);
            break;
        default:
            break;
        }
    }
    for (DichiarazioneStampata &d : dichiarazioni)
        for (ModuloStampato &m : d.moduli)
            for (QuadroStampato &q : m.quadri)
                for (VoceStampata &v : q.voci) {
                    const Tracciati::CampoD campo = tracciati.campoD(v.codice);
                    v.riferimento = campo.riferimento;
                    v.descrizione = campo.descrizione;
                    v.valore = valoreCampo(v.valore, campo);
                }
    return dichiarazioni;
}

QString HtmlStampa(const QList<DichiarazioneStampata> &dichiarazioni)
{
    QString h = QStringLiteral("<html><body>");
    bool prima = true;
    for (const DichiarazioneStampata &d : dichiarazioni) {
        h += QStringLiteral("<h2%1>%2</h2>")
                 .arg(prima ? QString() : QStringLiteral(" style=\"page-break-before: always\""),
                      d.comunicazione ? QStringLiteral("Comunicazione annuale dati IVA - anno 2015")
                                      : QStringLiteral("Dichiarazione IVA 2016 - periodo d'imposta 2015"));
        prima = false;
        h += QStringLiteral("<p><b>Codice fiscale:</b> ") + d.codiceFiscale.toHtmlEscaped()
            + QStringLiteral("<br/><b>Contribuente:</b> ") + d.nome.toHtmlEscaped() + QStringLiteral("</p>");
        h += QStringLiteral("<h3>Frontespizio</h3>") + tabella(d.frontespizio, false);
        for (const ModuloStampato &m : d.moduli) {
            h += QStringLiteral("<h3>Modulo %1</h3>").arg(m.numero);
            for (const QuadroStampato &q : m.quadri) {
                h += QStringLiteral("<h4>%1</h4>")
                         .arg(q.nome == u"V1" ? QStringLiteral("Quadri compilati")
                                              : QStringLiteral("Quadro ") + q.nome.toHtmlEscaped());
                h += tabella(q.voci, true);
            }
        }
    }
    return h + QStringLiteral("</body></html>");
}

void DisegnaStampa(const QList<DichiarazioneStampata> &dichiarazioni, QPagedPaintDevice &pagine)
{
    QTextDocument documento;
    QFont carattere(QStringLiteral("DejaVu Sans"));
    carattere.setPointSizeF(9);
    documento.setDefaultFont(carattere);
    documento.setHtml(HtmlStampa(dichiarazioni));
    documento.print(&pagine);
}

void ScriviPdf(const QList<DichiarazioneStampata> &dichiarazioni, QIODevice &uscita)
{
    QPdfWriter pdf(&uscita);
    pdf.setCreator(QStringLiteral("Sendrix"));
    pdf.setTitle(QStringLiteral("Stampa dichiarazioni IVA"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    DisegnaStampa(dichiarazioni, pdf);
}

} // namespace sendrix
