#include "workflow/sendrix/StampaFornitura.h"
#include "pageimages/DisegnoPagina.h"
#include "pageimages/LayoutPagina.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include <QFileInfo>
#include <QFont>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sendrix {

namespace {

using namespace recordD;

// Elements of the communication's record B that name the taxpayer and the
// year: a communication holding nothing else has no page to print.
constexpr int elementiIdentitaComunicazione[] = {2, 9, 10, 11, 12};

// The sheet: A4 upright, margins of 10 mm, the heading over the page. Sizes
// in millimetres.
constexpr double margine = 10;
constexpr double altezzaIntestazione = 12;
constexpr double inizioPagina = 15; // from the top of the printable area
// A page up to this much taller than the room left for it is made smaller
// rather than cut.
constexpr double tolleranzaAltezza = 1.1;

bool elementoTecnico(const QString &nome)
{
    return nome.isEmpty() || nome == u"TipoRecord" || nome == u"CarattereControllo" || nome == u"FineRiga"
        || nome.startsWith(QLatin1String("Spazio"));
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
        return t == u"1" ? t : QString();
    if (tipo == u"NU" || tipo == u"DA" || tipo == u"PI" || tipo == u"DT" || tipo == u"NN") {
        if (soloZeri(t))
            return {};
        if (tipo == u"NU") {
            QString n = t;
            while (n.size() > 1 && n.startsWith(u'0'))
                n.remove(0, 1);
            return n;
        }
    }
    return t;
}

// The number and the letter after it of a frontispiece box ("B24m" is 24 and
// 'm'); 0 for a page's box.
int elementoDelCampo(const QString &codice, QChar &suffisso)
{
    suffisso = QChar();
    if (codice.size() < 2 || codice[0].toUpper() != u'B' || !codice[1].isDigit())
        return 0;
    qsizetype fine = codice.size();
    if (codice.back().isLetter()) {
        suffisso = codice.back().toLower();
        --fine;
    }
    bool ok = false;
    const int n = codice.mid(1, fine - 1).toInt(&ok);
    return ok ? n : 0;
}

// A value in its box, as the page editor's input field shows it.
QString testoNellaCasella(const dicor::CampoPagina &campo, const QString &valore)
{
    using namespace dicor;
    const QString t = valore.trimmed();
    if (t.isEmpty())
        return {};
    if (campo.tipo == TipoControllo::CheckBox || campo.tipo == TipoControllo::OptionButton)
        return t == u"1" || t.compare(u"X", Qt::CaseInsensitive) == 0 ? QStringLiteral("X") : QString();
    if (campo.tipo != TipoControllo::TextBox && campo.tipo != TipoControllo::ComboBox)
        return t;
    if (campo.stile == StileCampo::Valuta || campo.formato == FormatoCampo::Importo) {
        if (const std::optional<fv::Currency> a = fv::italiano::parseAmount(t)) {
            const int decimali = std::clamp(campo.decimali, 0, 4);
            try {
                return fv::italiano::formatAmount(a->rounded(decimali), decimali);
            } catch (const fv::FvError &) {
                return t;
            }
        }
        return t;
    }
    if (campo.stile == StileCampo::Data || campo.formato == FormatoCampo::Data) {
        const std::optional<QDate> d = fv::italiano::parseDate(t);
        return d ? fv::italiano::formatDate(*d) : t;
    }
    if (campo.stile == StileCampo::Numeri && campo.decimali > 0) {
        if (const std::optional<fv::Currency> a = fv::italiano::parseAmount(t)) {
            const int decimali = std::min(campo.decimali, 4);
            try {
                return fv::italiano::formatAmount(a->roundedHalfUp(decimali), decimali, false);
            } catch (const fv::FvError &) {
                return t;
            }
        }
    }
    return t;
}

// The page id of the pages of the return ("QuadroVE" for "VE").
const QString prefissoQuadro = QStringLiteral("Quadro");

bool paginaDeiQuadri(const dicor::PageLayout &l)
{
    return l.nome.startsWith(prefissoQuadro);
}

// The parts of a page that go on sheets of their own, `altezza` pixels of
// the page at most each: cut only where no line, box or band of the page
// lies across. The whole page when it fits, or nearly.
QList<QRect> partiDellaPagina(const dicor::PageLayout &l, int altezza)
{
    const QRect pagina(QPoint(0, 0), l.dimensione);
    if (l.dimensione.height() <= altezza * tolleranzaAltezza)
        return {pagina};
    // Every band [top, bottom) that a cut must not cross.
    QList<std::pair<int, int>> occupate;
    const auto occupa = [&](const QRect &r) {
        if (!r.isEmpty())
            occupate.append({r.top(), r.top() + r.height()});
    };
    occupa(l.intestazione);
    for (const auto &e : l.elementi)
        occupa(e.rect);
    for (const auto &r : l.righi) {
        occupa(r.rect);
        occupa(r.rectEtichetta);
    }
    for (const auto &c : l.campi) {
        occupa(c.rect);
        occupa(c.rectDidascalia);
    }
    const auto libero = [&](int y) {
        return std::none_of(occupate.cbegin(), occupate.cend(),
                            [y](const std::pair<int, int> &b) { return b.first < y && y < b.second; });
    };
    QList<QRect> parti;
    int inizio = 0;
    while (inizio < pagina.height()) {
        int fine = std::min(pagina.height(), inizio + altezza);
        if (fine < pagina.height()) {
            int taglio = fine;
            while (taglio > inizio + altezza / 2 && !libero(taglio))
                --taglio;
            if (taglio > inizio + altezza / 2)
                fine = taglio;
        }
        parti.append(QRect(0, inizio, pagina.width(), fine - inizio));
        inizio = fine;
    }
    return parti;
}

// The size of the printable area of a sheet, in millimetres.
constexpr double larghezzaUtile = 210 - 2 * margine;
constexpr double altezzaUtile = 297 - 2 * margine;

// The parts of a page on the sheets of the print; worked out once a page.
const QList<QRect> &partiSuiFogli(const dicor::PageLayout &l)
{
    thread_local QHash<const dicor::PageLayout *, QList<QRect>> fatte;
    auto it = fatte.find(&l);
    if (it == fatte.end()) {
        const double millimetriPerPixel = larghezzaUtile / l.dimensione.width();
        const int altezza = int((altezzaUtile - inizioPagina) / millimetriPerPixel);
        it = fatte.insert(&l, partiDellaPagina(l, altezza));
    }
    return *it;
}

void aggiungiPagina(QList<FoglioStampa> &fogli, const dicor::PageLayout &l, int modulo)
{
    const QList<QRect> &parti = partiSuiFogli(l);
    for (qsizetype i = 0; i < parti.size(); ++i)
        fogli.append(FoglioStampa{&l, modulo, parti[i], i > 0});
}

bool conValori(const DichiarazioneStampata &d, const dicor::PageLayout &l, int modulo)
{
    return std::any_of(l.campi.cbegin(), l.campi.cend(),
                       [&](const dicor::CampoPagina &c) { return !d.testoCasella(c, modulo).isEmpty(); });
}

// What the heading names: the page and its module.
QString nomeDelFoglio(const FoglioStampa &f)
{
    const QString &id = f.pagina->nome;
    QString nome;
    if (id.startsWith(prefissoQuadro))
        nome = QStringLiteral("Quadro %1 - Modulo %2").arg(id.mid(prefissoQuadro.size())).arg(f.modulo);
    else if (id == u"DatiAnagrafici")
        nome = QStringLiteral("Frontespizio - Dati anagrafici");
    else if (id == u"Attestazioni")
        nome = QStringLiteral("Frontespizio - Attestazioni");
    else
        nome = QStringLiteral("Comunicazione annuale dati IVA");
    return f.segue ? nome + QStringLiteral(" (segue)") : nome;
}

QFont carattere(double pixel, bool grassetto)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(pixel)));
    f.setBold(grassetto);
    return f;
}

