#include "app/ui/IconeComandi.h"

#include "pageimages/cDicor2016.h"

#include <QHash>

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
    QIcon icona;
    for (int lato : {16, 24, 32, 48})
        icona.addFile(QStringLiteral(":/dicor2016/icone/%1/%2.png").arg(lato).arg(indice, 2, 10, QChar(u'0')),
                      QSize(lato, lato));
    cache.insert(indice, icona);
    return icona;
}

QPixmap ImmagineProgramma(const QString &nome)
{
    return QPixmap::fromImage(ImmagineDICOR2016(nome, QStringLiteral("DICOR2016")));
}

QIcon IconaProgramma()
{
    registraRisorse();
    QIcon icona;
    for (int lato : {16, 32, 48, 64})
        icona.addFile(QStringLiteral(":/dicor2016/icone/programma-%1.png").arg(lato), QSize(lato, lato));
    return icona;
}

} // namespace dicor
