// sendrix: checks a telematic supply file before it is sent.
//
//   sendrix FILE            shows the outcome in a window
//   sendrix --batch FILE    writes it on standard output
//   sendrix --version       writes the version
//
// Exit status: 0 the file is sound, 1 the file is refused, 2 the file
// cannot be read or the command line is wrong. With --batch the outcome is
// followed by a line holding CORRETTO, RIFIUTATO or ERRORE.
#include "workflow/sendrix/ControlloFornitura.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

namespace {

constexpr int EsitoCorretto = 0;
constexpr int EsitoRifiutato = 1;
constexpr int EsitoErrore = 2;

const char *const uso = "uso: sendrix [--batch] FILE\n       sendrix --version\n";

void stampa(FILE *canale, const QString &testo)
{
    const QByteArray byte = testo.toLocal8Bit();
    std::fwrite(byte.constData(), 1, size_t(byte.size()), canale);
    std::fputc('\n', canale);
}

} // namespace

int main(int argc, char *argv[])
{
    bool batch = false;
    QString percorso;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--version") {
            std::printf("sendrix %s\n", SENDRIX_VERSIONE);
            return EsitoCorretto;
        }
        if (a == "--batch" && !batch) {
            batch = true;
        } else if (a == "--") {
            if (i + 2 != argc || !percorso.isEmpty()) {
                std::fputs(uso, stderr);
                return EsitoErrore;
            }
            percorso = QFile::decodeName(argv[i + 1]);
            break;
        } else if (a.startsWith('-') || !percorso.isEmpty()) {
            std::fputs(uso, stderr);
            return EsitoErrore;
        } else {
            percorso = QFile::decodeName(a);
        }
    }
    if (percorso.isEmpty()) {
        std::fputs(uso, stderr);
        return EsitoErrore;
    }

    int risultato = EsitoErrore;
    QString testo;
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly)) {
        testo = QStringLiteral("Impossibile leggere il file %1.").arg(percorso);
    } else {
        const sendrix::EsitoControllo esito = sendrix::ControllaFornitura(file);
        if (file.error() != QFileDevice::NoError) {
            testo = QStringLiteral("Errore nella lettura del file %1: %2").arg(percorso, file.errorString());
        } else {
            risultato = esito.valido ? EsitoCorretto : EsitoRifiutato;
            testo = esito.valido ? esito.messaggio
                                 : QStringLiteral("Il file %1 non è una fornitura telematica valida.\n%2")
                                       .arg(percorso, esito.messaggio);
        }
    }

    if (batch) {
        // The outcome, then a last line with one word for scripts.
        stampa(stdout, testo);
        stampa(stdout, risultato == EsitoCorretto    ? QStringLiteral("CORRETTO")
                       : risultato == EsitoRifiutato ? QStringLiteral("RIFIUTATO")
                                                     : QStringLiteral("ERRORE"));
        return risultato;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sendrix"));
    QMessageBox finestra(risultato == EsitoCorretto ? QMessageBox::Information : QMessageBox::Critical,
                         QStringLiteral("Sendrix - controllo fornitura"), testo, QMessageBox::Ok);
    finestra.setInformativeText(QFileInfo(percorso).fileName());
    finestra.exec();
    return risultato;
}