void leggiRecordB(DichiarazioneStampata &d, const QString &r, const Tracciati &tracciati)
{
    int numero = 0;
    QString denominazione, cognome, nome;
    for (const Tracciati::Elemento &e : tracciati.elementiB(d.comunicazione)) {
        ++numero;
        const QString campo = r.mid(e.inizio, e.larghezza);
        if (elementoTecnico(e.nome))
            continue;
        const QString valore = valoreElemento(campo, e.tipo);
        if (valore.isEmpty())
            continue;
        d.elementiB.insert(numero, valore);
        if (e.nome == u"Denominazione")
            denominazione = valore;
        else if (e.nome == u"Cognome")
            cognome = valore;
        else if (e.nome == u"Nome")
            nome = valore;
    }
    // The fiscal code stands at columns 2-17 in every layout.
    d.codiceFiscale = r.mid(1, 16).trimmed();
    d.nome = !denominazione.isEmpty() ? denominazione : (cognome + u' ' + nome).trimmed();
}

} // namespace

QString DichiarazioneStampata::testoCasella(const dicor::CampoPagina &campo, int modulo) const
{
    QChar suffisso;
    const int elemento = elementoDelCampo(campo.codice, suffisso);
    if (elemento > 0) {
        const QString valore = elementiB.value(elemento);
        // Sex is one element, "M" or "F", that two boxes show; a telephone
        // number is one element that the page parts into prefix and number:
        // the record no longer tells where, so the number box shows it whole.
        if (suffisso == u'm' || suffisso == u'f')
            return valore.compare(QString(suffisso), Qt::CaseInsensitive) == 0 ? QStringLiteral("X") : QString();
        if (suffisso == u'p')
            return {};
        return testoNellaCasella(campo, valore);
    }
    for (const Modulo &m : moduli)
        if (m.numero == modulo)
            return testoNellaCasella(campo, m.valori.value(campo.codice.toUpper()));
    return {};
}

