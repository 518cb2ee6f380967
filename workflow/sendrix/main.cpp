// sendrix: checks a telematic supply file before it is sent, and prints the
// returns of a print file.
//
//   sendrix FILE                   shows the outcome of the check in a window
//   sendrix --batch FILE           writes it on standard output
//   sendrix /PRINT:FILE            prints the returns of FILE as the form (a
//                                  PDF beside it, never over FILE itself),
//                                  then prints it on the default printer
//                                  when one is configured, else opens it
//                                  with the desktop's viewer; with neither,
//                                  it says where the PDF is
//   sendrix --batch /PRINT:FILE    only writes the PDF beside FILE, with the
//                                  progress of a long print on standard error
//   sendrix --version              writes the version
//
// The check of a supply looks at the records' structure, then at the
// content of every annual return and communication: a computed box that
// disagrees with its sources, a typed value beyond its bound, a number too
// large for an amount, or a fiscal code or VAT number that fails its check
// refuses the file; a return that is not, byte for byte, what the program's
// writer writes for the values it holds, or a value its box cannot hold,
// refuses it for its structure (workflow/ControlloRecord.h). The file
// is read once, one return at a time. Without the record layouts beside it,
// or with a code they give no type, nothing is called correct: the file
// cannot be checked. The print never refuses
// a file for its content: it prints what it is given, and never writes into
// a file that exists (its PDF goes in under a new name).
//
// Started by the program, it finds the program's window in WINDOWID and
// keeps its own windows above it.
//
// Exit status: 0 the file is sound (and printed, also when the print stays
// in its PDF), 1 the file is refused for its structure or holds nothing to
// print, 2 the file cannot be read, the print cannot be written or the
// printer refused it, the record layouts needed to check it are missing or
// lack the type of a code it holds, or the command line is wrong, 3 the file is refused
// for its content. Without --batch every outcome but a print that reached
// the printer or the viewer is shown in a window. With --batch the outcome
// is followed by a line holding CORRETTO, RIFIUTATO or ERRORE.
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include "platform/ui/QtInteraction.h"
#include "platform/ui/TraduzioniQt.h"
#include "workflow/sendrix/ControlloContenuto.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include "workflow/sendrix/StampaFornitura.h"
#include "workflow/sendrix/Verdetto.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QUrl>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int EsitoCorretto = 0;
constexpr int EsitoRifiutato = 1;
constexpr int EsitoErrore = 2;
constexpr int EsitoContenutoNonCoerente = 3;

const char *const uso = "uso: sendrix [--batch] FILE\n       sendrix [--batch] /PRINT:FILE\n       sendrix --version\n";
const QLatin1String opzioneStampa("/PRINT:");

void stampa(FILE *canale, const QString &testo)
{
    const QByteArray byte = testo.toLocal8Bit();
    std::fwrite(byte.constData(), 1, size_t(byte.size()), canale);
    std::fputc('\n', canale);
}

struct Esito {
    int codice = EsitoErrore;
    QString testo;
    QStringList rilievi; // listed after the text, one a line
    QString pdf;         // the PDF a print wrote; empty when none stands
};

// The outcome of a file that cannot be opened to be read, with the reason
// as the program words it.
QString illeggibile(const QString &percorso)
{
    const QString motivo = fv::outside::readFailure(percorso, fv::outside::checkReadable(percorso), 0);
    return motivo.isEmpty() ? QStringLiteral("Impossibile leggere il file %1.").arg(percorso)
                            : QStringLiteral("Impossibile leggere il file %1: %2.").arg(percorso, motivo);
}

// Opens the file and checks its records (a print file also with both
// counts 0); false, with the reason, when it cannot be read or is refused.
// The file is left open at its start.
bool apriEControlla(QFile &file, bool perStampa, Esito &esito)
{
    const QString percorso = file.fileName();
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly)) {
        esito.testo = illeggibile(percorso);
        return false;
    }
    const sendrix::EsitoControllo controllo = sendrix::ControllaFornitura(file, perStampa);
    if (file.error() != QFileDevice::NoError) {
        esito.testo = QStringLiteral("Errore nella lettura del file %1: %2").arg(percorso, fv::outside::fileReason(file));
        return false;
    }
    if (!controllo.valido) {
        esito.codice = EsitoRifiutato;
        esito.testo = (perStampa ? QStringLiteral("Il file %1 non è un file di stampa valido.\n%2")
                                 : QStringLiteral("Il file %1 non è una fornitura telematica valida.\n%2"))
                          .arg(percorso, controllo.messaggio);
        return false;
    }
    esito.testo = controllo.messaggio;
    return file.seek(0);
}

