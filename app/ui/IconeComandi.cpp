#include "app/ui/IconeComandi.h"

#include "pageimages/cDicor2016.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace dicor {

namespace {

// Every image is drawn on a 16 x 16 grid and scaled to the size asked.

void foglio(QPainter &p, const QColor &bordo = QColor(90, 100, 120))
{
    QPolygonF f;
    f << QPointF(3, 1.5) << QPointF(10, 1.5) << QPointF(13, 4.5) << QPointF(13, 14.5) << QPointF(3, 14.5);
    p.setPen(QPen(bordo, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(f);
    p.drawLine(QPointF(10, 1.5), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 4.5), QPointF(13, 4.5));
    p.setPen(QPen(QColor(170, 180, 200), 0.8));
    for (double y = 6.5; y < 13; y += 2)
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void cartella(QPainter &p)
{
    QLinearGradient g(0, 4, 0, 14);
    g.setColorAt(0, QColor(255, 221, 120));
    g.setColorAt(1, QColor(230, 170, 40));
    p.setPen(QPen(QColor(160, 110, 20), 1));
    p.setBrush(g);
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
}

void croce(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void piu(QPainter &p, const QPointF &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(c, 3.6, 3.6);
    p.setPen(QPen(Qt::white, 1.4));
    p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
    p.drawLine(c + QPointF(0, -2), c + QPointF(0, 2));
}

// A rounded tile carrying up to three letters: the pages of the return.
void tessera(QPainter &p, const QString &testo, const QColor &colore)
{
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, colore.lighter(135));
    g.setColorAt(1, colore);
    p.setPen(QPen(colore.darker(140), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(testo.size() > 2 ? 5 : (testo.size() > 1 ? 7 : 10));
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, testo);
}

void cerchio(QPainter &p, const QString &testo, const QColor &colore)
{
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, colore.lighter(150));
    g.setColorAt(1, colore);
    p.setPen(QPen(colore.darker(140), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16.5), Qt::AlignCenter, testo);
}

void disegna(QPainter &p, int indice)
{
    const QColor blu(40, 90, 170), verde(40, 140, 80), viola(120, 70, 160), arancio(210, 110, 30),
        rosso(190, 45, 45), grigio(90, 100, 120);
    switch (indice) {
    case 0: // NUOVO
        foglio(p);
        piu(p, QPointF(11.5, 11.5));
        break;
    case 1: // APRI
        cartella(p);
        p.setPen(QPen(QColor(160, 110, 20), 1));
        p.setBrush(QColor(255, 236, 170));
        p.drawPolygon(QPolygonF() << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5)
                                  << QPointF(1.5, 13.5));
        break;
    case 2: // CHIUDI
        cartella(p);
        croce(p, QRectF(8, 8, 5, 5), rosso);
        break;
    case 3: { // ESCI
        p.setPen(QPen(grigio, 1));
        p.setBrush(QColor(225, 228, 235));
        p.drawRect(QRectF(2.5, 1.5, 7, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(rosso);
        p.drawPolygon(QPolygonF() << QPointF(6, 6.5) << QPointF(11, 6.5) << QPointF(11, 4) << QPointF(15, 8)
                                  << QPointF(11, 12) << QPointF(11, 9.5) << QPointF(6, 9.5));
        break;
    }
    case 4: // SALVA
        p.setPen(QPen(blu.darker(150), 1));
        p.setBrush(blu);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 8, 5));
        p.setBrush(QColor(200, 210, 225));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        break;
    case 5: // STAMPA
        p.setPen(QPen(grigio, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(120, 130, 150));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 220, 90));
        p.drawEllipse(QPointF(12.5, 8.5), 0.9, 0.9);
        break;
    case 6: // ANTEPRIMA
        foglio(p);
        p.setPen(QPen(QColor(60, 60, 60), 1.6));
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QPointF(8, 8), 3.3, 3.3);
        p.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
        break;
    case 7: // Dati anagrafici
        p.setPen(QPen(verde.darker(140), 1));
        p.setBrush(QColor(235, 245, 238));
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(verde);
        p.drawEllipse(QPointF(5, 6.5), 2, 2);
        p.drawChord(QRectF(1.5, 8.5, 7, 7), 0, 180 * 16);
        p.setPen(QPen(verde, 1));
        p.drawLine(QPointF(9.5, 6), QPointF(13.5, 6));
        p.drawLine(QPointF(9.5, 8.5), QPointF(13.5, 8.5));
        p.drawLine(QPointF(9.5, 11), QPointF(12, 11));
        break;
    case 8: { // Attestazioni (firma)
        foglio(p);
        p.setPen(QPen(blu, 1.2));
        QPainterPath firma;
        firma.moveTo(4, 12);
        firma.cubicTo(6, 8, 7, 14, 9, 11);
        firma.cubicTo(10, 9.5, 11, 12, 13, 10.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(firma);
        break;
    }
    case 9: tessera(p, QStringLiteral("VA"), blu); break;
    case 10: tessera(p, QStringLiteral("VB"), blu); break;
    case 11: tessera(p, QStringLiteral("VC"), viola); break;
    case 12: tessera(p, QStringLiteral("VD"), viola); break;
    case 13: tessera(p, QStringLiteral("VE"), verde); break;
    case 14: tessera(p, QStringLiteral("VF"), verde); break;
    case 15: tessera(p, QStringLiteral("VG"), verde); break;
    case 16: tessera(p, QStringLiteral("VH"), arancio); break;
    case 17: tessera(p, QStringLiteral("VK"), viola); break;
    case 18: tessera(p, QStringLiteral("VL"), arancio); break;
    case 19: tessera(p, QStringLiteral("VO"), grigio); break;
    case 23: tessera(p, QStringLiteral("VX"), rosso); break;
    case 26: // ELIMINA
        foglio(p);
        croce(p, QRectF(7.5, 7.5, 6, 6), rosso);
        break;
    case 27: tessera(p, QStringLiteral("i"), QColor(60, 130, 190)); break;
    case 28: tessera(p, QStringLiteral("IVC"), QColor(0, 120, 130)); break;
    case 30: // Configurazione rete
        p.setPen(QPen(grigio, 1));
        p.setBrush(QColor(170, 200, 235));
        p.drawRect(QRectF(0.5, 1.5, 7, 5));
        p.drawRect(QRectF(8.5, 9.5, 7, 5));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(QPointF(4, 7), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(8.5, 12));
        break;
    case 31: cerchio(p, QStringLiteral("?"), blu); break;
    case 32: cerchio(p, QStringLiteral("i"), QColor(60, 130, 190)); break;
    case 33: { // sito web
        QRadialGradient g(QPointF(6, 5), 9);
        g.setColorAt(0, QColor(140, 200, 255));
        g.setColorAt(1, QColor(30, 100, 190));
        p.setPen(QPen(QColor(20, 70, 140), 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 180), 0.8));
        p.drawEllipse(QRectF(5, 1, 6, 14));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        p.drawLine(QPointF(2.5, 4.5), QPointF(13.5, 4.5));
        p.drawLine(QPointF(2.5, 11.5), QPointF(13.5, 11.5));
        break;
    }
    case 34: // storico aggiornamenti
        p.setPen(QPen(grigio, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(blu, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 10));
        break;
    case 35: // e-mail
        p.setPen(QPen(grigio, 1));
        p.setBrush(QColor(250, 245, 225));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF() << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5));
        break;
    case 36: { // istruzioni PDF
        foglio(p, rosso.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(rosso);
        p.drawRect(QRectF(1, 8, 11, 5));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(4);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 8, 11, 5), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case 37: tessera(p, QStringLiteral("VJ"), verde); break;
    case 38: tessera(p, QStringLiteral("VT"), arancio); break;
    case 39: { // teleassistenza
        p.setPen(QPen(QColor(30, 90, 160), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 1.5, 11, 11), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 160));
        p.drawRoundedRect(QRectF(1, 7, 4, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(11, 7, 4, 6), 1.5, 1.5);
        p.setPen(QPen(QColor(30, 90, 160), 1));
        p.drawLine(QPointF(13, 13), QPointF(9, 15));
        break;
    }
    default: // images without a role of their own in this edition
        tessera(p, QString(), QColor(150, 160, 175));
        break;
    }
}