DisegnoFogli::DisegnoFogli(QPainter &p, const QSize &area, double pixelPerMm)
    : p_(p), area_(area), pixelPerMm_(pixelPerMm), titolo_(carattere(3.2 * pixelPerMm, true)),
      testo_(carattere(3.0 * pixelPerMm, false))
{
}

int DisegnoFogli::mm(double millimetri) const
{
    return int(millimetri * pixelPerMm_);
}

void DisegnoFogli::disegna(const DichiarazioneStampata &d, const FoglioStampa &f, int numero, int totale)
{
    intestazione(d, f, numero, totale);
    pagina(d, f);
}

void DisegnoFogli::intestazione(const DichiarazioneStampata &d, const FoglioStampa &f, int numero, int totale)
{
    const int larghezza = area_.width();
    const int riga = mm(5.5);
    const QRect prima(0, 0, larghezza, riga);
    const QRect seconda(0, riga, larghezza, riga);
    p_.setPen(Qt::black);
    p_.setFont(titolo_);
    p_.drawText(prima, Qt::AlignLeft | Qt::AlignVCenter,
                d.comunicazione ? QStringLiteral("Comunicazione annuale dati IVA 2016 - anno d'imposta 2015")
                                : QStringLiteral("Dichiarazione IVA 2016 - periodo d'imposta 2015"));
    p_.drawText(prima, Qt::AlignRight | Qt::AlignVCenter, nomeDelFoglio(f));
    p_.setFont(testo_);
    p_.drawText(seconda, Qt::AlignLeft | Qt::AlignVCenter,
                d.nome.isEmpty() ? QStringLiteral("Codice fiscale %1").arg(d.codiceFiscale)
                                 : QStringLiteral("Codice fiscale %1 - %2").arg(d.codiceFiscale, d.nome));
    p_.drawText(seconda, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("pagina %1 di %2").arg(numero).arg(totale));
    p_.setPen(QPen(Qt::black, mm(0.2)));
    p_.drawLine(0, mm(altezzaIntestazione), larghezza, mm(altezzaIntestazione));
}