Esito controlla(const QString &percorso)
{
    Esito esito;
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly)) {
        esito.testo = illeggibile(percorso);
        return esito;
    }
    // One reading, one return at a time: the sequence of the records and
    // their content, with the record layouts beside the program.
    const sendrix::Tracciati tracciati(fv::places::programDir());
    const sendrix::EsitoContenuto contenutoDichiarazioni = sendrix::ControllaContenuto(file, tracciati);
    if (file.error() != QFileDevice::NoError) {
        esito.testo = QStringLiteral("Errore nella lettura del file %1: %2").arg(percorso, fv::outside::fileReason(file));
        return esito;
    }
    if (!contenutoDichiarazioni.fornitura.valido) {
        esito.codice = EsitoRifiutato;
        esito.testo = QStringLiteral("Il file %1 non è una fornitura telematica valida.\n%2")
                          .arg(percorso, contenutoDichiarazioni.fornitura.messaggio);
        return esito;
    }
    esito.testo = contenutoDichiarazioni.fornitura.messaggio;
    if (!contenutoDichiarazioni.nonControllabile.isEmpty()) {
        esito.codice = EsitoErrore;
        esito.testo = QStringLiteral("Il file %1 non può essere controllato: %2.")
                          .arg(percorso, contenutoDichiarazioni.nonControllabile);
        return esito;
    }
    if (!contenutoDichiarazioni.struttura.isEmpty()) {
        esito.codice = EsitoRifiutato;
        esito.testo = QStringLiteral("Il file %1 non è una fornitura telematica valida.\n%2")
                          .arg(percorso, contenutoDichiarazioni.struttura);
        return esito;
    }
    if (!contenutoDichiarazioni.valido()) {
        esito.codice = EsitoContenutoNonCoerente;
        esito.testo = QStringLiteral("Il file %1 non è una fornitura telematica valida: in %2 su %3 "
                                     "alcuni valori non concordano con i dati da cui derivano o non superano i loro controlli.")
                          .arg(percorso)
                          .arg(sendrix::Dichiarazioni(contenutoDichiarazioni.incoerenti))
                          .arg(contenutoDichiarazioni.dichiarazioni);
        esito.rilievi = contenutoDichiarazioni.rilievi;
        return esito;
    }
    // Nothing is called correct that could not be checked whole.
    if (const QStringList mancanti = tracciati.mancanti(contenutoDichiarazioni.comunicazioni); !mancanti.isEmpty()) {
        esito.codice = EsitoErrore;
        esito.testo = QStringLiteral("Il file %1 non può essere controllato: mancano i tracciati dei record (%2).")
                          .arg(percorso, mancanti.join(QStringLiteral(", ")));
        return esito;
    }
    esito.codice = EsitoCorretto;
    // Where the file lies, so that the user finds it to send it.
    const QFileInfo info(percorso);
    esito.testo += QStringLiteral("\nIl file %1 si trova nella cartella %2.")
                       .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
    return esito;
}

// Shows how far a long print has gone: a progress window, or with --batch a
// line on standard error every few seconds.
class Avanzamento {
public:
    explicit Avanzamento(bool finestra) : finestra_(finestra) { orologio_.start(); }

    void passo(int fatti, int totale, const QString &cosa)
    {
        if (finestra_) {
            if (!dialogo_) {
                dialogo_ = std::make_unique<QProgressDialog>();
                dialogo_->setWindowTitle(QStringLiteral("Sendrix - stampa"));
                dialogo_->setCancelButton(nullptr);
                dialogo_->setMinimumDuration(500);
                dialogo_->setAutoClose(false);
                dialogo_->setAutoReset(false);
            }
            dialogo_->setLabelText(cosa);
            dialogo_->setMaximum(totale);
            dialogo_->setValue(fatti);
            if (orologio_.elapsed() >= ultimo_ + 100) {
                ultimo_ = orologio_.elapsed();
                QCoreApplication::processEvents();
            }
            return;
        }
        if (fatti < totale && orologio_.elapsed() < ultimo_ + 2000)
            return;
        ultimo_ = orologio_.elapsed();
        stampa(stderr, QStringLiteral("%1: pagina %2 di %3").arg(cosa).arg(fatti).arg(totale));
    }

