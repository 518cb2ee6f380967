#include "pageimages/DisegnoPagina.h"

#include <QFont>
#include <QFontMetrics>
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

// Writes a line of text inside r, making the font smaller (down to 6 pixels)
// until it fits, then cutting it with an ellipsis.
void TestoAdattato(QPainter &p, const QRect &r, const QString &testo, QFont font,
                   Qt::Alignment allinea)
{
    if (testo.isEmpty() || r.width() <= 2)
        return;
    int pixel = font.pixelSize();
    while (pixel > 6 && QFontMetrics(font).horizontalAdvance(testo) > r.width()) {
        font.setPixelSize(--pixel);
    }
    p.setFont(font);
    const QString mostrato = QFontMetrics(font).elidedText(testo, Qt::ElideRight, r.width());
    p.drawText(r, int(allinea) | Qt::TextSingleLine, mostrato);
}

// Writes text that may wrap over several lines inside r, making the font
// smaller until it fits.
void TestoACapo(QPainter &p, const QRect &r, const QString &testo, QFont font,
                Qt::Alignment allinea)
{
    if (testo.isEmpty() || r.width() <= 2)
        return;
    const int flag = int(allinea) | Qt::TextWordWrap;
    int pixel = font.pixelSize();
    while (pixel > 6
           && QFontMetrics(font).boundingRect(r, flag, testo).height() > r.height()) {
        font.setPixelSize(--pixel);
    }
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
        const bool sopra = c.rectDidascalia.bottom() < r.top();
        const Qt::Alignment allinea = sopra ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignVCenter;
        bool stretto = false;
        if (const int pixel = PixelDidascalia(c.rectDidascalia, c.didascalia, &stretto)) {
            p.setFont(CarattereDidascalia(pixel, stretto));
            p.drawText(c.rectDidascalia, int(allinea) | Qt::TextWordWrap, c.didascalia);
        } else {
            TestoACapo(p, c.rectDidascalia, c.didascalia, Carattere(PixelMinimoEtichetta), allinea);
        }
    }
}

} // namespace

int PixelDidascalia(const QRect &rect, const QString &didascalia, bool *stretto)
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

int LarghezzaDidascalia(const QString &didascalia)
{
    return QFontMetrics(CarattereDidascalia(PixelMinimoEtichetta, true)).horizontalAdvance(didascalia) + 1;
}

QImage DisegnaPagina(const PageLayout &layout)
{
    QImage immagine(layout.dimensione, QImage::Format_RGB32);
    immagine.fill(kCarta);
    QPainter p(&immagine);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    DisegnaIntestazione(p, layout);
    // Bands and frames first, so that lines and boxes lie over them.
    for (const auto &e : layout.elementi)
        if (e.tipo == ElementoPagina::Tipo::Sezione)
            DisegnaElemento(p, e);
    bool alterno = false;
    for (const auto &rigo : layout.righi) {
        DisegnaRigo(p, layout, rigo, alterno && !rigo.codice.isEmpty());
        if (!rigo.codice.isEmpty())
            alterno = !alterno;
    }
    for (const auto &e : layout.elementi)
        if (e.tipo != ElementoPagina::Tipo::Sezione)
            DisegnaElemento(p, e);
    for (const auto &c : layout.campi)
        DisegnaCampo(p, c);
    p.setPen(QPen(kTinta, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(immagine.rect().adjusted(0, 0, -1, -1));
    return immagine;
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