void DisegnoFogli::pagina(const DichiarazioneStampata &d, const FoglioStampa &f)
{
    const dicor::PageLayout &l = *f.pagina;
    const QRect &parte = f.parte;
    const double cima = mm(inizioPagina);
    const double scala =
        std::min(double(area_.width()) / parte.width(), (area_.height() - cima) / double(parte.height()));
    p_.save();
    p_.translate((area_.width() - parte.width() * scala) / 2, cima);
    p_.scale(scala, scala);
    p_.translate(0, -parte.top());
    const bool intera = parte == QRect(QPoint(0, 0), l.dimensione);
    if (!intera)
        p_.setClipRect(parte);
    dicor::DisegnaPagina(p_, l, intera ? QRect() : parte);
    for (const dicor::CampoPagina &c : l.campi)
        if (intera || parte.intersects(c.rect))
            dicor::DisegnaValore(p_, c, d.testoCasella(c, f.modulo));
    // The marks of the pages that hold data, from the module's list.
    const QList<const dicor::ElementoPagina *> segni = l.segni();
    if (!segni.isEmpty()) {
        const auto m = std::find_if(d.moduli.cbegin(), d.moduli.cend(),
                                    [&](const DichiarazioneStampata::Modulo &x) { return x.numero == f.modulo; });
        const QString elenco = m == d.moduli.cend() ? QString() : m->valori.value(QStringLiteral("V1000001"));
        for (const dicor::ElementoPagina *e : segni)
            if (elenco.contains(e->testo, Qt::CaseSensitive))
                dicor::DisegnaSegno(p_, e->rect);
    }
    p_.restore();
}

LettoreStampa::LettoreStampa(QIODevice &file, const Tracciati &tracciati) : file_(file), tracciati_(tracciati) {}

bool LettoreStampa::prossima(DichiarazioneStampata &d)
{
    d = DichiarazioneStampata{};
    while (recordB_.isEmpty()) {
        const QByteArray r = file_.read(LunghezzaRecord);
        if (r.size() < LunghezzaRecord)
            return false;
        if (r[0] == 'A')
            comunicazione_ = r.mid(15, 3) == "IVC";
        else if (r[0] == 'B')
            recordB_ = r;
    }
    d.comunicazione = comunicazione_;
    leggiRecordB(d, fv::cp1252::decode(recordB_), tracciati_);
    recordB_.clear();

    // The D records up to the next return; a long value goes on in the next
    // slots, each beginning with "+", also in the next record.
    DichiarazioneStampata::Modulo *modulo = nullptr;
    QString *ultimo = nullptr;
    QString codiceUltimo;
    for (;;) {
        const QByteArray byte = file_.read(LunghezzaRecord);
        if (byte.size() < LunghezzaRecord || byte[0] == 'Z')
            break;
        if (byte[0] == 'B') {
            recordB_ = byte;
            break;
        }
        if (byte[0] != 'D')
            continue;
        const QString r = fv::cp1252::decode(byte);
        const int numero = r.mid(colonnaModulo, 8).toInt();
        if (!modulo || modulo->numero != numero) {
            auto it = std::find_if(d.moduli.begin(), d.moduli.end(),
                                   [numero](const DichiarazioneStampata::Modulo &m) { return m.numero == numero; });
            if (it == d.moduli.end()) {
                d.moduli.append(DichiarazioneStampata::Modulo{numero, {}});
                it = d.moduli.end() - 1;
            }
            modulo = &*it;
            ultimo = nullptr;
        }
        for (int k = 0; k < caselle; ++k) {
            const qsizetype inizio = primaCasella + k * larghezzaCasella;
            const QString codice = r.mid(inizio, larghezzaCodice).trimmed().toUpper();
            if (codice.isEmpty())
                continue;
            const QString valore = r.mid(inizio + larghezzaCodice, larghezzaCasella - larghezzaCodice);
            if (ultimo && codice == codiceUltimo && valore.startsWith(u'+')) {
                ultimo->append(QStringView(valore).mid(1));
                continue;
            }
            ultimo = &modulo->valori[codice];
            *ultimo = valore;
            codiceUltimo = codice;
        }
    }
    std::sort(d.moduli.begin(), d.moduli.end(),
              [](const DichiarazioneStampata::Modulo &a, const DichiarazioneStampata::Modulo &b) {
                  return a.numero < b.numero;
              });
    return true;
}