    void fine() { dialogo_.reset(); }

private:
    const bool finestra_;
    QElapsedTimer orologio_;
    qint64 ultimo_ = 0;
    std::unique_ptr<QProgressDialog> dialogo_;
};

// The print of the file: the PDF beside it; with `suCarta` it also goes to
// the default printer when one is configured, or opens in the viewer.
Esito stampaFile(const QString &percorso, bool suCarta)
{
    Esito esito;
    QFile file(percorso);
    if (!apriEControlla(file, true, esito))
        return esito;
    const sendrix::Tracciati tracciati(fv::places::programDir());
    const sendrix::RiepilogoStampa riepilogo = sendrix::ContaStampa(file, tracciati);
    if (riepilogo.fogli == 0) {
        esito.codice = EsitoRifiutato;
        esito.testo = riepilogo.escluse > 0
            ? QStringLiteral("Nessuna delle comunicazioni del file %1 contiene dati da stampare.").arg(percorso)
            : QStringLiteral("Il file %1 non contiene dichiarazioni da stampare.").arg(percorso);
        return esito;
    }

    Avanzamento avanzamento(suCarta);
    sendrix::UscitaPdf uscita(percorso);
    if (!uscita.apri()) {
        esito.testo = uscita.errore();
        return esito;
    }
    const QString preparazione = QStringLiteral("Preparazione della stampa");
    if (!file.seek(0)
        || !sendrix::ScriviPdf(file, tracciati, uscita.file(), riepilogo,
                               [&](int fatti, int totale) { avanzamento.passo(fatti, totale, preparazione); })) {
        esito.testo = uscita.erroreScrittura();
        return esito;
    }
    const bool messo = uscita.metti();
    // The verdict names the PDF its text speaks of, also when the folder
    // alone could not be synced.
    if (uscita.alSuoPosto())
        esito.pdf = QDir::toNativeSeparators(QFileInfo(uscita.percorso()).absoluteFilePath());
    if (!messo) {
        esito.testo = uscita.errore();
        return esito;
    }
    const QString pdf = uscita.percorso();
    esito.codice = EsitoCorretto;
    esito.testo = QStringLiteral("Stampa di %1 (%2) nel file %3.")
                      .arg(sendrix::Dichiarazioni(riepilogo.dichiarazioni))
                      .arg(sendrix::Quante(riepilogo.fogli, "pagina", "pagine"))
                      .arg(pdf);
    if (riepilogo.escluse > 0)
        esito.testo += riepilogo.escluse == 1
            ? QStringLiteral("\n1 comunicazione senza dati non è stata stampata.")
            : QStringLiteral("\n%1 comunicazioni senza dati non sono state stampate.").arg(riepilogo.escluse);
    if (!suCarta)
        return esito;

    sendrix::Consegna consegna;
    consegna.stampa = [&](QString &nome) -> std::optional<bool> {
        const QPrinterInfo stampante = QPrinterInfo::defaultPrinter();
        if (stampante.isNull())
            return std::nullopt;
        nome = stampante.printerName();
        QPrinter printer(stampante, QPrinter::HighResolution);
        printer.setDocName(QFileInfo(percorso).fileName());
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                          QPageLayout::Millimeter));
        const QString invio = QStringLiteral("Invio alla stampante %1").arg(nome);
        const bool disegnata = file.seek(0)
            && sendrix::DisegnaStampa(file, tracciati, printer, riepilogo,
                                      [&](int fatti, int totale) { avanzamento.passo(fatti, totale, invio); });
        return disegnata && printer.printerState() != QPrinter::Error;
    };
    consegna.apri = [](const QString &documento) { return QDesktopServices::openUrl(QUrl::fromLocalFile(documento)); };
    const sendrix::EsitoConsegna consegnata = sendrix::ConsegnaPdf(pdf, consegna);
    avanzamento.fine();
    if (!consegnata.riuscita)
        esito.codice = EsitoErrore;
    esito.testo = consegnata.messaggio;
    return esito;
}

