// A small program for the tests of several installations sharing one data
// folder, started as real processes. It creates new declarations with the
// program's own "new" road, as a user who fills in the Informativa page and
// confirms it:
//   ArchivioHelper <data folder> <report> <code> <count> <name> [<go file> [<options>]]
// creates <count> declarations with the codes <code>1 ... <code><count> (the
// code alone when the count is 1), the company name "<name> <code>". With a
// go file (may be ""), the page waits until that file exists before it is
// confirmed. Options, separated by commas:
//   unapostazione   the data folder is taken for one on a file system that
//                   keeps its record locks to itself (one installation at a time)
//   riapri          the database is closed and opened again around each
//                   declaration, as by a user who starts the program anew
//   risalva         then every declaration saved is opened, its VE024002 (and so VE025002)
//                   changed to 2500 and saved again
//   ripeti<n>       then the first three declarations saved are opened and saved again <n>
//                   times each, in turn, VE024002 set to 3000 + the round each time
// A question with Riprova and Annulla is answered Riprova: the user waits.
// Lines written to the report, one per event:
//   pagina <code>              the page is shown (the code was free)
//   salvata <code>             created and saved
//   aperta <code> <B14>        not saved, still open with what was typed
//   chiusa <code>              not saved and closed (data lost)
//   risalvata <code>           saved again
//   valore <code> <VE024002>   saved again with that value (ripeti)
//   non risalvata <code>       the second save failed
//   non aperta                 the database could not be opened
//   messaggio <text>           a message box (line breaks as " | ")
//   fine                       the last line
#include "app/BloccoArchivio.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "platform/Interaction.h"
#include "tests/app/MontaggiDiProva.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

using namespace dicor;

namespace {

QString g_rapporto;

void scrivi(const QString &riga)
{
    QFile f(g_rapporto);
    if (f.open(QIODevice::Append)) {
        f.write(riga.toUtf8() + '\n');
        f.flush();
    }
}

// The user: types the code asked for and reports every message.
class Utente : public fv::Interaction {
public:
    QString codice;
    fv::MsgAnswer messageBox(const QString &text, int style, const QString &) override
    {
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        scrivi(QStringLiteral("messaggio ") + t);
        if (fv::msgButtons(style) == fv::vbRetryCancel)
            return fv::vbRetry;
        return fv::defaultAnswer(style);
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return codice; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6)
        return 2;
    const QString archivi = a[1];
    g_rapporto = a[2];
    const QString codice = a[3];
    const int quanti = a[4].toInt();
    const QString nome = a[5];
    const QString via = a.value(6);
    const QStringList opzioni = a.value(7).split(u',', Qt::SkipEmptyParts);
    const bool riapri = opzioni.contains(QStringLiteral("riapri"));

    const QString programma = QCoreApplication::applicationDirPath() + u'/';
    Percorsi(PercorsoProgramma, programma);
    Percorsi(PercorsoModelli, programma);
    Percorsi(PercorsoArchivi, archivi);
    if (opzioni.contains(QStringLiteral("unapostazione"))) {
        if (!fvtest::MontaggiSoloUnaPostazione(g_rapporto + QStringLiteral(".mountinfo")))
            return 2;
    }
    Utente utente;
    fv::setInteraction(&utente);
    const auto apri = [] {
        if (ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), ChiaveDbIva, QString(), true))
            return true;
        scrivi(QStringLiteral("non aperta"));
        return false;
    };
    if (!apri())
        return 1;

    servizi().CreaRecordB = [](bool) { return QString(1900, u' '); };
    servizi().MostraInformativa = [&] {
        scrivi(QStringLiteral("pagina ") + CodiceDichiarazione());
        while (!via.isEmpty() && !QFileInfo::exists(via))
            QThread::msleep(20);
        AggiungiDato(collIVA, QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, QStringLiteral("B14"), nome + u' ' + CodiceDichiarazione());
        AggiungiDato(collVE(1), QStringLiteral("VE024002"), QStringLiteral("1500"));
        SalvaDichiarazione(); // the page's confirmation
    };

    // A new session: the database closed and opened again.
    const auto sessione = [&] {
        if (!riapri)
            return true;
        ChiudiDichiarazione(true);
        ChiudiTutto();
        return apri();
    };
    QStringList salvate;
    for (int i = 1; i <= quanti; ++i) {
        if (i > 1 && !sessione())
            return 1;
        utente.codice = quanti == 1 ? codice : codice + QString::number(i);
        if (NuovaDichiarazione(false)) {
            scrivi(QStringLiteral("salvata ") + utente.codice);
            salvate << utente.codice;
        } else if (CodiceDichiarazione() == utente.codice)
            scrivi(QStringLiteral("aperta ") + utente.codice + u' ' + TestoDato(collIVA.Valore(QStringLiteral("B14"))));
        else
            scrivi(QStringLiteral("chiusa ") + utente.codice);
    }
    if (opzioni.contains(QStringLiteral("risalva"))) {
        for (const QString &c : salvate) {
            if (!sessione())
                return 1;
            bool ok = ApriDichiarazione(c, true);
            if (ok) {
                AggiungiDato(collVE(1), QStringLiteral("VE024002"), QStringLiteral("2500"));
                ok = SalvaDichiarazione();
            }
            scrivi((ok ? QStringLiteral("risalvata ") : QStringLiteral("non risalvata ")) + c);
        }
    }
    const QString ripeti = opzioni.filter(QRegularExpression(QStringLiteral("^ripeti\\d+$"))).value(0);
    for (int giro = 1; giro <= ripeti.mid(6).toInt(); ++giro) {
        for (const QString &c : salvate.mid(0, 3)) {
            if (!sessione())
                return 1;
            const QString valore = QString::number(3000 + giro);
            bool ok = ApriDichiarazione(c, true);
            if (ok) {
                AggiungiDato(collVE(1), QStringLiteral("VE024002"), valore);
                ok = SalvaDichiarazione();
            }
            scrivi(ok ? QStringLiteral("valore %1 %2").arg(c, valore) : QStringLiteral("non risalvata ") + c);
        }
    }
    ChiudiDichiarazione(true);
    ChiudiTutto();
    scrivi(QStringLiteral("fine"));
    fv::setInteraction(nullptr);
    return 0;
}
