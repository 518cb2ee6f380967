#include "update/MainUpdate.h"
#include "classlib/cInifile.h"
#include "platform/ItalianText.h"
#include "platform/Places.h"
#include "platform/TextScrambler.h"
#include "platform/Versions.h"
#include "update/FinestreAggiornamento.h"
#include <QRegularExpression>
#include <cmath>

namespace {

const QString kSezione = QStringLiteral("Configurazione");

std::function<QDateTime()> &orologio()
{
    static std::function<QDateTime()> o;
    return o;
}

// Day numbers count from 30 December 1899; day 1 marks "never checked".
const QDate kGiornoZero(1899, 12, 30);
QDateTime MaiVerificato()
{
    return QDateTime(kGiornoZero.addDays(1), QTime(0, 0));
}

const QRegularExpression &numeroIntero()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    return re;
}

cInifile FileIni()
{
    cInifile ini;
    ini.setPath(MainUpdate::FileConfigurazione());
    ini.setSection(kSezione);
    return ini;
}

QString Leggi(cInifile &ini, const QString &chiave, const QString &predefinito)
{
    if (ini.Path().isEmpty())
        return predefinito;
    ini.setKey(chiave);
    ini.setDefault(predefinito);
    return ini.Value();
}

void Scrivi(cInifile &ini, const QString &chiave, const QString &valore)
{
    if (ini.Path().isEmpty())
        return;
    ini.setKey(chiave);
    ini.setValue(valore);
}

} // namespace

StatoAggiornamento &statoAggiornamento()
{
    static StatoAggiornamento stato;
    return stato;
}

namespace MainUpdate {

QDateTime Adesso()
{
    return orologio() ? orologio()() : QDateTime::currentDateTime();
}

void ImpostaOrologio(std::function<QDateTime()> o)
{
    orologio() = std::move(o);
}

// ---- Settings ---------------------------------------------------------------

QString FileConfigurazione()
{
    const QString cartella = statoAggiornamento().PathUpdate;
    if (cartella.trimmed().isEmpty())
        return QString();
    return fv::places::withSlash(cartella) + QStringLiteral("UPDATE.INI");
}

QString TestoDataOra(const QDateTime &momento)
{
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString TestoBooleano(bool valore)
{
    return valore ? QStringLiteral("1") : QStringLiteral("0");
}

QDateTime LeggiDataOra(const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return {};
    if (numeroIntero().match(t).hasMatch()) {
        // A day number, its fraction the time of day.
        QString n = t;
        n.replace(u',', u'.');
        bool ok = false;
        const double giorni = n.toDouble(&ok);
        if (!ok || giorni < -657434 || giorni > 2958465)
            return {};
        const qint64 interi = static_cast<qint64>(std::floor(giorni));
        const qint64 secondi = qRound64((giorni - interi) * 86400.0);
        return QDateTime(kGiornoZero.addDays(interi), QTime(0, 0)).addSecs(secondi);
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso.toLocalTime();
    const QStringList parti = t.split(u' ', Qt::SkipEmptyParts);
    if (parti.size() > 2)
        return {};
    const std::optional<QDate> data = fv::italiano::parseDate(parti[0]);
    if (!data || !data->isValid())
        return {};
    QTime ora(0, 0);
    if (parti.size() == 2) {
        static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[:.]([0-9]{2})(?:[:.]([0-9]{2}))?$"));
        const QRegularExpressionMatch m = re.match(parti[1]);
        if (!m.hasMatch())
            return {};
        ora = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!ora.isValid())
            return {};
    }
    return QDateTime(*data, ora);
}

bool LeggiBooleano(const QString &testo, bool predefinito)
{
    const QString t = testo.trimmed().toLower();
    if (numeroIntero().match(t).hasMatch()) {
        QString n = t;
        n.replace(u',', u'.');
        return n.toDouble() != 0.0;
    }
    static const QStringList veri = {QStringLiteral("true"), QStringLiteral("vero"), QStringLiteral("yes"),
                                     QStringLiteral("s\u00EC"), QStringLiteral("si")};
    static const QStringList falsi = {QStringLiteral("false"), QStringLiteral("falso"), QStringLiteral("no")};
    if (veri.contains(t))
        return true;
    if (falsi.contains(t))
        return false;
    return predefinito;
}

QString TestoNumeroIniziale(const QString &testo)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?[0-9]*(?:\\.[0-9]*)?)"));
    return re.match(testo).captured(1);
}

long NumeroIniziale(const QString &testo)
{
    return cInifile::CLngDefault(TestoNumeroIniziale(testo), 0);
}