// A transparent picture of w x h drawn by `disegno`, smoothly.
template <typename Disegno>
QPixmap tela(int w, int h, Disegno disegno)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    disegno(p);
    return pm;
}

// An image of the 16 x 16 grid at `lato` pixels.
template <typename Disegno>
QPixmap scalata(int lato, Disegno disegno)
{
    return tela(lato, lato, [&](QPainter &p) {
        p.scale(lato / 16.0, lato / 16.0);
        disegno(p);
    });
}

QPixmap disegnata(int indice, int lato)
{
    return scalata(lato, [&](QPainter &p) { disegna(p, indice); });
}

} // namespace

QIcon IconaComando(int indice)
{
    if (indice < 0 || indice >= kNumeroIcone)
        return QIcon();
    static QHash<int, QIcon> cache;
    auto it = cache.find(indice);
    if (it != cache.end())
        return *it;
    QIcon icona;
    for (int lato : {16, 24, 32, 48})
        icona.addPixmap(disegnata(indice, lato));
    cache.insert(indice, icona);
    return icona;
}

QPixmap ImmagineProgramma(const QString &nome)
{
    return QPixmap::fromImage(ImmagineDICOR2016(nome, QStringLiteral("DICOR2016")));
}

QIcon IconaProgramma()
{
    QIcon icona;
    for (int lato : {16, 32, 48, 64})
        icona.addPixmap(scalata(lato, [](QPainter &p) { tessera(p, QStringLiteral("D16"), QColor(150, 20, 20)); }));
    return icona;
}

} // namespace dicor