QList<FoglioStampa> FogliDichiarazione(const DichiarazioneStampata &d)
{
    QList<FoglioStampa> fogli;
    if (d.comunicazione) {
        const bool conDati = std::any_of(d.elementiB.keyBegin(), d.elementiB.keyEnd(), [](int n) {
            return std::find(std::begin(elementiIdentitaComunicazione), std::end(elementiIdentitaComunicazione), n)
                == std::end(elementiIdentitaComunicazione);
        });
        if (const dicor::PageLayout *l = dicor::LayoutPagina(QStringLiteral("ModelloCAD")); l && conDati)
            aggiungiPagina(fogli, *l, 1);
        return fogli;
    }
    for (const char *id : {"DatiAnagrafici", "Attestazioni"})
        if (const dicor::PageLayout *l = dicor::LayoutPagina(QString::fromLatin1(id)); l && conValori(d, *l, 1))
            aggiungiPagina(fogli, *l, 1);
    for (const DichiarazioneStampata::Modulo &m : d.moduli) {
        // The pages that hold values in this module, by their letters.
        QSet<QStringView> lettere;
        for (auto it = m.valori.keyBegin(); it != m.valori.keyEnd(); ++it)
            lettere.insert(QStringView(*it).left(2));
        for (const dicor::PageLayout *l : dicor::LayoutPagine())
            if (paginaDeiQuadri(*l) && lettere.contains(QStringView(l->nome).mid(prefissoQuadro.size())))
                aggiungiPagina(fogli, *l, m.numero);
    }
    return fogli;
}

RiepilogoStampa ContaStampa(QIODevice &file, const Tracciati &tracciati)
{
    RiepilogoStampa r;
    LettoreStampa lettore(file, tracciati);
    DichiarazioneStampata d;
    while (lettore.prossima(d)) {
        const qsizetype fogli = FogliDichiarazione(d).size();
        if (fogli == 0) {
            ++r.escluse;
            continue;
        }
        ++r.dichiarazioni;
        r.fogli += int(fogli);
    }
    return r;
}

bool DisegnaStampa(QIODevice &file, const Tracciati &tracciati, QPagedPaintDevice &pagine,
                   const RiepilogoStampa &riepilogo, const AvanzamentoStampa &avanzamento)
{
    QPainter p;
    if (!p.begin(&pagine))
        return false;
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int dpi = pagine.logicalDpiX();
    DisegnoFogli foglio(p, pagine.pageLayout().paintRectPixels(dpi).size(), dpi / 25.4);
    LettoreStampa lettore(file, tracciati);
    DichiarazioneStampata d;
    int numero = 0;
    bool riuscita = true;
    while (riuscita && lettore.prossima(d)) {
        for (const FoglioStampa &f : FogliDichiarazione(d)) {
            if (numero > 0 && !pagine.newPage()) {
                riuscita = false;
                break;
            }
            ++numero;
            foglio.disegna(d, f, numero, riepilogo.fogli);
            if (avanzamento)
                avanzamento(numero, riepilogo.fogli);
        }
    }
    return p.end() && riuscita;
}