// The windows of the companion started by the program stand above the
// program's window named in WINDOWID (its X id, as terminals give it): the
// window manager keeps a transient window above the one it belongs to and
// gives it the focus when that one has it.
class SopraFinestraChiamante : public QObject {
public:
    explicit SopraFinestraChiamante(QWindow *chiamante) : chiamante_(chiamante) {}

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        // A window's show event comes before the window manager is asked
        // to map it: the hint goes with the map.
        if (evento->type() == QEvent::Show && oggetto->isWidgetType()) {
            auto *w = static_cast<QWidget *>(oggetto);
            if (w->isWindow() && w->windowHandle() && !w->windowHandle()->transientParent())
                w->windowHandle()->setTransientParent(chiamante_);
        }
        return QObject::eventFilter(oggetto, evento);
    }

private:
    QWindow *chiamante_;
};

void SopraChiamante(QApplication &app)
{
    bool numero = false;
    const WId id = qEnvironmentVariable("WINDOWID").toULongLong(&numero);
    if (!numero || id == 0 || QGuiApplication::platformName() != u"xcb")
        return;
    QWindow *chiamante = QWindow::fromWinId(id);
    if (!chiamante)
        return;
    static_cast<QObject *>(chiamante)->setParent(&app);
    app.installEventFilter(new SopraFinestraChiamante(chiamante));
}

} // namespace

int main(int argc, char *argv[])
{
    // A write beyond the size the user may write (a limit on the size of
    // files) is a write error like a full disk, told as such with ERRORE,
    // never the end of the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    bool batch = false;
    bool perStampa = false;
    QString percorso;
    bool argomentoLetto = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--version") {
            std::printf("sendrix %s\n", SENDRIX_VERSIONE);
            return EsitoCorretto;
        }
        if (a == "--batch" && !batch) {
            batch = true;
        } else if (a == "--") {
            if (i + 2 != argc || argomentoLetto) {
                std::fputs(uso, stderr);
                return EsitoErrore;
            }
            percorso = QFile::decodeName(argv[i + 1]);
            argomentoLetto = true;
            break;
        } else if (argomentoLetto || (a.startsWith('-'))) {
            std::fputs(uso, stderr);
            return EsitoErrore;
        } else {
            percorso = QFile::decodeName(a);
            argomentoLetto = true;
            if (percorso.startsWith(opzioneStampa, Qt::CaseInsensitive)) {
                perStampa = true;
                percorso = percorso.mid(opzioneStampa.size());
            }
        }
    }
    if (percorso.isEmpty()) {
        std::fputs(uso, stderr);
        return EsitoErrore;
    }

    // The print lays out its pages with Qt's fonts, which need a GUI
    // application; without a window to show, the off-screen one serves.
    if (batch && perStampa)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QGuiApplication> app;
    if (!batch) {
        auto applicazione = std::make_unique<QApplication>(argc, argv);
        fv::InstallaTraduzioniQt();
        SopraChiamante(*applicazione);
        app = std::move(applicazione);
    } else if (perStampa)
        app = std::make_unique<QGuiApplication>(argc, argv);
    if (app)
        QGuiApplication::setApplicationName(QStringLiteral("Sendrix"));

    const Esito esito = perStampa ? stampaFile(percorso, !batch) : controlla(percorso);

    if (batch) {
        // The outcome, then a last line with one word for scripts.
        stampa(stdout, esito.testo);
        if (!esito.rilievi.isEmpty())
            stampa(stdout, esito.rilievi.join(u'\n'));
        stampa(stdout, esito.codice == EsitoCorretto ? QStringLiteral("CORRETTO")
                       : esito.codice == EsitoRifiutato || esito.codice == EsitoContenutoNonCoerente
                           ? QStringLiteral("RIFIUTATO")
                           : QStringLiteral("ERRORE"));
        return esito.codice;
    }
    // A print that went to the printer or the viewer needs no word; one
    // that stays in its PDF says where it is.
    if (perStampa && esito.codice == EsitoCorretto && esito.testo.isEmpty())
        return esito.codice;

    // However many findings, the window fits the screen with its button.
    fv::QtInteraction finestre;
    fv::setInteraction(&finestre);
    sendrix::MostraVerdetto(perStampa, esito.codice == EsitoCorretto, esito.testo, esito.rilievi,
                            QDir::toNativeSeparators(QFileInfo(percorso).absoluteFilePath()), esito.pdf);
    fv::setInteraction(nullptr);
    return esito.codice;
}
