#include "workflow/sendrix/ControlloRecord.h"

#include "classlib/FVCodiceFiscale.h"
#include "pages/CaselleModulo.h"
#include "pages/ModelloCalcolo.h"
#include "workflow/sendrix/ControlloFornitura.h"

#include <cstring>

namespace sendrix {

namespace {

using namespace recordD;

// Columns 1898-1900 ("A" CR LF) are checked with the sequence of the records.
constexpr int ultimaColonnaDati = LunghezzaRecord - 3;

// A byte that the records carry: a printable character of Windows-1252.
bool carattereAmmesso(uchar c)
{
    return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Whether eight bytes are all printable ASCII (0x20 to 0x7E), the common
// case, tested at once.
bool otto(const char *p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    constexpr uint64_t uno = 0x0101010101010101ULL;
    constexpr uint64_t alto = 0x8080808080808080ULL;
    const uint64_t sotto = (x - uno * 0x20) & ~x & alto; // a byte below 0x20
    const uint64_t sopra = ((x + uno) | x) & alto;       // a byte above 0x7E
    return (sotto | sopra) == 0;
}

QString colonne(int da, int larghezza)
{
    return larghezza == 1 ? QStringLiteral("colonna %1").arg(da + 1)
                          : QStringLiteral("colonne %1-%2").arg(da + 1).arg(da + larghezza);
}

// A text of the record as a message shows it: control characters and bytes
// beyond ASCII by their code.
QString mostra(QByteArrayView testo)
{
    QString t;
    for (const char ch : testo) {
        const uchar c = uchar(ch);
        if (c >= 0x20 && c < 0x7F)
            t += QChar(c);
        else
            t += QStringLiteral("<%1>").arg(uint(c), 2, 16, QChar(u'0')).toUpper();
    }
    return u'"' + t + u'"';
}

bool soloCifre(QByteArrayView testo)
{
    for (const char c : testo)
        if (c < '0' || c > '9')
            return false;
    return !testo.isEmpty();
}

} // namespace

RecordScrivibili::RecordScrivibili(const Tracciati &tracciati, Valore valore)
    : tracciati_(tracciati), valore_(std::move(valore))
{
    for (int c = 0; c < 2; ++c) {
        const QList<Tracciati::Elemento> &elementi = tracciati.elementiB(c == 1);
        // The first element is the record's kind; the last ones, "A" and CR
        // LF, close it.
        for (qsizetype n = 1; n < elementi.size(); ++n) {
            const Tracciati::Elemento &e = elementi[n];
            if (e.inizio + e.larghezza > ultimaColonnaDati)
                break;
            const QStringView tipo = QStringView(e.tipo).left(2);
            ElementoB b;
            b.genere = tipo == u"NU" || tipo == u"CB" || tipo == u"DT" || tipo == u"DA" ? ElementoB::Cifre
                : tipo == u"NN"                                                         ? ElementoB::AllineatoADestra
                : tipo == u"CF"                                                         ? ElementoB::CodiceFiscale
                : tipo == u"PI"                                                         ? ElementoB::PartitaIva
                                                                                        : ElementoB::Testo;
            b.inizio = e.inizio;
            b.larghezza = e.larghezza;
            b.numero = int(n + 1);
            b.nome = e.nome;
            elementiB_[c].append(b);
        }
    }
}

bool RecordScrivibili::rifiuta(QString motivo)
{
    difetto_ = std::move(motivo);
    return false;
}

// Every byte of columns da..a (from 0, a excluded) a character of the records.
bool RecordScrivibili::bytes(QByteArrayView r, int da, int a)
{
    for (int i = da; i < a; ++i) {
        if (i + 8 <= a && otto(r.data() + i)) {
            i += 7;
            continue;
        }
        if (!carattereAmmesso(uchar(r[i])))
            return rifiuta(QStringLiteral("colonna %1: il carattere di codice %2 non è ammesso nei record")
                               .arg(i + 1)
                               .arg(uint(uchar(r[i]))));
    }
    return true;
}

// Columns da..a blanks, as the layout has them.
bool RecordScrivibili::spazi(QByteArrayView r, int da, int a)
{
    for (int i = da; i < a; ++i)
        if (r[i] != ' ')
            return rifiuta(QStringLiteral("colonna %1: %2 dove il tracciato ha solo spazi (%3)")
                               .arg(i + 1)
                               .arg(mostra(r.sliced(i, 1)))
                               .arg(colonne(da, a - da)));
    return true;
}

bool RecordScrivibili::record(QByteArrayView r)
{
    difetto_.clear();
    switch (r[0]) {
    case 'A':
        return recordA(r);
    case 'B':
        return chiudi() && recordB(r);
    case 'D':
        if (comunicazioni_)
            return rifiuta(QStringLiteral("una fornitura di comunicazioni non ha record D"));
        return recordD(r, dicor::NumeroModuliRecordB(r.sliced(colonnaModulo, 8)).value_or(0));
    case 'Z':
        return chiudi() && spazi(r, 1, 15) && spazi(r, 33, ultimaColonnaDati);
    default:
        return true;
    }
}

bool RecordScrivibili::recordA(QByteArrayView r)
{
    const QByteArrayView codice = r.sliced(15, 5);
    if (codice != QByteArrayView("IVA16") && codice != QByteArrayView("IVC10"))
        return rifiuta(QStringLiteral("il codice della fornitura (colonne 16-20) è %1 invece di \"IVA16\" o "
                                      "\"IVC10\"")
                           .arg(mostra(codice)));
    comunicazioni_ = codice == QByteArrayView("IVC10");
    return spazi(r, 1, 15) && spazi(r, 20, ultimaColonnaDati);
}

// A fiscal code or a VAT number, as the program's own checks take it.
void RecordScrivibili::identificativo(bool codiceFiscale, QByteArrayView valore, const QString &dove)
{
    const QString testo = QString::fromLatin1(valore).trimmed();
    if (codiceFiscale && !ControllaCodiceFiscale(testo))
        rilievi_ << dove + QStringLiteral(": \"%1\" non è un codice fiscale valido").arg(testo);
    else if (!codiceFiscale && !ControllaPartitaIva(testo))
        rilievi_ << dove + QStringLiteral(": \"%1\" non è una partita IVA valida").arg(testo);
}

bool RecordScrivibili::recordB(QByteArrayView r)
{
    if (!bytes(r, 1, ultimaColonnaDati))
        return false;
    for (const ElementoB &e : elementiB()) {
        const QByteArrayView valore = r.sliced(e.inizio, e.larghezza);
        const auto dove = [&] {
            return QStringLiteral("elemento %1 (%2, %3)").arg(e.numero).arg(e.nome, colonne(e.inizio, e.larghezza));
        };
        const auto segno = [&] {
            return valore.contains('-') || valore.contains('+') ? QStringLiteral(" (il campo non ammette il segno)")
                                                                : QString();
        };
        switch (e.genere) {
        case ElementoB::Cifre:
            // The writer lays these out as digits with leading zeros; a
            // stored record B shorter than its layout leaves them blank.
            if (!soloCifre(valore) && !valore.trimmed().isEmpty())
                return rifiuta(dove() + QStringLiteral(": %1 non è un numero di sole cifre%2").arg(mostra(valore), segno()));
            break;
        case ElementoB::AllineatoADestra: {
            // Blanks, then the digits of the value.
            qsizetype primo = 0;
            while (primo < valore.size() && valore[primo] == ' ')
                ++primo;
            if (primo < valore.size() && !soloCifre(valore.sliced(primo)))
                return rifiuta(dove() + QStringLiteral(": %1 non è un numero allineato a destra%2")
                                            .arg(mostra(valore), segno()));
            break;
        }
        case ElementoB::CodiceFiscale:
        case ElementoB::PartitaIva:
            identificativo(e.genere == ElementoB::CodiceFiscale, valore, dove());
            break;
        case ElementoB::Testo:
            break;
        }
    }
    return true;
}

bool RecordScrivibili::recordD(QByteArrayView r, int64_t modulo)
{
    if (!bytes(r, 1, ultimaColonnaDati) || !spazi(r, 25, primaCasella)
        || !spazi(r, primaCasella + caselle * larghezzaCasella, ultimaColonnaDati))
        return false;
    // The taxpayer's fiscal code, checked once for the records that repeat it.
    const QByteArrayView codiceFiscale = r.sliced(1, 16);
    if (codiceFiscale != QByteArrayView(codiceFiscaleD_)) {
        codiceFiscaleD_ = codiceFiscale.toByteArray();
        identificativo(true, codiceFiscale, QStringLiteral("record D, codice fiscale (colonne 2-17)"));
    }
    // A new module, a new record: nothing goes on from another module.
    if (modulo != moduloSospeso_ && !deposita())
        return false;
    moduloSospeso_ = modulo;
    bool vuota = false;
    for (int k = 0; k < caselle; ++k) {
        const int inizio = primaCasella + k * larghezzaCasella;
        const QByteArrayView casella = r.sliced(inizio, larghezzaCasella);
        const QByteArrayView codice = casella.first(larghezzaCodice).trimmed();
        const QByteArrayView valore = casella.sliced(larghezzaCodice);
        const auto dove = [&] { return QStringLiteral("casella %1 (%2)").arg(k + 1).arg(colonne(inizio, larghezzaCasella)); };
        if (codice.isEmpty()) {
            if (!spazi(r, inizio, inizio + larghezzaCasella))
                return false;
            vuota = true;
            continue;
        }
        if (vuota)
            return rifiuta(dove() + QStringLiteral(": il codice %1 segue una casella vuota").arg(mostra(codice)));
        const std::optional<uint64_t> chiave = dicor::ChiaveCodice(casella.first(larghezzaCodice));
        const dicor::CasellaModulo *c = chiave ? dicor::CasellaDelModulo(*chiave) : nullptr;
        if (!c)
            return rifiuta(dove() + QStringLiteral(": il codice %1 non è una casella del modello").arg(mostra(codice)));
        if (!dicor::ModuloDellaCasella(*c, modulo))
            return rifiuta(dove() + QStringLiteral(": la casella %1 è di un quadro senza moduli e non può stare nel "
                                                 "modulo %2")
                                      .arg(QString::fromLatin1(codice))
                                      .arg(modulo));
        // A long value goes on in the next slots of its code with "+", also
        // in the next record of its module. A "+" anywhere else is part of
        // the value.
        if (!codiceSospeso_.isEmpty() && valore.startsWith('+')
            && codice.compare(codiceSospeso_, Qt::CaseInsensitive) == 0) {
            if (testoSospeso_.data() != unito_.constData())
                unito_ = testoSospeso_.toByteArray();
            unito_.append(valore.sliced(1));
            testoSospeso_ = unito_;
            continue;
        }
        if (!deposita())
            return false;
        codiceSospeso_ = codice;
        tipoSospeso_ = tracciati_.tipoD(*chiave);
        testoSospeso_ = valore;
    }
    return true;
}

// The value read last, now that no slot goes on with it.
bool RecordScrivibili::deposita()
{
    if (codiceSospeso_.isEmpty())
        return true;
    const QByteArrayView codice = std::exchange(codiceSospeso_, {});
    const QByteArrayView testo = std::exchange(testoSospeso_, {});
    const auto dove = [&] { return QStringLiteral("modulo %1, %2").arg(moduloSospeso_).arg(QString::fromLatin1(codice)); };
    const Tracciati::TipoD *tipo = std::exchange(tipoSospeso_, nullptr);
    if (tipo && tipo->senzaSegno && (testo.contains('-') || testo.contains('+')))
        return rifiuta(dove() + QStringLiteral(": %1 ha un segno, che il campo (tipo %2) non ammette")
                                  .arg(mostra(testo.trimmed()), QString::fromLatin1(tipo->nome)));
    if (tipo && (tipo->codiceFiscale || tipo->partitaIva))
        identificativo(tipo->codiceFiscale, testo, dove());
    if (valore_)
        valore_(codice, int(moduloSospeso_), testo);
    return true;
}

bool RecordScrivibili::chiudi()
{
    const bool ok = deposita();
    moduloSospeso_ = 0;
    codiceFiscaleD_.clear();
    return ok;
}

} // namespace sendrix
