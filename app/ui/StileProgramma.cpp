#include "app/ui/StileProgramma.h"
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <functional>

namespace dicor {

namespace {

// An icon that the style builds the first time it is asked for an image, a
// size or drawn; it then answers as that icon does.
class IconaDifferita final : public QIconEngine
{
public:
    explicit IconaDifferita(std::function<QIcon()> crea) : crea_(std::move(crea)) {}

    QPixmap pixmap(const QSize &misura, QIcon::Mode modo, QIcon::State stato) override
    {
        return reale().pixmap(misura, modo, stato);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode modo, QIcon::State stato) override
    {
        reale().paint(painter, rect, Qt::AlignCenter, modo, stato);
    }
    QSize actualSize(const QSize &misura, QIcon::Mode modo, QIcon::State stato) override
    {
        return reale().actualSize(misura, modo, stato);
    }
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State stato) override
    {
        return reale().availableSizes(modo, stato);
    }
    QIconEngine *clone() const override { return new IconaDifferita(*this); }
    QString key() const override { return QStringLiteral("IconaDifferita"); }
    // Known not to be empty: the style's images of the extension buttons.
    bool isNull() override { return false; }
    void virtual_hook(int id, void *dati) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto *arg = static_cast<QIconEngine::ScaledPixmapArgument *>(dati);
            arg->pixmap = reale().pixmap(arg->size / arg->scale, arg->scale, arg->mode, arg->state);
            return;
        }
        QIconEngine::virtual_hook(id, dati);
    }

private:
    const QIcon &reale()
    {
        if (!creata_) {
            icona_ = crea_();
            creata_ = true;
        }
        return icona_;
    }

    std::function<QIcon()> crea_;
    QIcon icona_;
    bool creata_ = false;
};

} // namespace

StileProgramma::StileProgramma(QStyle *base) : QProxyStyle(base) {}

QIcon StileProgramma::standardIcon(StandardPixmap immagine, const QStyleOption *opzione, const QWidget *widget) const
{
    if (immagine != SP_ToolBarHorizontalExtensionButton && immagine != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(immagine, opzione, widget);
    // Only the image and the writing direction matter to the style here: the
    // option and the widget may be gone when the icon is first shown.
    QStyleOption direzione;
    direzione.direction = opzione ? opzione->direction
                                  : (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection());
    const QPointer<QStyle> base(baseStyle());
    return QIcon(new IconaDifferita([base, immagine, direzione] {
        return base ? base->standardIcon(immagine, &direzione, nullptr) : QIcon();
    }));
}

} // namespace dicor
