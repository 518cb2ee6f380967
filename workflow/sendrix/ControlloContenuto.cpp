#include "workflow/sendrix/ControlloContenuto.h"

#include "pages/ModelloCalcolo.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include "workflow/sendrix/ControlloRecord.h"

#include <algorithm>
#include <optional>

namespace sendrix {

namespace {

using namespace recordD;

// Where an element of a record B stands: its first column (from 0) and its
// width; a negative column when the record layout is not known.
struct ColonneElemento {
    int inizio = -1;
    int larghezza = 0;
};

ColonneElemento colonne(const Tracciati::Elemento *e) { return e ? ColonneElemento{e->inizio, e->larghezza} : ColonneElemento{}; }

// The text of an element of a record, when the layout places it within it.
std::optional<QByteArrayView> elemento(QByteArrayView record, ColonneElemento c)
{
    if (c.inizio < 0 || c.larghezza <= 0 || c.inizio + c.larghezza > LunghezzaRecord)
        return std::nullopt;
    return record.sliced(c.inizio, c.larghezza);
}

QString codiceFiscale(QByteArrayView record) { return QString::fromLatin1(record.sliced(1, 16)).trimmed(); }

class Controllo {
public:
    explicit Controllo(const Tracciati &tracciati)
        : numeroModuli_(colonne(tracciati.elementoB(false, dicor::ElementoModuliRecordB))),
          scrivibili_(tracciati, [this](QByteArrayView codice, int modulo, QByteArrayView valore) {
              valori_.ImpostaTesto(codice, modulo, valore);
          })
    {
        const QList<Tracciati::Elemento> &comunicazione = tracciati.elementiB(true);
        for (qsizetype i = 0; i < comunicazione.size(); ++i)
            if (comunicazione[i].tipo == u"NN")
                importiComunicazione_.append({"B" + QByteArray::number(i + 1), colonne(&comunicazione[i])});
    }

    // False once the file is refused for its structure.
    bool record(QByteArrayView r, int64_t numero)
    {
        switch (r[0]) {
        case 'A':
            if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            esito_.comunicazioni = scrivibili_.comunicazioni();
            return true;
        case 'B':
            if (!chiudi(numero))
                return false;
            ++numero_;
            dentro_ = true;
            codiceFiscale_ = codiceFiscale(r);
            rilieviRecord_.clear();
            if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            prendiRilievi(numero);
            if (esito_.comunicazioni)
                comunicazione(r);
            else
                inizia(r, numero);
            return esito_.struttura.isEmpty();
        case 'D':
            if (!esito_.comunicazioni && aperta_)
                aggiungi(r, numero);
            else if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            return esito_.struttura.isEmpty();
        default:
            if (!chiudi(numero))
                return false;
            dentro_ = false;
            return scrivibili_.record(r) || rifiuta(numero, scrivibili_.difetto());
        }
    }

    EsitoContenuto fine()
    {
        if (esito_.struttura.isEmpty())
            chiudi(0);
        return std::move(esito_);
    }

private:
    bool rifiuta(int64_t numero, const QString &motivo)
    {
        esito_.struttura = QStringLiteral("Record %1: %2").arg(numero).arg(motivo);
        if (dentro_)
            esito_.struttura += QStringLiteral(" (dichiarazione %1, %2)").arg(numero_).arg(codiceFiscale_);
        esito_.struttura += u'.';
        aperta_ = false;
        return false;
    }

    // The defects of the fields of record `numero`, for the return they
    // belong to.
    void prendiRilievi(int64_t numero)
    {
        for (const QString &r : scrivibili_.prendiRilievi())
            rilieviRecord_ << QStringLiteral("record %1, %2").arg(numero).arg(r);
    }

    void inizia(QByteArrayView recordB, int64_t numero)
    {
        valori_.Svuota();
        aperta_ = true;
        moduloPiuAlto_ = 0;
        const std::optional<QByteArrayView> campo = elemento(recordB, numeroModuli_);
        numeroRecordB_ = campo ? dicor::NumeroModuliRecordB(*campo) : std::nullopt;
        if (numeroRecordB_ && *numeroRecordB_ > dicor::ModuliMassimi)
            rifiuta(numero, dicor::ModuliNonAmmessi(*numeroRecordB_, 1, 1));
    }

