#include "app/ui/frmAbout.h"
#include "platform/Twips.h"
#include "app/ui/AdattaEtichetta.h"
#include "app/ui/IconeComandi.h"
#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "pageimages/cDicor2016.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QUrl>
#include <QWindow>

namespace dicor {

namespace {

using fv::px;

QLabel *etichetta(QWidget *padre, int x, int y, int l, int a, Qt::Alignment allinea)
{
    auto *e = new QLabel(padre);
    e->setGeometry(px(x), px(y), px(l), px(a));
    e->setAlignment(allinea | Qt::AlignVCenter);
    e->setAttribute(Qt::WA_TranslucentBackground);
    return e;
}

QFont carattere(const char *famiglia, double punti, bool grassetto, bool corsivo, bool sottolineato)
{
    QFont f(QString::fromLatin1(famiglia));
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    f.setItalic(corsivo);
    f.setUnderline(sottolineato);
    return f;
}

} // namespace

frmAbout::frmAbout(QWidget *proprietario)
    : QDialog(proprietario, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    // It goes when a message comes up: the message is owned by its owner.
    setProperty(fv::FinestraDiPassaggio, true);
    setModal(false);
    setFixedSize(px(7935), px(5310));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // 1. Caption and product name.
    setWindowTitle(QStringLiteral("DICOR 20") + QStringLiteral("16"));
    etcLabel = etichetta(this, 3555, 735, 3960, 2880, Qt::AlignRight);
    etcLabel->setFont(carattere("MS Sans Serif", 24, true, false, false));
    etcLabel->setStyleSheet(QStringLiteral("color: #800000;"));
    etcLabel->setText(QStringLiteral("DICHIARAZIONE\nDICOR 2016\nComunicazione\nannuale\ndati iva"));
    AdattaEtichetta(etcLabel, etcLabel->x());

    // 2. Pictures of the page-image library.
    sfondo_ = ImmagineProgrammaComeImmagine(QStringLiteral("Logo"));
    imgFVLogo = new QLabel(this);
    imgFVLogo->setGeometry(px(6495), px(3555), px(945), px(540));
    imgFVLogo->setScaledContents(true);
    imgFVLogo->setPixmap(ImmagineProgramma(QStringLiteral("FvLogo")));
    imgFVLogo->setCursor(Qt::PointingHandCursor);
    imgFVLogo->setToolTip(QStringLiteral("Clicca qui per accedere al sito DAVORIZARIZ FALVENA"));

    // 3. The notice and the links (these not wider than the title block, off
    // the texts of the background picture).
    etcVelnix[0] = new QLabel(this);
    etcVelnix[0]->setFont(carattere("Times New Roman", 11.25, false, false, false));
    etcVelnix[0]->setText(NotaProprieta());
    etcVelnix[0]->adjustSize();
    etcVelnix[0]->move(px(420), px(4305));
    etcVelnix[2] = etichetta(this, 3885, 4590, 3615, 255, Qt::AlignRight);
    etcVelnix[2]->setFont(carattere("Arial", 9.75, false, false, true));
    etcVelnix[2]->setCursor(Qt::PointingHandCursor);
    etcVelnix[2]->setToolTip(QStringLiteral("Clicca qui per accedere al sito DAVORIZARIZ FALVENA"));
    etcVelnix[2]->setText(QStringLiteral("Home page: ") + IndirizzoSitoWeb());
    AdattaEtichetta(etcVelnix[2], px(3555));
    etcVelnix[3] = etichetta(this, 3885, 4875, 3615, 255, Qt::AlignRight);
    etcVelnix[3]->setFont(carattere("Arial", 9.75, false, false, true));
    etcVelnix[3]->setCursor(Qt::PointingHandCursor);
    etcVelnix[3]->setToolTip(QStringLiteral("Clicca quì per mandare una e-mail a Dezodivavav Falvena"));
    etcVelnix[3]->setText(QStringLiteral("E-mail: ") + IndirizzoPostaAssistenza());
    AdattaEtichetta(etcVelnix[3], px(3555));

    // 4. Version and date of the program.
    etcVersione = etichetta(this, 2865, 120, 4665, 210, Qt::AlignRight);
    etcVersione->setFont(carattere("Arial", 9, true, true, false));
    const QString eseguibile = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                            : fv::places::programDir() + NomeProgramma();
    const QFileInfo info(eseguibile);
    etcVersione->setText(TestoVersione(VersioneInEsecuzione(), info.exists() ? info.lastModified() : QDateTime()));
    AdattaEtichetta(etcVersione, px(420));

    // The clicks on its labels and on its owner, and every window that
    // comes up while it is open.
    qApp->installEventFilter(this);
    // The window that becomes active, whether or not a field of it takes the
    // focus; none when another program's window does.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmAbout::finestraAttivata);

    // Centred on the screen.
    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

frmAbout::~frmAbout() = default;

QString frmAbout::TestoVersione(const InfoVersione &v, const QDateTime &data)
{
    QString testo = QStringLiteral("Versione %1.%2.%3")
                        .arg(v.maggiore)
                        .arg(v.minore)
                        .arg(v.revisione, 4, 10, QLatin1Char('0'));
    if (data.isValid())
        testo += QStringLiteral(" (") + QLocale(QLocale::Italian, QLocale::Italy).toString(data.date(), QStringLiteral("d MMMM yyyy"))
                 + u')';
    return testo;
}

QString frmAbout::NotaProprieta()
{
    return QStringLiteral("Copyright \u00A9 2016 Dezodivavav Falvena - Tutti i diritti riservati");
}

void frmAbout::apri(const QString &indirizzo)
{
    if (serviziComandi().ApriDocumento)
        serviziComandi().ApriDocumento(indirizzo);
    else
        QDesktopServices::openUrl(QUrl(indirizzo));
}

void frmAbout::finestraAttivata(QWindow *attiva)
{
    // Another window of the program after the box itself was active: the box
    // goes. No window of ours (the focus went to another program): it stays.
    // The activation of the main window that the window system may still be
    // delivering when the splash appears does not count.
    if (attiva && attivata_ && attiva != windowHandle())
        close();
}

bool frmAbout::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        attivata_ = true;
    return QDialog::event(e);
}

bool frmAbout::eventFilter(QObject *oggetto, QEvent *evento)
{
    // A message (any modal window) comes up: the box goes for good, whether
    // or not the window system had made it active, so that it never comes
    // back from behind a message once that is answered.
    if (evento->type() == QEvent::Show && oggetto != this && oggetto->isWidgetType()) {
        const auto *finestra = static_cast<QWidget *>(oggetto);
        if (finestra->isWindow() && finestra->isModal())
            close();
        return false;
    }
    if (evento->type() == QEvent::MouseButtonPress) {
        if (oggetto == etcVelnix[2] || oggetto == imgFVLogo) {
            apri(IndirizzoSitoWeb());
            return true;
        }
        if (oggetto == etcVelnix[3]) {
            apri(QStringLiteral("mailto:") + IndirizzoPostaAssistenza());
            return true;
        }
        if (oggetto == etcVelnix[0] || oggetto == etcVersione)
            return true;
        if (oggetto == etcLabel || oggetto == parentWidget()) {
            close();
            return oggetto == etcLabel;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void frmAbout::mousePressEvent(QMouseEvent *)
{
    close();
}

void frmAbout::keyPressEvent(QKeyEvent *)
{
    close();
}

void frmAbout::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    if (sfondo_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(RiquadroSfondo(), sfondo_);
}

QRect frmAbout::RiquadroSfondo() const
{
    if (sfondo_.isNull())
        return {};
    QSize misura = sfondo_.size();
    const int altezzaLibera = etcVelnix[0] ? etcVelnix[0]->y() - 2 : height();
    if (misura.height() > altezzaLibera)
        misura.scale(misura.width(), altezzaLibera, Qt::KeepAspectRatio);
    return QRect(QPoint(0, 0), misura);
}

} // namespace dicor
