// A small program for the tests of several installations sharing one data
// folder, started as real processes. It creates new declarations with the
// program's own "new" road, as a user who fills in the Informativa page and
// confirms it:
//   ArchivioHelper <data folder> <report> <code> <count> <name> [<go file>]
// creates <count> declarations with the codes <code>1 ... <code><count> (the
// code alone when the count is 1), the company name "<name> <code>". With a
// go file, the page waits until that file exists before it is confirmed.
// Lines written to the report, one per event:
//   pagina <code>              the page is shown (the code was free)
//   salvata <code>             created and saved
//   aperta <code> <B14>        not saved, still open with what was typed
//   chiusa <code>              not saved and closed (data lost)
//   messaggio <text>           a message box (line breaks as " | ")
//   fine                       the last line
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "platform/Interaction.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

    const QString programma = QCoreApplication::applicationDirPath() + u'/';
    Percorsi(PercorsoProgramma, programma);
    Percorsi(PercorsoModelli, programma);
    Percorsi(PercorsoArchivi, archivi);
    Utente utente;
    fv::setInteraction(&utente);
    if (!ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), ChiaveDbIva, QString(), true))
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

    for (int i = 1; i <= quanti; ++i) {
        utente.codice = quanti == 1 ? codice : codice + QString::number(i);
        if (NuovaDichiarazione(false))
            scrivi(QStringLiteral("salvata ") + utente.codice);
        else if (CodiceDichiarazione() == utente.codice)
            scrivi(QStringLiteral("aperta ") + utente.codice + u' ' + TestoDato(collIVA.Valore(QStringLiteral("B14"))));
        else
            scrivi(QStringLiteral("chiusa ") + utente.codice);
    }
    ChiudiDichiarazione(true);
    ChiudiTutto();
    scrivi(QStringLiteral("fine"));
    fv::setInteraction(nullptr);
    return 0;
}
