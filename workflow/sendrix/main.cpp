// sendrix: checks a telematic supply file before it is sent, and prints the
// returns of a print file.
//
//   sendrix FILE                   shows the outcome of the check in a window
//   sendrix --batch FILE           writes it on standard output
//   sendrix /PRINT:FILE            makes the readable print of FILE (a PDF
//                                  beside it), then prints it on the default
//                                  printer when one is configured, else
//                                  opens it with the desktop's viewer
//   sendrix --batch /PRINT:FILE    only writes the PDF beside FILE
//   sendrix --version              writes the version
//
// The check of a supply looks at the records' structure, then at the
// content of every annual return: a computed box that disagrees with its
// sources, or a typed value beyond its bound, refuses the file. The print
// never refuses a file for its content: it prints what it is given.
//
// Exit status: 0 the file is sound (and printed), 1 the file is refused for
// its structure, 2 the file cannot be read or the print written, or the
// command line is wrong, 3 the file is refused for its content. With
// --batch the outcome is followed by a line holding CORRETTO, RIFIUTATO or
// ERRORE.
#include "platform/Places.h"
#include "workflow/sendrix/ControlloContenuto.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include "workflow/sendrix/StampaFornitura.h"
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>
#include <memory>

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
};

// Reads the whole file and checks its records (a print file also with
// both counts 0); false, with the reason, when it cannot be read or is
// refused.
bool leggiEControlla(const QString &percorso, bool perStampa, QByteArray &contenuto, Esito &esito)
{
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly)) {
        esito.testo = QStringLiteral("Impossibile leggere il file %1.").arg(percorso);
        return false;
    }
    contenuto = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        esito.testo = QStringLiteral("Errore nella lettura del file %1: %2").arg(percorso, file.errorString());
        return false;
    }
    QBuffer buffer(&contenuto);
    buffer.open(QIODevice::ReadOnly);
    const sendrix::EsitoControllo controllo = sendrix::ControllaFornitura(buffer, perStampa);
    if (!controllo.valido) {
        esito.codice = EsitoRifiutato;
        esito.testo = (perStampa ? QStringLiteral("Il file %1 non è un file di stampa valido.\n%2")
                                 : QStringLiteral("Il file %1 non è una fornitura telematica valida.\n%2"))
                          .arg(percorso, controllo.messaggio);
        return false;
    }
    esito.testo = controllo.messaggio;
    return true;
}

Esito controlla(const QString &percorso)
{
    Esito esito;
    QByteArray contenuto;
    if (!leggiEControlla(percorso, false, contenuto, esito))
        return esito;
    // The module count of every return, where the layout of record B puts it.
    sendrix::ColonneModuli colonne;
    int colonna = 0;
    const sendrix::Tracciati tracciati(fv::places::programDir());
    for (const sendrix::Tracciati::Elemento &e : tracciati.elementiB(false)) {
        if (e.nome == u"NumeroModuli") {
            colonne = {colonna, e.larghezza};
            break;
        }
        colonna += e.larghezza;
    }
    const sendrix::EsitoContenuto contenutoDichiarazioni = sendrix::ControllaContenuto(contenuto, colonne);
    if (!contenutoDichiarazioni.valido()) {
        esito.codice = EsitoContenutoNonCoerente;
        esito.testo = QStringLiteral("Il file %1 non è una fornitura telematica valida: in %2 dichiarazioni su %3 "
                                     "alcuni valori non concordano con i dati da cui derivano.\n%4")
                          .arg(percorso)
                          .arg(contenutoDichiarazioni.incoerenti)
                          .arg(contenutoDichiarazioni.dichiarazioni)
                          .arg(contenutoDichiarazioni.rilievi.join(u'\n'));
        return esito;
    }
    esito.codice = EsitoCorretto;
    return esito;
}

// The print of the file: the PDF beside it; with `suCarta` it also goes to
// the default printer when one is configured, or opens in the viewer.
Esito stampaFile(const QString &percorso, bool suCarta)
{
    Esito esito;
    QByteArray contenuto;
    if (!leggiEControlla(percorso, true, contenuto, esito))
        return esito;
    const sendrix::Tracciati tracciati(fv::places::programDir());
    const QList<sendrix::DichiarazioneStampata> dichiarazioni = sendrix::LeggiStampa(contenuto, tracciati);
    if (dichiarazioni.isEmpty()) {
        esito.codice = EsitoRifiutato;
        esito.testo = QStringLiteral("Il file %1 non contiene dichiarazioni da stampare.").arg(percorso);
        return esito;
    }

    const QFileInfo info(percorso);
    const QString pdf = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".pdf");
    QSaveFile file(pdf);
    if (!file.open(QIODevice::WriteOnly)) {
        esito.testo = QStringLiteral("Impossibile creare il file %1: %2").arg(pdf, file.errorString());
        return esito;
    }
    sendrix::ScriviPdf(dichiarazioni, file);
    if (!file.commit()) {
        esito.testo = QStringLiteral("Errore nella scrittura del file %1: %2").arg(pdf, file.errorString());
        return esito;
    }
    esito.codice = EsitoCorretto;
    esito.testo = QStringLiteral("Stampa di %1 dichiarazioni nel file %2.").arg(dichiarazioni.size()).arg(pdf);
    if (!suCarta)
        return esito;

    const QPrinterInfo stampante = QPrinterInfo::defaultPrinter();
    if (!stampante.isNull()) {
        QPrinter printer(stampante, QPrinter::HighResolution);
        printer.setDocName(info.fileName());
        sendrix::DisegnaStampa(dichiarazioni, printer);
        if (printer.printerState() == QPrinter::Error) {
            esito.codice = EsitoErrore;
            esito.testo = QStringLiteral("Errore nell'invio della stampa alla stampante %1.\nLa stampa è nel file %2.")
                              .arg(stampante.printerName(), pdf);
        }
        return esito;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(pdf))) {
        esito.codice = EsitoErrore;
        esito.testo = QStringLiteral("Nessun programma per aprire il file %1.").arg(pdf);
    }
    return esito;
}

} // namespace

int main(int argc, char *argv[])
{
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
    if (!batch)
        app = std::make_unique<QApplication>(argc, argv);
    else if (perStampa)
        app = std::make_unique<QGuiApplication>(argc, argv);
    if (app)
        QGuiApplication::setApplicationName(QStringLiteral("Sendrix"));

    const Esito esito = perStampa ? stampaFile(percorso, !batch) : controlla(percorso);

    if (batch) {
        // The outcome, then a last line with one word for scripts.
        stampa(stdout, esito.testo);
        stampa(stdout, esito.codice == EsitoCorretto ? QStringLiteral("CORRETTO")
                       : esito.codice == EsitoRifiutato || esito.codice == EsitoContenutoNonCoerente
                           ? QStringLiteral("RIFIUTATO")
                           : QStringLiteral("ERRORE"));
        return esito.codice;
    }
    if (perStampa && esito.codice == EsitoCorretto)
        return esito.codice;

    QMessageBox finestra(esito.codice == EsitoCorretto ? QMessageBox::Information : QMessageBox::Critical,
                         perStampa ? QStringLiteral("Sendrix - stampa") : QStringLiteral("Sendrix - controllo fornitura"),
                         esito.testo, QMessageBox::Ok);
    finestra.setInformativeText(QFileInfo(percorso).fileName());
    finestra.exec();
    return esito.codice;
}
