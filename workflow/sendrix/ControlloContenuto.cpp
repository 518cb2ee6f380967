#include "workflow/sendrix/ControlloContenuto.h"

#include "pages/ModelloCalcolo.h"
#include "workflow/sendrix/ControlloFornitura.h"

#include <algorithm>
#include <optional>

namespace sendrix {

namespace {

using namespace recordD;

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
    explicit Controllo(const TracciatoContenuto &tracciato) : tracciato_(tracciato) {}

    // False once the file is refused for its structure.
    bool record(QByteArrayView r, int64_t numero)
    {
        switch (r[0]) {
        case 'A':
            comunicazioni_ = r.sliced(15, 3) == QByteArrayView("IVC");
            return true;
        case 'B':
            chiudi();
            ++numero_;
            if (comunicazioni_)
                comunicazione(r);
            else
                inizia(r, numero);
            return esito_.struttura.isEmpty();
        case 'D':
            if (!comunicazioni_ && aperta_)
                aggiungi(r, numero);
            return esito_.struttura.isEmpty();
        default:
            chiudi();
            return true;
        }
    }

    EsitoContenuto fine()
    {
        if (esito_.struttura.isEmpty())
            chiudi();
        return std::move(esito_);
    }

private:
    void rifiuta(int64_t numero, const QString &motivo)
    {
        esito_.struttura = QStringLiteral("Record %1: %2.").arg(numero).arg(motivo);
        aperta_ = false;
    }

    void inizia(QByteArrayView recordB, int64_t numero)
    {
        codiceFiscale_ = codiceFiscale(recordB);
        valori_.Svuota();
        aperta_ = true;
        moduloPiuAlto_ = 0;
        moduloSospeso_ = 0;
        codiceSospeso_ = {};
        const std::optional<QByteArrayView> campo = elemento(recordB, tracciato_.numeroModuli);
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
        // A long value goes on in the next slots of its code with "+", also
        // in the next record of its module: the check reads the whole value,
        // as the print shows it. A "+" anywhere else is part of the value.
        if (modulo != moduloSospeso_)
            deposita();
        moduloSospeso_ = modulo;
        for (int k = 0; k < caselle; ++k) {
            const QByteArrayView casella = recordD.sliced(primaCasella + k * larghezzaCasella, larghezzaCasella);
            const QByteArrayView codice = casella.first(larghezzaCodice).trimmed();
            const QByteArrayView valore = casella.sliced(larghezzaCodice);
            if (codice.isEmpty())
                continue;
            if (!codiceSospeso_.isEmpty() && valore.startsWith('+')
                && codice.compare(codiceSospeso_, Qt::CaseInsensitive) == 0) {
                if (testoSospeso_.data() != unito_.constData())
                    unito_ = testoSospeso_.toByteArray();
                unito_.append(valore.sliced(1));
                testoSospeso_ = unito_;
                continue;
            }
            deposita();
            codiceSospeso_ = codice;
            testoSospeso_ = valore;
        }
    }

    // The value read last, now that no slot goes on with it.
    void deposita()
    {
        if (!codiceSospeso_.isEmpty())
            valori_.ImpostaTesto(codiceSospeso_, int(moduloSospeso_), testoSospeso_);
        codiceSospeso_ = {};
        testoSospeso_ = {};
    }

    void chiudi()
    {
        if (!aperta_)
            return;
        aperta_ = false;
        deposita();
        const int moduli = int(dicor::ModuliDaControllare(numeroRecordB_, moduloPiuAlto_));
        riporta(QStringLiteral("Dichiarazione"), dicor::ControllaValori(valori_, moduli));
    }

    void comunicazione(QByteArrayView recordB)
    {
        if (tracciato_.importiComunicazione.isEmpty())
            return;
        codiceFiscale_ = codiceFiscale(recordB);
        valori_.Svuota();
        for (const auto &[codice, colonne] : tracciato_.importiComunicazione)
            if (const std::optional<QByteArrayView> testo = elemento(recordB, colonne))
                valori_.ImpostaTesto(QByteArrayView(codice), 1, *testo);
        riporta(QStringLiteral("Comunicazione"), dicor::ControllaComunicazione(valori_));
    }

    void riporta(const QString &cosa, const dicor::Rilievi &rilievi)
    {
        ++esito_.dichiarazioni;
        if (rilievi.empty())
            return;
        ++esito_.incoerenti;
        const QString chi = QStringLiteral("%1 %2 (%3): ").arg(cosa).arg(numero_).arg(codiceFiscale_);
        for (const dicor::Discordanza &d : rilievi)
            esito_.rilievi << chi + d.Testo();
    }

    const TracciatoContenuto &tracciato_;
    EsitoContenuto esito_;
    dicor::ValoriInMemoria valori_;
    std::optional<int64_t> numeroRecordB_;
    int64_t moduloPiuAlto_ = 0;
    // The slot whose value the next slots may go on with: its code and its
    // value, a view into the file or, once joined, into unito_.
    QByteArrayView codiceSospeso_;
    QByteArrayView testoSospeso_;
    QByteArray unito_;
    int64_t moduloSospeso_ = 0;
    QString codiceFiscale_;
    int numero_ = 0;
    bool aperta_ = false;
    bool comunicazioni_ = false;
};

} // namespace

EsitoContenuto ControllaContenuto(const QByteArray &file, const TracciatoContenuto &tracciato)
{
    Controllo controllo(tracciato);
    int64_t numero = 0;
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= file.size(); inizio += LunghezzaRecord)
        if (!controllo.record(QByteArrayView(file).sliced(inizio, LunghezzaRecord), ++numero))
            break;
    return controllo.fine();
}

} // namespace sendrix