bool ScriviPdf(QIODevice &file, const Tracciati &tracciati, QIODevice &uscita, const RiepilogoStampa &riepilogo,
               const AvanzamentoStampa &avanzamento)
{
    QPdfWriter pdf(&uscita);
    pdf.setCreator(QStringLiteral("Sendrix"));
    pdf.setTitle(QStringLiteral("Stampa dichiarazioni IVA"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(margine, margine, margine, margine), QPageLayout::Millimeter));
    return DisegnaStampa(file, tracciati, pdf, riepilogo, avanzamento);
}

namespace {

// The names the PDF of a print may take, in the order they are tried.
QStringList nomiPdf(const QString &fileStampa)
{
    const QFileInfo info(fileStampa);
    const QString base = info.absolutePath() + u'/' + info.completeBaseName();
    return {base + QStringLiteral(".pdf"), base + QStringLiteral("_stampa.pdf")};
}

QString motivo(int errore)
{
    return fv::outside::systemReason(errore);
}

QString nessunNomeLibero(const QString &fileStampa)
{
    return QStringLiteral("Impossibile scrivere la stampa: i file %1 sono il file di stampa %2 stesso.")
        .arg(nomiPdf(fileStampa).join(QStringLiteral(" e ")), fileStampa);
}

// The hidden name of the new file beside the PDF, up to its last six
// characters: ".<PDF's name>.".
QByteArray inizioNomeNascosto(const QString &pdf)
{
    const QFileInfo info(pdf);
    return QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + '.';
}

} // namespace

