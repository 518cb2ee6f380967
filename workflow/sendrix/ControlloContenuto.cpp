#include "workflow/sendrix/ControlloContenuto.h"

#include "pages/ModelloCalcolo.h"
#include "workflow/sendrix/ControlloFornitura.h"

#include <algorithm>

namespace sendrix {

namespace {

using namespace recordD;

int moduloRecordD(QByteArrayView r)
{
    bool ok = false;
    const int m = r.sliced(colonnaModulo, 8).trimmed().toInt(&ok);
    return ok ? m : 0;
}

class Dichiarazione {
public:
    explicit Dichiarazione(ColonneModuli colonne) : colonne_(colonne) {}

    void inizia(QByteArrayView recordB)
    {
        ++numero_;
        codiceFiscale_ = QString::fromLatin1(recordB.sliced(1, 16)).trimmed();
        valori_.Svuota();
        aperta_ = true;
        moduli_ = -1;
        if (colonne_.inizio >= 0 && colonne_.larghezza > 0
            && colonne_.inizio + colonne_.larghezza <= LunghezzaRecord) {
            bool ok = false;
            const int n = recordB.sliced(colonne_.inizio, colonne_.larghezza).trimmed().toInt(&ok);
            moduli_ = ok && n >= 1 && n <= 255 ? n : 0;
        }
    }

    void aggiungi(QByteArrayView recordD)
    {
        const int modulo = moduloRecordD(recordD);
        for (int k = 0; k < caselle; ++k) {
            const QByteArrayView casella = recordD.sliced(primaCasella + k * larghezzaCasella, larghezzaCasella);
            const QByteArrayView codice = casella.first(larghezzaCodice);
            const QByteArrayView valore = casella.sliced(larghezzaCodice);
            // A long value goes on in the next slots with "+": only texts
            // are that long, and the check reads amounts.
            if (codice.trimmed().isEmpty() || valore.startsWith('+'))
                continue;
            valori_.ImpostaTesto(codice, modulo, valore);
        }
    }

    void chiudi(EsitoContenuto &esito)
    {
        if (!aperta_)
            return;
        aperta_ = false;
        ++esito.dichiarazioni;
        const int moduli = moduli_ >= 0 ? moduli_ : std::max(valori_.ModuloMassimo(), 1);
        const dicor::Rilievi rilievi = dicor::ControllaValori(valori_, moduli);
        if (rilievi.empty())
            return;
        ++esito.incoerenti;
        const QString chi = QStringLiteral("Dichiarazione %1 (%2): ").arg(numero_).arg(codiceFiscale_);
        for (const dicor::Discordanza &d : rilievi)
            esito.rilievi << chi + d.Testo();
    }

private:
    ColonneModuli colonne_;
    dicor::ValoriInMemoria valori_;
    int moduli_ = -1;
    QString codiceFiscale_;
    int numero_ = 0;
    bool aperta_ = false;
};

} // namespace

EsitoContenuto ControllaContenuto(const QByteArray &file, ColonneModuli moduli)
{
    EsitoContenuto esito;
    Dichiarazione dichiarazione(moduli);
    bool comunicazioni = false;
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= file.size(); inizio += LunghezzaRecord) {
        const QByteArrayView r = QByteArrayView(file).sliced(inizio, LunghezzaRecord);
        switch (r[0]) {
        case 'A':
            comunicazioni = r.sliced(15, 3) == QByteArrayView("IVC");
            break;
        case 'B':
            dichiarazione.chiudi(esito);
            if (!comunicazioni)
                dichiarazione.inizia(r);
            break;
        case 'D':
            if (!comunicazioni)
                dichiarazione.aggiungi(r);
            break;
        default:
            dichiarazione.chiudi(esito);
            break;
        }
    }
    dichiarazione.chiudi(esito);
    return esito;
}

} // namespace sendrix