void LeggiConfigurazione()
{
    StatoAggiornamento &s = statoAggiornamento();
    cInifile ini = FileIni();

    const long frequenza = NumeroIniziale(Leggi(ini, QStringLiteral("FrequenzaVerifica"), QStringLiteral("1")));
    // A value the schedule does not know counts as the default, daily.
    s.FrequenzaVerifica = frequenza >= FrequenzaManuale && frequenza <= FrequenzaMensile
                              ? static_cast<int32_t>(frequenza)
                              : FrequenzaGiornaliera;

    QDateTime ultima = LeggiDataOra(Leggi(ini, QStringLiteral("UltimaVerifica"), QStringLiteral("1")));
    if (!ultima.isValid() || ultima == MaiVerificato()) {
        // No check recorded yet (or a value that is not a date): the first
        // check falls due one interval from now.
        ultima = Adesso();
        Scrivi(ini, QStringLiteral("UltimaVerifica"), TestoDataOra(ultima));
    }
    s.UltimaVerifica = ultima;

    s.RichiediConferma = LeggiBooleano(Leggi(ini, QStringLiteral("RichiediConferma"), QStringLiteral("1")), true);

    const long server = cInifile::CLngDefault(Leggi(ini, QStringLiteral("Server"), QStringLiteral("0")), 0);
    s.Server = server >= 0 && server <= 255 ? static_cast<uint8_t>(server) : 0;
}

void SalvaConfigurazione()
{
    const StatoAggiornamento &s = statoAggiornamento();
    cInifile ini = FileIni();
    Scrivi(ini, QStringLiteral("FrequenzaVerifica"), QString::number(s.FrequenzaVerifica));
    Scrivi(ini, QStringLiteral("RichiediConferma"), TestoBooleano(s.RichiediConferma));
    Scrivi(ini, QStringLiteral("UltimaVerifica"), TestoDataOra(s.UltimaVerifica));
    Scrivi(ini, QStringLiteral("Server"), QString::number(s.Server));
}

QString LeggiValore(const QString &chiave, const QString &predefinito)
{
    cInifile ini = FileIni();
    return Leggi(ini, chiave, predefinito);
}

void ScriviValore(const QString &chiave, const QString &valore)
{
    cInifile ini = FileIni();
    Scrivi(ini, chiave, valore);
}

// ---- Schedule ---------------------------------------------------------------

QDateTime ProssimaVerifica(int32_t frequenza, const QDateTime &ultima)
{
    switch (frequenza) {
    case FrequenzaGiornaliera:
        return ultima.addDays(1);
    case FrequenzaSettimanale:
        return ultima.addDays(7);
    case FrequenzaMensile:
        return ultima.addMonths(1);
    default:
        return {};
    }
}

bool VerificaDovuta(int32_t frequenza, const QDateTime &ultima, const QDateTime &adesso, bool beta)
{
    if (beta)
        return true;
    const QDateTime prossima = ProssimaVerifica(frequenza, ultima);
    return prossima.isValid() && prossima <= adesso;
}

// ---- Driver -------------------------------------------------------------------

bool CercaAggiornamento(bool lAvviso)
{
    FinestreAggiornamento &finestre = finestreAggiornamento();
    if (lAvviso && statoAggiornamento().RichiediConferma && !finestre.AvvisaRicerca())
        return false;
    return finestre.Ricerca();
}

// ---- Small routines -----------------------------------------------------------

QString VersioneConfrontabile(const QString &cVersione)
{
    return fv::versioni::confrontabile(cVersione.isEmpty() ? QStringLiteral("0.0.0") : cVersione);
}

bool VersionePiuRecente(const QString &offerta, const QString &installata)
{
    return fv::versioni::piuRecente(offerta.isEmpty() ? QStringLiteral("0.0.0") : offerta,
                                    installata.isEmpty() ? QStringLiteral("0.0.0") : installata);
}

QString PercorsoTemporaneo()
{
    return fv::places::tempDir();
}

QString TrasformaTesto(int nDirezione, const QString &cTesto, const QString &cChiave1, const QString &cChiave2)
{
    return fv::scrambler::trasforma(nDirezione, cTesto, cChiave1, cChiave2, QStringLiteral("FVUpdate2"));
}

QString DecodificaTesto(const QString &cTesto, const QString &cChiave1, const QString &cChiave2)
{
    return TrasformaTesto(-1, cTesto, cChiave1, cChiave2);
}

} // namespace MainUpdate