// The new file, written through a buffer of its own straight to its
// descriptor, so that every write the system refuses or takes only in part
// is known with the system's reason (QFile tells a write taken in part as
// bytes written with no error, and QPdfWriter does not look at what a write
// returns). After the first refused write nothing more is written.
class UscitaPdf::FileNuovo : public QIODevice {
public:
    // `giudica` is given the errno of each write-out (0 when it went out
    // whole) and returns the one to keep.
    FileNuovo(int fd, std::function<int(int)> giudica) : fd_(fd), giudica_(std::move(giudica))
    {
        buffer_.reserve(capacita);
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~FileNuovo() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileNuovo(const FileNuovo &) = delete;
    FileNuovo &operator=(const FileNuovo &) = delete;

    int descrittore() const { return fd_; }
    // The errno of the first write the system refused; 0 when none was.
    int errore() const { return errore_; }
    bool isSequential() const override { return true; }

    // Writes out what the buffer holds; false when a write was refused,
    // now or before.
    bool svuota()
    {
        if (errore_ != 0)
            return false;
        if (buffer_.empty())
            return true;
        const bool scritto = scriviTutto(buffer_.data(), qint64(buffer_.size()));
        buffer_.clear();
        return scritto;
    }

    // Closes the descriptor, once, whatever close() reports: 0, or its errno.
    int chiudi()
    {
        QIODevice::close();
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dati, qint64 quanti) override
    {
        if (errore_ != 0)
            return -1;
        if (qint64(buffer_.size()) + quanti > capacita && !svuota())
            return -1;
        if (quanti >= capacita)
            return scriviTutto(dati, quanti) ? quanti : -1;
        buffer_.insert(buffer_.end(), dati, dati + quanti);
        return quanti;
    }

private:
    static constexpr qint64 capacita = 64 * 1024;

    bool scriviTutto(const char *dati, qint64 quanti)
    {
        int errore = 0;
        for (qint64 fatti = 0; fatti < quanti;) {
            const ssize_t n = ::write(fd_, dati + fatti, size_t(quanti - fatti));
            if (n > 0) {
                fatti += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A write that took nothing and gave no reason.
            errore = n < 0 ? errno : EIO;
            break;
        }
        errore = giudica_(errore);
        if (errore == 0)
            return true;
        errore_ = errore;
        setErrorString(motivo(errore));
        return false;
    }

    int fd_;
    std::function<int(int)> giudica_;
    std::vector<char> buffer_;
    int errore_ = 0;
};

UscitaPdf::UscitaPdf(const QString &fileStampa) : stampa_(fileStampa), percorso_(nomiPdf(fileStampa).first()) {}

UscitaPdf::~UscitaPdf()
{
    scarta();
}

bool UscitaPdf::apri()
{
    scarta();
    errore_.clear();
    alSuoPosto_ = false;
    // The name is chosen first, so that every word about the new file names
    // the PDF it is to become.
    const QStringList nomi = nomiPdf(stampa_);
    const auto libero = std::find_if(nomi.cbegin(), nomi.cend(),
                                     [this](const QString &nome) { return !fv::outside::sameFile(nome, stampa_); });
    if (libero == nomi.cend()) {
        errore_ = nessunNomeLibero(stampa_);
        return false;
    }
    percorso_ = *libero;
    // In the PDF's folder, so that the rename stays on one file system.
    const int fd = creaFile(QFileInfo(percorso_).absolutePath());
    if (fd < 0) {
        const int e = errno;
        errore_ = QStringLiteral("Impossibile creare il file %1: %2").arg(percorso_, motivo(e));
        return false;
    }
    nuovo_ = std::make_unique<FileNuovo>(fd, [this](int errore) { return esito(Passo::Scrittura, errore); });
    return true;
}

int UscitaPdf::creaFile(const QString &cartella)
{
    // Without a name, nothing of it outlives a failure or a crash. File
    // systems without such files (sshfs, older network file systems) refuse
    // it: the file is then created under a hidden name, only where no file
    // has that name.
#ifdef O_TMPFILE
    const int senzaNome = ::open(QFile::encodeName(cartella).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (esito(Passo::FileSenzaNome, senzaNome < 0 ? errno : 0) == 0)
        return senzaNome;
    if (senzaNome >= 0)
        ::close(senzaNome);
#else
    Q_UNUSED(cartella);
#endif
    QByteArray modello = inizioNomeNascosto(percorso_) + "XXXXXX";
    const int fd = ::mkostemp(modello.data(), O_CLOEXEC);
    if (fd >= 0)
        nome_ = QFile::decodeName(modello);
    return fd;
}

int UscitaPdf::daiNome(int fd)
{
    static constexpr char lettere[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray inizio = inizioNomeNascosto(percorso_);
    const QByteArray descrittore = "/proc/self/fd/" + QByteArray::number(fd);
    for (int prova = 0; prova < 100; ++prova) {
        QByteArray nome = inizio;
        for (int i = 0; i < 6; ++i)
            nome += lettere[QRandomGenerator::global()->bounded(int(sizeof lettere - 1))];
        int fatto = ::linkat(AT_FDCWD, descrittore.constData(), AT_FDCWD, nome.constData(), AT_SYMLINK_FOLLOW);
        // Without /proc the file is linked by its descriptor, where the
        // system allows it.
        if (fatto != 0 && errno == ENOENT)
            fatto = ::linkat(fd, "", AT_FDCWD, nome.constData(), AT_EMPTY_PATH);
        if (fatto == 0) {
            nome_ = QFile::decodeName(nome);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

QIODevice &UscitaPdf::file() { return *nuovo_; }

QString UscitaPdf::erroreScrittura() const
{
    const int errore = nuovo_ ? nuovo_->errore() : 0;
    return QStringLiteral("Errore nella scrittura del file %1: %2")
        .arg(percorso_, errore != 0 ? motivo(errore) : QStringLiteral("scrittura non riuscita"));
}

int UscitaPdf::esito(Passo passo, int errore) const
{
    if (guasto_)
        if (const int finto = guasto_(passo))
            return finto;
    return errore;
}

void UscitaPdf::scarta()
{
    nuovo_.reset();
    if (!nome_.isEmpty())
        ::unlink(QFile::encodeName(nome_).constData());
    nome_.clear();
}

bool UscitaPdf::fallisce(const QString &errore)
{
    scarta();
    errore_ = errore;
    return false;
}

bool UscitaPdf::metti()
{
    if (!nuovo_)
        return false;
    errore_.clear();

    // Every byte out of the buffer into the file; a write refused while the
    // PDF was drawn is told here, with the system's reason.
    if (!nuovo_->svuota())
        return fallisce(erroreScrittura());
    const int fd = nuovo_->descrittore();
    // Readable as a file the user saves, not only by its owner.
    ::fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (const int e = esito(Passo::Sincronizzazione, ::fsync(fd) == 0 ? 0 : errno))
        return fallisce(QStringLiteral("Errore nel salvataggio su disco del file %1: %2").arg(percorso_, motivo(e)));
    // A file without a name takes its hidden name now, written whole: only
    // a name can be renamed into place.
    if (nome_.isEmpty())
        if (const int e = daiNome(fd))
            return fallisce(QStringLiteral("Impossibile scrivere il file %1: %2").arg(percorso_, motivo(e)));
    // The last close of the file, the one where a network file system
    // reports a write it refused, is judged.
    if (const int e = esito(Passo::Chiusura, nuovo_->chiudi()))
        return fallisce(QStringLiteral("Errore nella chiusura del file %1: %2").arg(percorso_, motivo(e)));
    nuovo_.reset();

    for (const QString &finale : nomiPdf(stampa_)) {
        // The print file or one that reaches it keeps its content: the PDF
        // takes the next name.
        if (fv::outside::sameFile(finale, stampa_))
            continue;
        percorso_ = finale;
        // The rename replaces a name, never the content of the file it
        // named: what a link there pointed at stays as it was.
        if (std::rename(QFile::encodeName(nome_).constData(), QFile::encodeName(finale).constData()) != 0) {
            const int e = errno;
            return fallisce(QStringLiteral("Impossibile scrivere il file %1: %2").arg(finale, motivo(e)));
        }
        nome_.clear();
        alSuoPosto_ = true;
        // The folder synced, so that the new name outlives a crash. A
        // folder that cannot be synced (EINVAL), or that the user may not
        // open to read (EACCES, EPERM: write and enter only), leaves the
        // print as it is: written whole, synced and in place.
        const QByteArray cartella = QFile::encodeName(QFileInfo(finale).absolutePath());
        const int dc = ::open(cartella.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int e = esito(Passo::AperturaCartella, dc < 0 ? errno : 0);
        if (e == 0) {
            e = ::fsync(dc) == 0 ? 0 : errno;
            e = esito(Passo::Cartella, e == EINVAL ? 0 : e);
        } else if (e == EACCES || e == EPERM) {
            e = 0;
        }
        if (dc >= 0)
            ::close(dc);
        if (e != 0) {
            errore_ = QStringLiteral("La stampa è nel file %1, ma la cartella non si è potuta salvare su disco: %2.\n"
                                     "Il file potrebbe andare perso se il sistema si interrompe all'improvviso.")
                          .arg(finale, motivo(e));
            return false;
        }
        return true;
    }
    return fallisce(nessunNomeLibero(stampa_));
}

EsitoConsegna ConsegnaPdf(const QString &pdf, const Consegna &consegna)
{
    QString stampante;
    if (const std::optional<bool> stampata = consegna.stampa ? consegna.stampa(stampante) : std::nullopt) {
        if (*stampata)
            return {};
        return {false, QStringLiteral("Errore nell'invio della stampa alla stampante %1.\nLa stampa è nel file %2.")
                           .arg(stampante, pdf)};
    }
    if (consegna.apri && consegna.apri(pdf))
        return {};
    return {true, QStringLiteral("La stampa è nel file %1.\nNon c'è una stampante predefinita né un programma "
                                 "per aprire i file PDF: aprire il file con un lettore PDF per stamparlo.")
                      .arg(pdf)};
}

} // namespace sendrix