    void aggiungi(QByteArrayView recordD, int64_t numero)
    {
        const QByteArrayView campo = recordD.sliced(colonnaModulo, 8);
        const std::optional<int64_t> letto = dicor::NumeroModuliRecordB(campo);
        const int64_t modulo = letto.value_or(0);
        // Without a count in record B the return has the modules its D
        // records name, up to the form's largest.
        const int64_t moduli = numeroRecordB_.value_or(dicor::ModuliMassimi);
        if (!dicor::ModuloAmmesso(modulo, moduli)) {
            rifiuta(numero, letto ? QStringLiteral("record D: ") + dicor::ModuliNonAmmessi(moduli, modulo, modulo)
                                  : QStringLiteral("il numero del modulo del record D (colonne 18-25, \"%1\") "
                                                   "non è un numero di modulo")
                                        .arg(QString::fromLatin1(campo)));
            return;
        }
        moduloPiuAlto_ = std::max(moduloPiuAlto_, modulo);
        ultimoD_ = numero;
        if (!scrivibili_.record(recordD)) {
            rifiuta(numero, scrivibili_.difetto());
            return;
        }
        prendiRilievi(numero);
    }

    // The return read last is over: its last value, then its check.
    bool chiudi(int64_t numero)
    {
        // What the last value of the return holds is told with its record.
        if (!scrivibili_.chiudi())
            return rifiuta(aperta_ ? ultimoD_ : numero, scrivibili_.difetto());
        if (!aperta_)
            return true;
        aperta_ = false;
        prendiRilievi(ultimoD_);
        const int moduli = int(dicor::ModuliDaControllare(numeroRecordB_, moduloPiuAlto_));
        riporta(QStringLiteral("Dichiarazione"), dicor::ControllaValori(valori_, moduli));
        return true;
    }

    void comunicazione(QByteArrayView recordB)
    {
        valori_.Svuota();
        for (const auto &[codice, colonne] : importiComunicazione_)
            if (const std::optional<QByteArrayView> testo = elemento(recordB, colonne))
                valori_.ImpostaTesto(QByteArrayView(codice), 1, *testo);
        riporta(QStringLiteral("Comunicazione"),
                importiComunicazione_.isEmpty() ? dicor::Rilievi() : dicor::ControllaComunicazione(valori_));
    }

    void riporta(const QString &cosa, const dicor::Rilievi &rilievi)
    {
        ++esito_.dichiarazioni;
        if (rilievi.empty() && rilieviRecord_.isEmpty())
            return;
        ++esito_.incoerenti;
        const QString chi = QStringLiteral("%1 %2 (%3): ").arg(cosa).arg(numero_).arg(codiceFiscale_);
        for (const QString &r : std::as_const(rilieviRecord_))
            esito_.rilievi << chi + r;
        for (const dicor::Discordanza &d : rilievi)
            esito_.rilievi << chi + d.Testo();
        rilieviRecord_.clear();
    }

    const ColonneElemento numeroModuli_;
    // The amounts of the communication's record B: field code ("B35") and place.
    QList<std::pair<QByteArray, ColonneElemento>> importiComunicazione_;
    EsitoContenuto esito_;
    dicor::ValoriInMemoria valori_;
    RecordScrivibili scrivibili_;
    QStringList rilieviRecord_;
    std::optional<int64_t> numeroRecordB_;
    int64_t moduloPiuAlto_ = 0;
    QString codiceFiscale_;
    int numero_ = 0;
    int64_t ultimoD_ = 0; // the return's last D record
    bool aperta_ = false;
    bool dentro_ = false; // between a record B and the next B or Z
};

} // namespace

EsitoContenuto ControllaContenuto(const QByteArray &file, const Tracciati &tracciati)
{
    Controllo controllo(tracciati);
    int64_t numero = 0;
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= file.size(); inizio += LunghezzaRecord)
        if (!controllo.record(QByteArrayView(file).sliced(inizio, LunghezzaRecord), ++numero))
            break;
    return controllo.fine();
}

} // namespace sendrix
