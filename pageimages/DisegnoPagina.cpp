#include "pageimages/DisegnoPagina.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace dicor {

namespace {

// The colours of the printed form.
const QColor kCarta(0xFF, 0xFD, 0xF4);
const QColor kInchiostro(0x1F, 0x2D, 0x24);
const QColor kTinta(0x3E, 0x6B, 0x48);       // title band, borders
const QColor kTintaChiara(0xDC, 0xE9, 0xCF); // section bands
const QColor kTintaLieve(0xEE, 0xF4, 0xE7);  // line codes, alternate lines
const QColor kBordo(0x7D, 0x9C, 0x83);
const QColor kCasella(0xFF, 0xFF, 0xFF);

const char *const kFamiglia = "DejaVu Sans";

QFont Carattere(int pixel, bool grassetto = false, bool corsivo = false)
{
    QFont f(QString::fromLatin1(kFamiglia));
    f.setPixelSize(pixel);
    f.setBold(grassetto);
    f.setItalic(corsivo);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// What a text becomes to fit its place: the font's pixel size and, for a
// single line, the text cut with an ellipsis when even the smallest size is
// too wide.
struct Adattamento {
    int pixel = 0;
    QString mostrato;
};

struct ChiaveAdattamento {
    QString testo;
    int larghezza = 0;
    int altezza = 0; // 0 for a single line
    int pixel = 0;
    bool grassetto = false;
    bool corsivo = false;
    int flag = 0;
    bool operator==(const ChiaveAdattamento &) const = default;
};

size_t qHash(const ChiaveAdattamento &k, size_t seed = 0)
{
    return qHashMulti(seed, k.testo, k.larghezza, k.altezza, k.pixel, k.grassetto, k.corsivo, k.flag);
}

// A line of text inside a width: the font made smaller (down to 6 pixels)
// until it fits, then the text cut with an ellipsis.
Adattamento AdattaRiga(const QString &testo, int larghezza, QFont font)
{
    int pixel = font.pixelSize();
    while (pixel > 6 && QFontMetrics(font).horizontalAdvance(testo) > larghezza)
        font.setPixelSize(--pixel);
    return {pixel, QFontMetrics(font).elidedText(testo, Qt::ElideRight, larghezza)};
}

// Text that may wrap inside r: the font made smaller until it fits.
int AdattaACapo(const QString &testo, const QRect &r, int flag, QFont font)
{
    int pixel = font.pixelSize();
    while (pixel > 6 && QFontMetrics(font).boundingRect(r, flag, testo).height() > r.height())
        font.setPixelSize(--pixel);
    return pixel;
}

// The printed texts of the pages are few and the same on every drawing: each
// is fitted once. Values change with every return and are fitted as drawn.
Adattamento AdattaTestoDellaPagina(const QString &testo, const QRect &r, const QFont &font, int flag, bool aCapo)
{
    thread_local QHash<ChiaveAdattamento, Adattamento> fatti;
    ChiaveAdattamento chiave{testo, r.width(), aCapo ? r.height() : 0, font.pixelSize(), font.bold(),
                             font.italic(), flag};
    if (const auto it = fatti.constFind(chiave); it != fatti.cend())
        return *it;
    const Adattamento a = aCapo ? Adattamento{AdattaACapo(testo, r, flag, font), testo}
                                : AdattaRiga(testo, r.width(), font);
    fatti.insert(std::move(chiave), a);
    return a;
}

// Writes a line of text inside r, making the font smaller (down to 6 pixels)
// until it fits, then cutting it with an ellipsis.
void TestoAdattato(QPainter &p, const QRect &r, const QString &testo, QFont font,
                   Qt::Alignment allinea)
{
    if (testo.isEmpty() || r.width() <= 2)
        return;
    const Adattamento a = AdattaTestoDellaPagina(testo, r, font, 0, false);
    font.setPixelSize(a.pixel);
    p.setFont(font);
    p.drawText(r, int(allinea) | Qt::TextSingleLine, a.mostrato);
}

// Writes text that may wrap over several lines inside r, making the font
// smaller until it fits.
void TestoACapo(QPainter &p, const QRect &r, const QString &testo, QFont font,
                Qt::Alignment allinea)
{
    if (testo.isEmpty() || r.width() <= 2)
        return;
    const int flag = int(allinea) | Qt::TextWordWrap;
    font.setPixelSize(AdattaTestoDellaPagina(testo, r, font, flag, true).pixel);
    p.setFont(font);
    p.drawText(r, flag, testo);
}

// A caption's type; `stretto` its narrower cut.
QFont CarattereDidascalia(int pixel, bool stretto)
{
    QFont f = Carattere(pixel);
    if (stretto)
        f.setStretch(QFont::SemiCondensed);
    return f;
}


QFont CaratterePerStile(const QString &stile)
{
    if (stile == QLatin1String("grassetto"))
        return Carattere(10, true);
    if (stile == QLatin1String("piccolo"))
        return Carattere(8);
    if (stile == QLatin1String("titolo"))
        return Carattere(14, true);
    if (stile == QLatin1String("corsivo"))
        return Carattere(8, false, true);
    if (stile == QLatin1String("grande"))
        return Carattere(13);
    return Carattere(10);
}

void DisegnaIntestazione(QPainter &p, const PageLayout &l)
{
    const QRect r = l.intestazione;
    p.fillRect(r, kTinta);
    // The title in a light box at the left, the subtitle beside it, the
    // return's name at the right.
    const QFont fTitolo = Carattere(qMin(16, r.height() - 8), true);
    const int larghezzaTitolo =
        qMin(r.width() / 3, QFontMetrics(fTitolo).horizontalAdvance(l.titolo) + 20);
    const QRect box(r.x() + 4, r.y() + 3, larghezzaTitolo, r.height() - 6);
    p.fillRect(box, kCarta);
    p.setPen(kTinta);
    TestoAdattato(p, box, l.titolo, fTitolo, Qt::AlignCenter);

    const QFont fAnno = Carattere(qMin(13, r.height() - 10), true);
    const QString anno = QStringLiteral("IVA 2016");
    const int larghezzaAnno = QFontMetrics(fAnno).horizontalAdvance(anno) + 16;
    const QRect rAnno(r.right() - larghezzaAnno - 4, r.y() + 3, larghezzaAnno, r.height() - 6);
    p.setPen(QPen(kCarta, 1));
    p.drawRect(rAnno.adjusted(0, 0, -1, -1));
    p.setPen(kCarta);
    TestoAdattato(p, rAnno, anno, fAnno, Qt::AlignCenter);

    const QRect rDescr(box.right() + 12, r.y(), rAnno.left() - box.right() - 24, r.height());
    TestoACapo(p, rDescr, l.descrizione, Carattere(qMin(12, r.height() - 10), true),
               Qt::AlignLeft | Qt::AlignVCenter);
}

void DisegnaElemento(QPainter &p, const ElementoPagina &e)
{
    switch (e.tipo) {
    case ElementoPagina::Tipo::Sezione:
        p.fillRect(e.rect, kTintaChiara);
        p.setPen(kTinta);
        p.drawLine(e.rect.bottomLeft(), e.rect.bottomRight());
        p.setPen(kInchiostro);
        TestoAdattato(p, e.rect.adjusted(6, 0, -6, 0), e.testo,
                      Carattere(qMin(11, e.rect.height() - 2), true), e.allineamento);
        break;
    case ElementoPagina::Tipo::Testo:
        p.setPen(kInchiostro);
        TestoACapo(p, e.rect, e.testo, CaratterePerStile(e.stile), e.allineamento);
        break;
    case ElementoPagina::Tipo::Paragrafo:
        p.setPen(kInchiostro);
        TestoACapo(p, e.rect, e.testo, CaratterePerStile(e.stile),
                   Qt::AlignLeft | Qt::AlignTop);
        break;
    case ElementoPagina::Tipo::Cornice:
        p.setPen(QPen(kTinta, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(e.rect.adjusted(0, 0, -1, -1));
        break;
    case ElementoPagina::Tipo::Segno:
        // The page editor shows its mark here; the printed page has a small
        // empty cell.
        p.setPen(QPen(kBordo, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(e.rect.adjusted(0, 0, -1, -1));
        break;
    }
}

void DisegnaRigo(QPainter &p, const PageLayout &l, const RigoPagina &rigo, bool alterno)
{
    const QRect r = rigo.rect;
    if (alterno)
        p.fillRect(r, kTintaLieve);
    p.setPen(QPen(kTintaChiara, 1));
    p.drawLine(r.bottomLeft(), r.bottomRight());

    int x = r.x() + 2;
    if (!rigo.codice.isEmpty()) {
        const QRect cella(r.x(), r.y(), 34, r.height());
        p.fillRect(cella.adjusted(1, 1, -1, -1), kTintaChiara);
        p.setPen(kTinta);
        TestoAdattato(p, cella, rigo.codice, Carattere(qMin(10, r.height() - 3), true),
                      Qt::AlignCenter);
        x = cella.right() + 5;
    }
    // The label runs up to the first box (or caption) of the line that lies
    // to its right, else to the end of the line.
    int fine = r.right() - 2;
    for (int i : rigo.campi) {
        const CampoPagina &c = l.campi.at(i);
        int sinistra = c.rect.left();
        if (!c.rectDidascalia.isEmpty())
            sinistra = qMin(sinistra, c.rectDidascalia.left());
        if (sinistra > x)
            fine = qMin(fine, sinistra - 6);
    }
    if (!rigo.rectEtichetta.isEmpty()) {
        p.setPen(kInchiostro);
        TestoACapo(p, rigo.rectEtichetta, rigo.etichetta, Carattere(qMin(10, rigo.rectEtichetta.height())),
                   Qt::AlignLeft | Qt::AlignVCenter);
    } else if (!rigo.etichetta.isEmpty() && fine > x) {
        p.setPen(kInchiostro);
        TestoACapo(p, QRect(x, r.y() + 1, fine - x, r.height() - 2), rigo.etichetta,
                   Carattere(qMin(10, r.height() - 4)), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// A caption above its box stands on the box; one beside it is centred on it.
Qt::Alignment AllineamentoDidascalia(const CampoPagina &c)
{
    const bool sopra = c.rectDidascalia.bottom() < c.rect.top();
    return sopra ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignVCenter;
}

void DisegnaCampo(QPainter &p, const CampoPagina &c)
{
    const QRect r = c.rect;
    p.setPen(QPen(kBordo, 1));
    p.setBrush(kCasella);
    switch (c.tipo) {
    case TipoControllo::CheckBox:
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case TipoControllo::OptionButton:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    case TipoControllo::ComboBox: {
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // A small triangle at the right shows that the box offers a list.
        const int lato = qMin(6, r.height() / 2);
        const QPoint centro(r.right() - lato - 1, r.center().y());
        QPolygon freccia;
        freccia << QPoint(centro.x() - lato / 2, centro.y() - lato / 4)
                << QPoint(centro.x() + lato / 2, centro.y() - lato / 4)
                << QPoint(centro.x(), centro.y() + lato / 4);
        p.setBrush(kBordo);
        p.drawPolygon(freccia);
        break;
    }
    case TipoControllo::TextBox:
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (c.formato == FormatoCampo::Data) {
            // Ticks that part day, month and year.
            p.setPen(QPen(kTintaChiara, 1));
            const int passo = r.width() / 4;
            for (int k : {1, 2})
                p.drawLine(r.x() + k * passo, r.bottom() - 3, r.x() + k * passo, r.bottom() - 1);
        }
        break;
    }
    p.setBrush(Qt::NoBrush);
    if (c.formato == FormatoCampo::Importo) {
        p.setPen(kInchiostro);
        TestoAdattato(p, QRect(r.right() + 2, r.y(), 15, r.height()), QStringLiteral(",00"),
                      Carattere(qMin(10, r.height() - 2)), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (!c.rectDidascalia.isEmpty()) {
        p.setPen(kInchiostro);
        const Qt::Alignment allinea = AllineamentoDidascalia(c);
        bool stretto = false;
        if (const int pixel = PixelDidascalia(c.rectDidascalia, c.didascalia, &stretto)) {
            p.setFont(CarattereDidascalia(pixel, stretto));
            p.drawText(c.rectDidascalia, int(allinea) | Qt::TextWordWrap, c.didascalia);
        } else {
            TestoACapo(p, c.rectDidascalia, c.didascalia, Carattere(PixelMinimoEtichetta), allinea);
        }
    }
}

// The part of the page a box draws on: the box, its ",00" and its caption.
QRect EstensioneCampo(const CampoPagina &c)
{
    QRect r = c.rect;
    if (c.formato == FormatoCampo::Importo)
        r.setRight(r.right() + 17);
    return c.rectDidascalia.isEmpty() ? r : r.united(c.rectDidascalia);
}

// The value of a box in the ink of a hand-filled form.
const QColor kValore(0x10, 0x1E, 0x6E);

} // namespace

namespace {

int PixelDidascaliaCalcolato(const QRect &rect, const QString &didascalia, bool *stretto)
{
    // The page's type first, then its narrower cut, as printed forms do.
    for (const bool s : {false, true}) {
        for (int pixel = qMin(9, qMax(rect.height(), PixelMinimoEtichetta)); pixel >= PixelMinimoEtichetta;
             --pixel) {
            const QRect occupato = QFontMetrics(CarattereDidascalia(pixel, s))
                                       .boundingRect(rect, Qt::AlignLeft | Qt::TextWordWrap, didascalia);
            if (occupato.width() <= rect.width() && occupato.height() <= rect.height()) {
                if (stretto)
                    *stretto = s;
                return pixel;
            }
        }
    }
    return 0;
}

} // namespace

int PixelDidascalia(const QRect &rect, const QString &didascalia, bool *stretto)
{
    // Captions are the same on every drawing of a page: each is fitted once.
    thread_local QHash<ChiaveAdattamento, std::pair<int, bool>> fatti;
    const ChiaveAdattamento chiave{didascalia, rect.width(), rect.height(), 0, false, false, 0};
    auto it = fatti.constFind(chiave);
    if (it == fatti.cend()) {
        bool s = false;
        const int pixel = PixelDidascaliaCalcolato(rect, didascalia, &s);
        it = fatti.insert(chiave, {pixel, s});
    }
    if (stretto)
        *stretto = it->second;
    return it->first;
}

int LarghezzaDidascalia(const QString &didascalia)
{
    return QFontMetrics(CarattereDidascalia(PixelMinimoEtichetta, true)).horizontalAdvance(didascalia) + 1;
}

QRect RettangoloDidascalia(const CampoPagina &campo, bool inScala)
{
    if (campo.rectDidascalia.isEmpty() || campo.didascalia.isEmpty())
        return QRect();
    bool stretto = false;
    const int pixel = PixelDidascalia(campo.rectDidascalia, campo.didascalia, &stretto);
    if (pixel == 0)
        return campo.rectDidascalia; // printed smaller, within its place
    QFont f = CarattereDidascalia(pixel, stretto);
    const int flag = int(AllineamentoDidascalia(campo)) | Qt::TextWordWrap;
    if (!inScala)
        return QFontMetrics(f).boundingRect(campo.rectDidascalia, flag, campo.didascalia);
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(f).boundingRect(QRectF(campo.rectDidascalia), flag, campo.didascalia).toAlignedRect();
}

void DisegnaPagina(QPainter &p, const PageLayout &layout, const QRect &area)
{
    const QRect pagina(QPoint(0, 0), layout.dimensione);
    const QRect zona = area.isEmpty() ? pagina : area.intersected(pagina);
    const auto visibile = [&](const QRect &r) { return zona.intersects(r); };

    p.fillRect(zona, kCarta);
    if (visibile(layout.intestazione))
        DisegnaIntestazione(p, layout);
    // Bands and frames first, so that lines and boxes lie over them.
    for (const auto &e : layout.elementi)
        if (e.tipo == ElementoPagina::Tipo::Sezione && visibile(e.rect))
            DisegnaElemento(p, e);
    bool alterno = false;
    for (const auto &rigo : layout.righi) {
        if (visibile(rigo.rect) || (!rigo.rectEtichetta.isEmpty() && visibile(rigo.rectEtichetta)))
            DisegnaRigo(p, layout, rigo, alterno && !rigo.codice.isEmpty());
        if (!rigo.codice.isEmpty())
            alterno = !alterno;
    }
    for (const auto &e : layout.elementi)
        if (e.tipo != ElementoPagina::Tipo::Sezione && visibile(e.rect))
            DisegnaElemento(p, e);
    for (const auto &c : layout.campi)
        if (visibile(EstensioneCampo(c)))
            DisegnaCampo(p, c);
    p.setPen(QPen(kTinta, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pagina.adjusted(0, 0, -1, -1));
}

QImage DisegnaPagina(const PageLayout &layout)
{
    QImage immagine(layout.dimensione, QImage::Format_RGB32);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DisegnaPagina(p, layout);
    return immagine;
}

void DisegnaValore(QPainter &p, const CampoPagina &campo, const QString &testo)
{
    if (testo.isEmpty())
        return;
    const QRect r = campo.rect;
    p.setPen(kValore);
    if (campo.tipo == TipoControllo::CheckBox || campo.tipo == TipoControllo::OptionButton) {
        QFont f = Carattere(qMax(7, qMin(12, r.height() - 2)), true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("X"));
        return;
    }
    // Inside the border, as the input field shows it; a value too long for
    // its box gets a smaller font before it is cut.
    const QRect interno = r.adjusted(3, 0, -3, 0);
    if (interno.width() <= 2)
        return;
    QFont f = Carattere(qMin(11, r.height() - 3));
    const Adattamento a = AdattaRiga(testo, interno.width(), f);
    f.setPixelSize(a.pixel);
    p.setFont(f);
    p.drawText(interno, int(campo.allineamento()) | Qt::TextSingleLine, a.mostrato);
}

void DisegnaSegno(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x7B, 0x34), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath segno;
    segno.moveTo(r.x() + r.width() * 0.28, r.y() + r.height() * 0.52);
    segno.lineTo(r.x() + r.width() * 0.45, r.y() + r.height() * 0.82);
    segno.lineTo(r.x() + r.width() * 0.74, r.y() + r.height() * 0.18);
    p.drawPath(segno);
    p.restore();
}

QImage DisegnaCopertina()
{
    QImage immagine(298, 350, QImage::Format_RGB32);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    QLinearGradient sfondo(0, 0, 0, 350);
    sfondo.setColorAt(0.0, QColor(0xF7, 0xFA, 0xF3));
    sfondo.setColorAt(1.0, kTintaChiara);
    p.fillRect(immagine.rect(), sfondo);

    // Three stacked sheets: a plain sign for a return on paper.
    for (int k = 2; k >= 0; --k) {
        const QRectF foglio(84 + k * 12, 40 + k * 10, 110, 140);
        p.setPen(QPen(kTinta, 2));
        p.setBrush(k == 0 ? QColor(Qt::white) : kTintaLieve);
        p.drawRoundedRect(foglio, 6, 6);
    }
    p.setPen(QPen(kBordo, 3, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 6; ++k)
        p.drawLine(QPointF(100, 70 + k * 17), QPointF(k % 2 ? 150 : 176, 70 + k * 17));

    p.setPen(kTinta);
    QFont grande = Carattere(72, true);
    p.setFont(grande);
    p.drawText(QRect(0, 190, 298, 90), Qt::AlignCenter, QStringLiteral("IVA"));
    p.setFont(Carattere(20, true));
    p.drawText(QRect(0, 272, 298, 28), Qt::AlignCenter, QStringLiteral("2016"));
    p.setPen(kInchiostro);
    p.setFont(Carattere(12));
    p.drawText(QRect(0, 304, 298, 18), Qt::AlignCenter, QStringLiteral("Dichiarazione annuale"));
    p.drawText(QRect(0, 322, 298, 18), Qt::AlignCenter, QStringLiteral("Periodo d'imposta 2015"));
    return immagine;
}

QImage DisegnaLogo()
{
    QImage immagine(127, 72, QImage::Format_RGB32);
    immagine.fill(Qt::white);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // A rounded monogram with the maker's initials and a short word beside it.
    const QRectF quadrato(6, 8, 56, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(kTinta);
    p.drawRoundedRect(quadrato, 12, 12);
    p.setPen(Qt::white);
    p.setFont(Carattere(28, true));
    p.drawText(quadrato, Qt::AlignCenter, QStringLiteral("FV"));

    p.setPen(kTinta);
    p.setFont(Carattere(13, true));
    p.drawText(QRect(66, 14, 60, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dicor"));
    p.setPen(kBordo);
    p.setFont(Carattere(10));
    p.drawText(QRect(66, 36, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("software"));
    p.setPen(QPen(kBordo, 2));
    p.drawLine(QPointF(66, 58), QPointF(120, 58));
    return immagine;
}

} // namespace dicor
