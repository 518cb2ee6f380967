#include "app/ui/IconeComandi.h"

#include "app/ui/ImmaginiPronte.h"
#include "pageimages/cDicor2016.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

// The images are resources of the program, one picture per size: nothing is
// drawn at start-up, and a picture is read only when it is first shown.
static void caricaRisorseIcone()
{
    Q_INIT_RESOURCE(icone);
}

namespace dicor {

namespace {

void registraRisorse()
{
    static const bool fatto = (caricaRisorseIcone(), true);
    Q_UNUSED(fatto);
}

// A PNG picture of the resources, read by Qt's own PNG reader: told the
// format and not to detect one, the reader does not load and ask every image
// format plugin of the system first.
QImage leggiPng(const QString &file)
{
    QImageReader lettore(file, "png");
    lettore.setAutoDetectImageFormat(false);
    return lettore.read();
}

// An icon held as its PNG resources, one per size, each read only when a
// pixmap of about its size is first asked for (a menu or a toolbar being
// painted), in the one format it has: building the icons of the menus and
// toolbars reads no picture and probes no image format.
class IconaRisorse final : public QIconEngine
{
public:
    // `file`: (side in pixels, resource path), by growing side.
    explicit IconaRisorse(QList<std::pair<int, QString>> file) : file_(std::move(file)) {}

    QPixmap pixmap(const QSize &misura, QIcon::Mode modo, QIcon::State stato) override
    {
        const int i = scelta(misura);
        if (i < 0)
            return QPixmap();
        if (lette_.size() <= i)
            lette_.resize(file_.size());
        QPixmap &letta = lette_[i];
        if (letta.isNull())
            letta = QPixmap::fromImage(leggiPng(file_[i].second));
        if (letta.isNull())
            return QPixmap();
        QPixmap pm = letta;
        const QSize reale = actualSize(misura, modo, stato);
        if (pm.size() != reale)
            pm = pm.scaled(reale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (modo != QIcon::Normal && modo != QIcon::Active) {
            const QString chiave = QStringLiteral("dicor-icona:%1:%2x%3:%4")
                                       .arg(file_[i].second)
                                       .arg(reale.width())
                                       .arg(reale.height())
                                       .arg(int(modo));
            QPixmap generata;
            if (!QPixmapCache::find(chiave, &generata)) {
                QStyleOption opzione;
                opzione.palette = QGuiApplication::palette();
                generata = QApplication::style() ? QApplication::style()->generatedIconPixmap(modo, pm, &opzione) : pm;
                QPixmapCache::insert(chiave, generata);
            }
            pm = generata;
        }
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode modo, QIcon::State stato) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, modo, stato);
        pm.setDevicePixelRatio(dpr);
        const QSize logica = pm.deviceIndependentSize().toSize();
        QRect dove(QPoint(), logica);
        dove.moveCenter(rect.center());
        painter->drawPixmap(dove, pm);
    }

    QSize actualSize(const QSize &misura, QIcon::Mode, QIcon::State) override
    {
        const int i = scelta(misura);
        if (i < 0)
            return QSize();
        const int lato = file_[i].first;
        return QSize(lato, lato).scaled(misura.boundedTo(QSize(lato, lato)), Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State stato) override
    {
        QList<QSize> misure;
        if (modo == QIcon::Normal && stato == QIcon::Off)
            for (const auto &f : file_)
                misure.append(QSize(f.first, f.first));
        return misure;
    }

    QIconEngine *clone() const override { return new IconaRisorse(*this); }
    QString key() const override { return QStringLiteral("IconaRisorse"); }
    bool isNull() override { return file_.isEmpty(); }

private:
    // The smallest picture at least as large as asked, else the largest.
    int scelta(const QSize &misura) const
    {
        if (file_.isEmpty() || misura.isEmpty())
            return file_.isEmpty() ? -1 : int(file_.size()) - 1;
        const int lato = std::max(misura.width(), misura.height());
        for (int i = 0; i < file_.size(); ++i)
            if (file_[i].first >= lato)
                return i;
        return int(file_.size()) - 1;
    }

    QList<std::pair<int, QString>> file_;
    QList<QPixmap> lette_;
};

} // namespace

QIcon IconaComando(int indice)
{
    if (indice < 0 || indice >= kNumeroIcone)
        return QIcon();
    registraRisorse();
    static QHash<int, QIcon> cache;
    auto it = cache.find(indice);
    if (it != cache.end())
        return *it;
    QList<std::pair<int, QString>> file;
    for (int lato : {16, 24, 32, 48})
        file.append({lato, QStringLiteral(":/dicor2016/icone/%1/%2.png").arg(lato).arg(indice, 2, 10, QChar(u'0'))});
    const QIcon icona(new IconaRisorse(std::move(file)));
    cache.insert(indice, icona);
    return icona;
}

QImage ImmagineProgrammaComeImmagine(const QString &nome)
{
    // The pictures of every start were drawn when the program was built: an
    // image over their pixels, where the program's file holds them.
    for (int i = 0; i < kNumeroImmaginiPronte; ++i) {
        const ImmaginePronta &p = kImmaginiPronte[i];
        if (nome.compare(QLatin1String(p.nome), Qt::CaseInsensitive) == 0)
            return QImage(reinterpret_cast<const uchar *>(p.pixel), p.larghezza, p.altezza,
                          qsizetype(p.larghezza) * 4, QImage::Format_RGB32);
    }
    return ImmagineDICOR2016(nome, QStringLiteral("DICOR2016"));
}

QPixmap ImmagineProgramma(const QString &nome)
{
    return QPixmap::fromImage(ImmagineProgrammaComeImmagine(nome));
}

QIcon IconaProgramma()
{
    registraRisorse();
    QList<std::pair<int, QString>> file;
    for (int lato : {16, 32, 48, 64})
        file.append({lato, QStringLiteral(":/dicor2016/icone/programma-%1.png").arg(lato)});
    return QIcon(new IconaRisorse(std::move(file)));
}

} // namespace dicor
