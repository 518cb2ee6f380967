#include "workflow/mdTelematico.h"
#include "app/fvGestioneStringhe.h"
#include "pages/SaldoComunicazione.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include "workflow/TracciatiRecord.h"
#include <QHash>
#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace dicor {

namespace {

const QString sorgente = QStringLiteral("mdTelematico");
const QString spazio = QStringLiteral(" ");
const QString zero = QStringLiteral("0");
const QString fineRecord = QStringLiteral("A\r\n");

[[noreturn]] void errore(const QString &descrizione)
{
    throw fv::FvError(ErrRecordTelematico, sorgente, descrizione);
}

[[noreturn]] void fileMancante(const QString &percorso)
{
    throw fv::FvError(fv::ErrFileNotFound, sorgente,
                      QStringLiteral("File dei tracciati non trovato: %1").arg(percorso));
}

[[noreturn]] void nonEntra(const QString &campo, const QString &valore, int larghezza)
{
    errore(QStringLiteral("Il valore \"%1\" del campo %2 non entra nelle %3 posizioni del record")
               .arg(valore, campo)
               .arg(larghezza));
}

[[noreturn]] void segnoNonAmmesso(const QString &campo, const QString &valore)
{
    errore(QStringLiteral("Il valore \"%1\" del campo %2 è negativo: il record non ammette il segno").arg(valore, campo));
}

[[noreturn]] void decimaliNonAmmessi(const QString &campo, const QString &valore)
{
    errore(QStringLiteral("Il valore \"%1\" del campo %2 ha dei decimali: il record ammette solo numeri interi")
               .arg(valore, campo));
}

// An amount with decimals cannot be written; one whose whole euros (rounded
// as the page keeps them) would not fit either is named for its size, the
// first thing to put right.
[[noreturn]] void importoConDecimali(const QString &campo, const QString &valore, fv::Currency importo,
                                     int larghezza)
{
    qsizetype cifre = larghezza + 1;
    try {
        cifre = QString::number(importo.rounded(0).units()).size();
    } catch (...) {
        // Beyond the range of an amount: larger than any element.
    }
    if (cifre > larghezza)
        nonEntra(campo, valore, larghezza);
    decimaliNonAmmessi(campo, valore);
}

// The files are written in Windows-1252: a text it cannot hold would come
// out with '?' in place of its characters, so it is refused, naming the field.
void controllaCaratteri(const QString &campo, const QString &valore)
{
    if (!fv::cp1252::canEncode(valore))
        errore(QStringLiteral("Il campo %1 contiene caratteri che il file telematico non pu\u00f2 contenere: \"%2\"")
                   .arg(campo, valore.trimmed()));
}

// Whole number of at most `cifre` digits with leading zeros.
QString numeroConZeri(qint64 n, int cifre, const QString &campo)
{
    const QString t = QString::number(n);
    if (n < 0 || t.size() > cifre)
        nonEntra(campo, t, cifre);
    return AllineaDestra(t, cifre, zero);
}

// ---------------------------------------------------------------- record B

// The default text of every element, indexed from 1.
QStringList tracciato(const QList<std::pair<int, char>> &elementi)
{
    QStringList t;
    t.reserve(elementi.size() + 1);
    t.append(QString());
    for (const auto &[larghezza, riempimento] : elementi)
        t.append(QString(larghezza, QChar::fromLatin1(riempimento)));
    return t;
}

// Width and filler ('0' zeros, ' ' blanks) of the elements of the annual
// return's record B; element 1 is "B", the last two "A" and CR LF.
QStringList TracciatoRecordB()
{
    static const QList<std::pair<int, char>> elementi = {
        {1, 'B'},   {16, ' '}, {8, '0'},  {3, ' '},  {25, ' '}, {20, ' '}, {16, ' '}, {1, '0'},
        {1, '0'},   {1, '0'},  {1, '0'},  {24, ' '}, {20, ' '}, {60, ' '}, {11, '0'}, {1, '0'},
        {1, '0'},   {100, ' '}, {12, ' '}, {12, ' '}, {40, ' '}, {2, ' '},  {8, '0'},  {1, ' '},
        {2, '0'},   {24, ' '}, {3, '0'},  {24, ' '}, {8, '0'},  {1, '0'},  {1, '0'},  {1, '0'},
        {1, '0'},   {16, ' '}, {1, '0'},  {1, '0'},  {16, ' '}, {1, '0'},  {1, '0'},  {16, ' '},
        {1, '0'},   {1, '0'},  {16, ' '}, {1, '0'},  {1, '0'},  {16, ' '}, {1, '0'},  {1, '0'},
        {525, ' '}, {60, ' '}, {24, ' '}, {20, ' '}, {40, ' '}, {2, '0'},  {4, ' '},  {5, '0'},
        {20, ' '},  {35, ' '}, {10, ' '}, {35, ' '}, {24, ' '}, {3, '0'},  {24, ' '}, {24, ' '},
        {35, ' '},  {16, ' '}, {2, '0'},  {8, '0'},  {11, '0'}, {24, ' '}, {20, ' '}, {1, ' '},
        {8, '0'},   {40, ' '}, {2, ' '},  {3, '0'},  {24, ' '}, {24, ' '}, {35, ' '}, {12, ' '},
        {8, '0'},   {1, '0'},  {8, '0'},  {1, '0'},  {40, ' '}, {1, '0'},  {1, '0'},  {3, ' '},
        {16, ' '},  {5, '0'},  {1, '0'},  {8, '0'},  {1, '0'},  {16, ' '}, {11, '0'}, {16, ' '},
        {1, '0'},   {1, '0'},  {1, '0'},  {43, ' '}, {20, ' '}, {34, ' '}, {1, 'A'},  {2, '\r'},
    };
    QStringList t = tracciato(elementi);
    t[104] = QStringLiteral("\r\n");
    return t;
}

QStringList TracciatoRecordBIVC()
{
    static const QList<std::pair<int, char>> elementi = {
        {1, 'B'},   {16, ' '}, {8, ' '},  {3, ' '},  {25, ' '}, {20, ' '}, {16, ' '}, {1, '0'},
        {60, ' '},  {24, ' '}, {20, ' '}, {4, '0'},  {11, '0'}, {6, ' '},  {1, '0'},  {1, '0'},
        {1, '0'},   {16, ' '}, {2, '0'},  {11, '0'}, {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '},
        {11, ' '},  {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '},
        {11, ' '},  {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '}, {11, ' '}, {1, '0'},  {16, ' '},
        {5, '0'},   {1, '0'},  {1, '0'},  {8, '0'},  {1, '0'},  {1365, ' '}, {20, ' '}, {8, ' '},
        {8, ' '},   {1, ' '},  {17, ' '}, {1, 'A'},  {2, '\r'},
    };
    QStringList t = tracciato(elementi);
    t[53] = QStringLiteral("\r\n");
    return t;
}

// The number written at the start of a text the way the old numeric
// conversion reads it: its leading digits, then an exponent "E" or "D"
// followed by digits. As a text of digits without leading zeros ("" for 0).
QString cifreIniziali(const QString &t)
{
    qsizetype i = 0;
    while (i < t.size() && t[i].isDigit())
        ++i;
    QString mantissa = t.left(i);
    while (mantissa.startsWith(u'0'))
        mantissa.remove(0, 1);
    if (mantissa.isEmpty() || i >= t.size() || (t[i] != u'E' && t[i] != u'D'))
        return mantissa;
    qsizetype j = i + 1;
    while (j < t.size() && t[j].isDigit())
        ++j;
    bool ok = false;
    const int esponente = t.mid(i + 1, j - i - 1).toInt(&ok);
    if (!ok)
        return mantissa;
    // A number of more digits than any element holds: only its length matters.
    return mantissa + QString(std::min(esponente, 64), u'0');
}

// The numeric formatting of record B: digits only, leading zeros to the
// width. A date in an 8-wide element becomes ddmmyyyy. An amount is written
// in whole units; one with a sign or decimals cannot be, and is an error
// rather than a number with its sign dropped or its decimals turned into
// more digits.
QString formattaNumerico(const QString &campo, const QVariant &valore, int larghezza)
{
    const QString testo = TestoDiValore(valore);
    QString cifre;
    bool fatto = false;
    if (larghezza == 8) {
        if (const auto d = fv::italiano::parseDate(testo)) {
            cifre = SoloAlfanumerici(fv::italiano::formatDate(*d), true);
            fatto = true;
        }
    }
    if (!fatto) {
        std::optional<fv::Currency> importo;
        if (valore.metaType() == QMetaType::fromType<fv::Currency>())
            importo = valore.value<fv::Currency>();
        else
            importo = fv::italiano::parseAmount(testo);
        if (importo) {
            if (importo->isNegative())
                segnoNonAmmesso(campo, testo);
            if (importo->fraction() != 0)
                importoConDecimali(campo, testo, *importo, larghezza);
            cifre = QString::number(importo->units());
        } else {
            const QString t = SoloAlfanumerici(testo, true);
            cifre = cifreIniziali(t);
            if (!cifre.isEmpty() && testo.trimmed().startsWith(u'-'))
                segnoNonAmmesso(campo, testo);
        }
    }
    if (cifre.size() > larghezza)
        nonEntra(campo, testo, larghezza);
    return AllineaDestra(cifre, larghezza, zero);
}

QString formattaElemento(const QString &campo, const QVariant &valore, int larghezza, const QString &tipo)
{
    if (tipo == u"AN" || tipo == u"CF" || tipo == u"PR" || tipo == u"CN" || tipo == u"PI") {
        // Never cut: a value longer than its element is not the value
        // stored, and the record would say something else.
        const QString t = TestoDiValore(valore);
        if (t.size() > larghezza)
            nonEntra(campo, t, larghezza);
        return AllineaSinistra(t, larghezza, spazio);
    }
    if (tipo == u"NN") {
        const QString t = TestoDiValore(valore);
        // The amounts of the communication: whole units without a sign.
        if (const auto importo = fv::importoDiValore(valore)) {
            if (importo->isNegative())
                segnoNonAmmesso(campo, t);
            if (importo->fraction() != 0)
                importoConDecimali(campo, t, *importo, larghezza);
        }
        if (t.size() > larghezza)
            nonEntra(campo, t, larghezza);
        return AllineaDestra(t, larghezza, spazio);
    }
    if (tipo == u"NU" || tipo == u"CB" || tipo == u"DT" || tipo == u"DA")
        return formattaNumerico(campo, valore, larghezza);
    // Any other type: the value as it is, which must fill the element exactly
    // or the record would lose its length.
    const QString t = TestoDiValore(valore);
    if (t.size() != larghezza)
        nonEntra(campo, t, larghezza);
    return t;
}

// A filler of record B: blank in every record written.
bool riempitivo(const QString &nome)
{
    return nome.trimmed().startsWith(QLatin1String("Spazio"), Qt::CaseInsensitive);
}

// The entry of an element of record B in the record-type file, worked out
// once for every reading of the file: every return of a supply uses it.
struct VoceElementoB {
    bool presente = false;  // the file has the element
    bool completa = false;  // with name, width and type
    int larghezza = -1;     // -1: not a number
    QString tipo;           // its first two characters, in capitals
    bool riempitivo = false;
};

const std::vector<VoceElementoB> &vociRecordB(const LettoreTracciati &file, bool comunicazione, int numeroElementi)
{
    struct Memoria {
        std::shared_ptr<const void> versione;
        std::vector<VoceElementoB> voci;
    };
    thread_local Memoria memoria[2];
    Memoria &m = memoria[comunicazione ? 1 : 0];
    const std::shared_ptr<const void> versione = file.versione();
    if (m.versione != versione || m.voci.size() != size_t(numeroElementi) + 1) {
        const QString sezione = comunicazione ? QStringLiteral("RecordTipoIVC") : QStringLiteral("RecordTipoB");
        m.voci.assign(size_t(numeroElementi) + 1, {});
        for (int n = 1; n <= numeroElementi; ++n) {
            VoceElementoB &v = m.voci[size_t(n)];
            const std::optional<QString> voce = file.voce(sezione, QString::number(n));
            v.presente = voce.has_value();
            if (!voce)
                continue;
            const QStringList parti = voce->split(u',');
            v.completa = parti.size() >= 3;
            if (!v.completa)
                continue;
            bool ok = false;
            const int larghezza = parti[1].trimmed().toInt(&ok);
            v.larghezza = ok && larghezza >= 0 ? larghezza : -1;
            v.tipo = parti[2].trimmed().left(2).toUpper();
            v.riempitivo = riempitivo(parti[0]);
        }
        m.versione = versione;
    }
    return m.voci;
}

// Element number of a header code: the number from its second character on.
int numeroElemento(const QString &campo)
{
    qsizetype i = 1;
    while (i < campo.size() && campo[i] == u' ')
        ++i;
    qsizetype j = i;
    while (j < campo.size() && campo[j].isDigit() && j - i < 9)
        ++j;
    return campo.mid(i, j - i).toInt();
}

// ---------------------------------------------------------------- record D

// The layout of the values of a type.
TipoValoreD tipoValoreD(const QString &tipo)
{
    if (tipo == u"AN" || tipo == u"PI")
        return {};
    if (tipo == u"CF")
        return {TipoValoreD::ASinistra};
    if (tipo == u"CB" || tipo == u"DA" || tipo == u"NU" || tipo == u"NP")
        return {TipoValoreD::ADestra};
    if (tipo == u"DT")
        return {TipoValoreD::ADestra, TipoValoreD::SoloAlfanumerica};
    if (tipo.startsWith(u'N'))
        return {TipoValoreD::ADestra, TipoValoreD::NumeroDiCifre, tipo.back().digitValue()};
    return {};
}

QString testoDi(const QString &t) { return t; }
QString testoDi(const QByteArray &t) { return QString::fromLatin1(t); }

// A value in the 16 characters of its slot, written into `allineato`:
// left-aligned and cut, or right-aligned (a longer value is refused rather
// than cut), or as it is. For the text of a value and for the bytes of a
// value in plain ASCII.
template <typename Testo>
void allineaValoreD(QAnyStringView campo, const Testo &valore, TipoValoreD::Allineamento allineamento,
                    Testo &allineato)
{
    constexpr typename Testo::value_type bianco{u' '};
    allineato.resize(0);
    switch (allineamento) {
    case TipoValoreD::ASinistra:
        allineato.append(valore.constData(), std::min<qsizetype>(valore.size(), 16));
        allineato.resize(16, bianco);
        return;
    case TipoValoreD::ADestra:
        if (valore.size() > 16)
            nonEntra(campo.toString(), testoDi(valore), 16);
        allineato.resize(16 - valore.size(), bianco);
        break;
    case TipoValoreD::Invariato:
        break;
    }
    allineato.append(valore.constData(), valore.size());
}

// A whole number of at least `cifre` digits with leading zeros and its sign;
// a value that is not a number stays as it is.
QString numeroDiCifre(const QString &campo, const QString &valore, int cifre)
{
    const auto n = fv::italiano::parseAmount(valore);
    if (!n)
        return valore;
    if (n->fraction() != 0)
        decimaliNonAmmessi(campo, valore);
    const qint64 u = n->units();
    QString t = QString::number(u < 0 ? -u : u);
    if (t.size() < cifre)
        t = AllineaDestra(t, cifre, zero);
    if (u < 0)
        t.prepend(u'-');
    return t;
}

QString formattaValoreD(const QString &campo, const QString &valore, const TipoValoreD &tipo)
{
    QString formattato;
    switch (tipo.trasformazione) {
    case TipoValoreD::SoloAlfanumerica:
        allineaValoreD(campo, SoloAlfanumerici(valore, true), tipo.allineamento, formattato);
        break;
    case TipoValoreD::NumeroDiCifre:
        allineaValoreD(campo, numeroDiCifre(campo, valore, tipo.cifre), tipo.allineamento, formattato);
        break;
    case TipoValoreD::Nessuna:
        allineaValoreD(campo, valore, tipo.allineamento, formattato);
    }
    return formattato;
}

// The list of pages with data, and page VX in it.
constexpr char listaPagine[] = "V1000001";
constexpr char paginaVX[] = "VX";
const QString campoListaPagine = QString::fromLatin1(listaPagine);

// The value of a row as its slots take it: the code checked, page VX
// dropped from the list of pages with escludiVX, the value formatted by its
// type and checked against the file's code page.
QString valoreRigaD(const QString &campo, QString valore, bool escludiVX, TipiRecordD &tipi)
{
    if (campo.size() != 8)
        errore(QStringLiteral("Il codice del campo \"%1\" non è di 8 caratteri").arg(campo));
    if (escludiVX && campo == campoListaPagine)
        valore.remove(QLatin1String(paginaVX));
    valore = formattaValoreD(campo, valore, tipi.tipo(campo));
    controllaCaratteri(campo, valore);
    return valore;
}

// Lays the D records of one return out at the end of `uscita`: the text of
// the records, or their bytes in the file's code page. A record per module
// and after 75 slots; a value longer than its slot goes on in the next ones.
template <typename Testo>
class ScrittoreRecordD {
public:
    using Carattere = typename Testo::value_type;
    static constexpr Carattere bianco{u' '};

    // `inizio`: "D" and the fiscal code in 16 characters.
    ScrittoreRecordD(Testo &uscita, Testo inizio) : uscita_(uscita), inizio_(std::move(inizio)) {}

    // Opens a record for a row of `modulo` when the open one cannot take it.
    void perModulo(int modulo)
    {
        if (!aperto_ || modulo != modulo_ || pieno())
            apri(modulo);
    }

    // The first 16 characters of the value beside the code; while more are
    // left, "+" and the next 15 in a further slot.
    void scrivi(const Testo &campo, Testo valore)
    {
        aggiungi(campo, valore);
        while (valore.size() > 16) {
            if (pieno())
                apri(modulo_);
            valore = Testo(1, Carattere(u'+')) + valore.mid(16);
            aggiungi(campo, valore);
        }
    }

    // Closes the last record (a return without rows has one of module 1);
    // answers the number of records.
    int32_t fine()
    {
        if (!aperto_)
            apri(1);
        chiudi();
        return record_;
    }

private:
    void apri(int modulo)
    {
        chiudi();
        const QString numero = numeroConZeri(modulo, 8, QStringLiteral("Modulo"));
        inizioRecord_ = uscita_.size();
        uscita_ += inizio_;
        if constexpr (std::is_same_v<Testo, QString>)
            uscita_ += numero;
        else
            uscita_ += numero.toLatin1();
        uscita_.resize(inizioRecord_ + 89, bianco);
        modulo_ = modulo;
        campi_ = 0;
        aperto_ = true;
    }

    void chiudi()
    {
        if (!aperto_)
            return;
        uscita_.resize(inizioRecord_ + LunghezzaRecord - 3, bianco);
        uscita_ += Carattere(u'A');
        uscita_ += Carattere(u'\r');
        uscita_ += Carattere(u'\n');
        ++record_;
        aperto_ = false;
    }

    void aggiungi(const Testo &campo, const Testo &valore)
    {
        uscita_ += campo;
        const qsizetype inizio = uscita_.size();
        uscita_.append(valore.constData(), std::min<qsizetype>(valore.size(), 16));
        uscita_.resize(inizio + 16, bianco);
        ++campi_;
    }

    bool pieno() const { return campi_ >= CampiPerRecordD; }

    Testo &uscita_;
    const Testo inizio_;
    qsizetype inizioRecord_ = 0;
    int modulo_ = 0;
    int campi_ = 0;
    int32_t record_ = 0;
    bool aperto_ = false;
};

bool soloAscii(QByteArrayView t)
{
    unsigned char o = 0;
    for (const char c : t)
        o |= static_cast<unsigned char>(c);
    return o < 0x80;
}

} // namespace

QString CreaRecordA(const QString &codiceFornitura)
{
    if (codiceFornitura.size() > 5)
        nonEntra(QStringLiteral("Codice fornitura"), codiceFornitura, 5);
    return QStringLiteral("A") + QString(14, u' ') + AllineaSinistra(codiceFornitura, 5, spazio)
        + QString(1877, u' ') + fineRecord;
}

QString CreaRecordZ(int32_t numeroRecordB, int32_t numeroRecordD)
{
    const QString d = numeroRecordD == 0 ? QString(9, u' ')
                                         : numeroConZeri(numeroRecordD, 9, QStringLiteral("Numero record D"));
    return QStringLiteral("Z") + QString(14, u' ') + numeroConZeri(numeroRecordB, 9, QStringLiteral("Numero record B"))
        + d + QString(1864, u' ') + fineRecord;
}

namespace {

// The communication's VAT due and VAT credit always follow from its VAT on
// sales and VAT deducted, whatever was stored for them (an import stores
// neither). When one of the two sources is not an amount the fields are left
// as they are.
CampiIntestazione conSaldoComunicazione(const CampiIntestazione &campi)
{
    const QString esigibile = QStringLiteral("b35"), detratta = QStringLiteral("b36");
    fv::Currency importi[2];
    for (const CampoIntestazione &c : campi) {
        const QString nome = c.nomeCampo.trimmed().toLower();
        if (nome != esigibile && nome != detratta)
            continue;
        if (TestoDiValore(c.valore).trimmed().isEmpty()) {
            importi[nome == detratta] = fv::Currency();
            continue;
        }
        const auto importo = fv::importoDiValore(c.valore);
        if (!importo)
            return campi;
        importi[nome == detratta] = *importo;
    }
    const SaldoComunicazione saldo = CalcolaSaldoComunicazione(importi[0], importi[1]);
    CampiIntestazione risultato;
    risultato.reserve(campi.size() + 2);
    for (const CampoIntestazione &c : campi) {
        const QString nome = c.nomeCampo.trimmed().toLower();
        if (nome != u"b37" && nome != u"b38")
            risultato.append(c);
    }
    if (!saldo.dovuta.isZero())
        risultato.append({QStringLiteral("B37"), QVariant::fromValue(saldo.dovuta)});
    if (!saldo.credito.isZero())
        risultato.append({QStringLiteral("B38"), QVariant::fromValue(saldo.credito)});
    return risultato;
}

} // namespace

std::pair<qsizetype, qsizetype> ColonneElementoRecordB(int n, bool comunicazione)
{
    // The first column of every element (from 0), and the record's end:
    // worked out once from the layout, for every return a supply writes.
    static const auto inizi = [](const QStringList &elementi) {
        std::vector<qsizetype> v{0, 0};
        for (qsizetype i = 1; i < elementi.size(); ++i)
            v.push_back(v.back() + elementi[i].size());
        return v;
    };
    static const std::vector<qsizetype> colonne[2] = {inizi(TracciatoRecordB()), inizi(TracciatoRecordBIVC())};
    const std::vector<qsizetype> &c = colonne[comunicazione ? 1 : 0];
    if (n < 1 || size_t(n) + 1 >= c.size())
        return {0, 0};
    return {c[size_t(n)], c[size_t(n) + 1] - c[size_t(n)]};
}

namespace {

// The kind letter, the control character and the line end: element `n` of a
// record B of `numeroElementi` belongs to the record, whatever a stored
// field says.
bool elementoDelRecord(int n, int numeroElementi)
{
    return n == 1 || n >= numeroElementi - 1;
}

// Record B with the entries of `dato` when given, else of a reading of the
// file made when a value first needs it.
QString creaRecordB(const CampiIntestazione &campiDati, bool comunicazione, const QString &fileTracciati,
                    const LettoreTracciati *dato)
{
    const CampiIntestazione campi = comunicazione ? conSaldoComunicazione(campiDati) : campiDati;
    // The default layout, made once: each record takes a copy.
    static const QStringList tracciati[2] = {TracciatoRecordB(), TracciatoRecordBIVC()};
    QStringList elementi = tracciati[comunicazione ? 1 : 0];
    const int numeroElementi = int(elementi.size()) - 1;

    QHash<QString, QVariant> perNome;
    for (const CampoIntestazione &c : campi)
        perNome.insert(c.nomeCampo.trimmed().toLower(), c.valore);
    const auto testoDi = [&](const QString &nome) { return TestoDiValore(perNome.value(nome.toLower())); };

    std::optional<LettoreTracciati> proprio;
    const LettoreTracciati *file = nullptr;
    for (const CampoIntestazione &c : campi) {
        if (!c.valore.isValid() || c.valore.isNull())
            continue;
        const QString campo = c.nomeCampo.trimmed();
        const int n = numeroElemento(campo);
        if (n < 1 || n > numeroElementi)
            errore(QStringLiteral("Il campo %1 non corrisponde ad alcun elemento del record B").arg(campo));
        if (elementoDelRecord(n, numeroElementi))
            continue;
        if (!file) {
            if (dato) {
                file = dato;
            } else {
                proprio.emplace(fileTracciati);
                file = &*proprio;
            }
            if (!file->esiste())
                fileMancante(fileTracciati);
        }
        const VoceElementoB &voce = vociRecordB(*file, comunicazione, numeroElementi)[size_t(n)];
        if (!voce.presente)
            errore(QStringLiteral("L'elemento %1 del record B non ha un tipo nel file %2").arg(n).arg(fileTracciati));
        if (!voce.completa)
            errore(QStringLiteral("La voce dell'elemento %1 nel file %2 è incompleta").arg(n).arg(fileTracciati));
        const int larghezza = voce.larghezza;
        if (larghezza < 0)
            errore(QStringLiteral("La larghezza dell'elemento %1 nel file %2 non è un numero").arg(n).arg(fileTracciati));
        if (larghezza != elementi[n].size())
            errore(QStringLiteral("La larghezza dell'elemento %1 nel file %2 (%3) non è quella del tracciato (%4)")
                       .arg(n)
                       .arg(fileTracciati)
                       .arg(larghezza)
                       .arg(elementi[n].size()));
        const QString &tipo = voce.tipo;
        // A filler is blank, whatever a header imported from elsewhere holds.
        if (voce.riempitivo)
            continue;

        QVariant valore = c.valore;
        const QChar suffisso = campo.back().toLower();
        // The sex of the annual return from its ticks alone: a letter given
        // whole ("B24" "M") is none of the page's boxes.
        if (!comunicazione && (n == 24 || n == 72) && suffisso.isDigit())
            continue;
        if (suffisso == u'm')
            valore = QStringLiteral("M");
        else if (suffisso == u'f')
            valore = QStringLiteral("F");
        else if (suffisso == u'p' || suffisso == u'n') {
            // Telephone and fax (elements 19 and 20): the prefix followed
            // directly by the number, as the page keeps them (at most 4 and
            // 8 digits: the element's 12). Every road that stores a header
            // splits a whole "B19" into them (pages/RegoleFrontespizio.h);
            // one that is still whole is written as it stands, and must fit.
            const QString base = QStringLiteral("B%1").arg(n);
            valore = testoDi(base + u'p') + testoDi(base + u'n');
        }
        elementi[n] = formattaElemento(campo, valore, larghezza, tipo);
        controllaCaratteri(campo, elementi[n]);
    }

    QString record;
    record.reserve(LunghezzaRecord);
    for (int i = 1; i <= numeroElementi; ++i)
        record += elementi[i];
    if (record.size() != LunghezzaRecord)
        errore(QStringLiteral("Il record B risulta di %1 caratteri invece di %2: controllare il file %3")
                   .arg(record.size())
                   .arg(LunghezzaRecord)
                   .arg(fileTracciati));
    return record;
}

} // namespace

QString CreaRecordB(const CampiIntestazione &campi, bool comunicazione, const QString &fileTracciati)
{
    return creaRecordB(campi, comunicazione, fileTracciati, nullptr);
}

QString CreaRecordB(const CampiIntestazione &campi, bool comunicazione, const LettoreTracciati &file)
{
    return creaRecordB(campi, comunicazione, file.percorso(), &file);
}

void RiempitiviDelRecordB(QString &record, const LettoreTracciati &file)
{
    if (!file.esiste())
        fileMancante(file.percorso());
    static const QStringList elementi = TracciatoRecordB();
    const int numeroElementi = int(elementi.size()) - 1;
    if (record.size() != LunghezzaRecord)
        errore(QStringLiteral("Il record B risulta di %1 caratteri invece di %2").arg(record.size()).arg(LunghezzaRecord));
    const std::vector<VoceElementoB> &voci = vociRecordB(file, false, numeroElementi);
    qsizetype inizio = 0;
    for (int n = 1; n <= numeroElementi; ++n) {
        const QString &predefinito = elementi[n];
        // The kind letter, the control character, the line end and the
        // fillers: what CreaRecordB writes there whatever a field holds.
        if (elementoDelRecord(n, numeroElementi) || (voci[size_t(n)].completa && voci[size_t(n)].riempitivo))
            record.replace(inizio, predefinito.size(), predefinito);
        inizio += predefinito.size();
    }
}

CampiIntestazione LeggiRecordB(const QString &record, bool comunicazione, const QString &fileTracciati)
{
    return LeggiRecordB(record, comunicazione, LettoreTracciati(fileTracciati));
}

CampiIntestazione LeggiRecordB(const QString &record, bool comunicazione, const LettoreTracciati &file)
{
    const QString &fileTracciati = file.percorso();
    if (!file.esiste())
        fileMancante(fileTracciati);
    static const QStringList tracciati[2] = {TracciatoRecordB(), TracciatoRecordBIVC()};
    const QStringList &elementi = tracciati[comunicazione ? 1 : 0];
    const int numeroElementi = int(elementi.size()) - 1;
    const std::vector<VoceElementoB> &voci = vociRecordB(file, comunicazione, numeroElementi);
    CampiIntestazione campi;
    qsizetype inizio = elementi[1].size();
    for (int n = 2; n < numeroElementi - 1; ++n) {
        const qsizetype larghezza = elementi[n].size();
        const QStringView testo = QStringView(record).mid(inizio, larghezza);
        inizio += larghezza;
        const VoceElementoB &voce = voci[size_t(n)];
        if (!voce.completa || voce.riempitivo)
            continue;
        const QString &tipo = voce.tipo;
        QString valore;
        if (tipo == u"AN" || tipo == u"CF" || tipo == u"PR" || tipo == u"CN" || tipo == u"PI") {
            // A text element the layout fills with zeros (a VAT number) is
            // empty when it holds them.
            if (elementi[n].startsWith(u'0') && testo == elementi[n])
                continue;
            qsizetype fine = testo.size();
            while (fine > 0 && testo[fine - 1] == u' ')
                --fine;
            valore = testo.left(fine).toString();
        } else if (tipo == u"NN") {
            valore = testo.trimmed().toString();
        } else if (tipo == u"NU" || tipo == u"CB" || tipo == u"DT" || tipo == u"DA") {
            const bool cifre = !testo.isEmpty()
                && std::all_of(testo.begin(), testo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (!cifre)
                valore = testo.trimmed().toString();
            else if (tipo == u"DT")
                // A date as the pages keep it.
                valore = testo.count(u'0') == testo.size() ? QString()
                    : testo.size() == 8 ? QStringLiteral("%1/%2/%3").arg(testo.mid(0, 2), testo.mid(2, 2), testo.mid(4))
                                        : testo.toString();
            else {
                qsizetype i = 0;
                while (i < testo.size() && testo[i] == u'0')
                    ++i;
                valore = testo.mid(i).toString();
            }
        } else {
            valore = testo.toString();
        }
        // The sex of the annual return as the tick it is written from.
        if (!comunicazione && (n == 24 || n == 72) && (valore == u"M" || valore == u"F")) {
            campi.append({NomeCampoRecordB(n) + (valore == u"M" ? u'm' : u'f'), QStringLiteral("1")});
            continue;
        }
        if (!valore.isEmpty())
            campi.append({NomeCampoRecordB(n), valore});
    }
    return campi;
}

const QString &NomeCampoRecordB(int n)
{
    static const QList<QString> nomi = [] {
        QList<QString> v(128);
        for (int i = 1; i < v.size(); ++i)
            v[i] = QStringLiteral("B%1").arg(i);
        return v;
    }();
    static const QString nessuno;
    return n >= 1 && n < nomi.size() ? nomi[n] : nessuno;
}

TipiRecordD::TipiRecordD(const QString &fileTipi) : file_(fileTipi) {}

TipoValoreD TipiRecordD::tipo(const QString &campo)
{
    auto it = tipi_.constFind(campo);
    if (it != tipi_.constEnd())
        return *it;
    const std::optional<QString> v = file_.voce(QStringLiteral("RecordD"), campo);
    if (!v)
        errore(QStringLiteral("Il campo %1 non ha un tipo nel file %2").arg(campo, percorso()));
    const QStringList voci = v->split(u';');
    if (voci.size() < 2)
        errore(QStringLiteral("La voce del campo %1 nel file %2 è incompleta").arg(campo, percorso()));
    const QString t = voci[1].trimmed().toUpper();
    if (t.startsWith(u'N') && !(t == u"NU" || t == u"NP") && !t.back().isDigit())
        errore(QStringLiteral("Il tipo \"%1\" del campo %2 nel file %3 non è valido").arg(t, campo, percorso()));
    return *tipi_.insert(campo, tipoValoreD(t));
}

TipoValoreD TipiRecordD::tipo(QByteArrayView campo)
{
    if (campo.size() != 8)
        return tipo(QString::fromUtf8(campo));
    return codici_.valore(codici_.chiave(campo.data()), [&] { return tipo(QString::fromUtf8(campo)); });
}

QString CreaRecordD(const FonteRighe &righe, const QString &codiceFiscale, bool escludiVX,
                    const QString &fileTipi, const ProgressoRighe *progresso)
{
    TipiRecordD tipi(fileTipi);
    return CreaRecordD(righe, codiceFiscale, escludiVX, tipi, progresso);
}

QString CreaRecordD(const FonteRighe &righe, const QString &codiceFiscale, bool escludiVX, TipiRecordD &tipi,
                    const ProgressoRighe *progresso)
{
    if (!tipi.esiste())
        fileMancante(tipi.percorso());
    QString record;
    ScrittoreRecordD<QString> scrittore(record, u'D' + AllineaSinistra(codiceFiscale, 16, spazio));
    int contatore = progresso ? progresso->valore() : 0;

    RigaPagina riga;
    while (righe(riga)) {
        scrittore.perModulo(riga.modulo);
        scrittore.scrivi(riga.nomeCampo, valoreRigaD(riga.nomeCampo, riga.valore, escludiVX, tipi));
        ++contatore;
        if (progresso)
            progresso->imposta(contatore);
    }
    scrittore.fine();
    return record;
}

int32_t AccodaRecordD(QByteArray &uscita, std::span<const RigaPaginaUtf8> righe, const QString &codiceFiscale,
                      bool escludiVX, TipiRecordD &tipi)
{
    if (!tipi.esiste())
        fileMancante(tipi.percorso());
    // Codes and the fiscal code are not checked against the code page one
    // by one, as values are: the whole records are, once built.
    const QString inizio = u'D' + AllineaSinistra(codiceFiscale, 16, spazio);
    bool nonAmmessi = !fv::cp1252::canEncode(inizio);
    ScrittoreRecordD<QByteArray> scrittore(uscita, fv::cp1252::encode(inizio));
    QByteArray allineato;
    for (const RigaPaginaUtf8 &r : righe) {
        scrittore.perModulo(r.modulo);
        // A row in plain ASCII whose type only aligns its value: the bytes as
        // they are stored are those of the file.
        if (r.nomeCampo.size() == 8 && soloAscii(r.nomeCampo) && soloAscii(r.valore)) {
            const TipoValoreD tipo = tipi.tipo(r.nomeCampo);
            if (tipo.trasformazione == TipoValoreD::Nessuna) {
                const QByteArray campo = QByteArray::fromRawData(r.nomeCampo.data(), 8);
                QByteArray valore = QByteArray::fromRawData(r.valore.data(), r.valore.size());
                if (escludiVX && QByteArrayView(campo) == QByteArrayView(listaPagine))
                    valore.replace(paginaVX, "");
                allineaValoreD(QLatin1String(campo), valore, tipo.allineamento, allineato);
                scrittore.scrivi(campo, allineato);
                continue;
            }
        }
        const QString campo = QString::fromUtf8(r.nomeCampo);
        const QString valore = valoreRigaD(campo, QString::fromUtf8(r.valore), escludiVX, tipi);
        nonAmmessi = nonAmmessi || !fv::cp1252::canEncode(campo);
        scrittore.scrivi(fv::cp1252::encode(campo), fv::cp1252::encode(valore));
    }
    const int32_t record = scrittore.fine();
    if (nonAmmessi)
        errore(CaratteriNonAmmessiNelFile);
    return record;
}

} // namespace dicor
