// The companion's verdict on a supply as a user meets it on a real desktop
// (Xvfb and openbox): Telematico > Dichiarazione annuale > Presentazione in
// via autonoma, OK clicked with the mouse (a click the X server delivers),
// and the verdict of the real companion comes up above the main window and
// active, while the main window takes no command. Pictures of the screen go
// to the artefacts folder (desktop_verdetto_*.png).
#include "ArchivioForniture.h"
#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "app/ui/AvvioAnnunciato.h"
#include "app/ui/frmMain.h"
#include "classlib/ui/FVButton.h"
#include "common/DesktopReale.h"
#include "common/DesktopX.h"
#include "platform/ui/QtInteraction.h"
#include "workflow/ProgrammaTelematico.h"
#include "workflow/ui/frmSeleziona.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace dicor;

namespace {

const QString TitoloVerdettoFornitura = QStringLiteral("Sendrix - controllo fornitura");

class VerdettoDesktop : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        dichiarazioniAttese();
        fvsettings::writeString(QString::fromLatin1(ImpostazioneProgrammaTelematico), QStringLiteral(DICOR_SENDRIX));
        precedente_ = fv::setInteraction(&qt_);
        RegistraSelezione();
    }
    void TearDown() override
    {
        serviziComandi().MostraSelezione = nullptr;
        ImpostaAnnuncioAvvio(nullptr);
        fv::setInteraction(precedente_);
        ArchivioForniture::TearDown();
    }

    fv::QtInteraction qt_;
    fv::Interaction *precedente_ = nullptr;
};

// What the desktop showed while the verdict was up.
struct Osservato {
    bool risposto = false;
    bool cliccatoDurante = false;
    bool menuAperto = false;
    bool comparso = false;
    bool principaleAbilitato = true;
    bool sopra = false;
    bool attivo = false;
    QString desktop;
};

bool ClicSu(QWidget *w)
{
    return w && fvtest::ClicReale(w->mapToGlobal(w->rect().center()));
}

// A modal window framed by the window manager, and active when it is to
// take a key. The frame is asked of the X server: what the toolkit read of
// it may date from before the window manager took the window.
bool Pronta(QWidget *w, bool attiva)
{
    return w && w->isVisible() && fvtest::IncorniciataX(uint32_t(w->winId())) && (!attiva || w->isActiveWindow());
}

// What stood on the screen when the user's actions stopped: the modal
// window the program showed, as the program and the X server see it, and
// the window manager's stacking.
QString DescriviBlocco()
{
    QString testo;
    {
        QDebug d(&testo);
        d.noquote().nospace();
        if (QWidget *modale = QApplication::activeModalWidget()) {
            d << "finestra modale " << modale->metaObject()->className() << " \"" << modale->windowTitle() << '"'
              << (modale->isVisible() ? "" : " (nascosta)") << ", geometria " << modale->geometry() << ", cornice "
              << modale->frameGeometry() << ", per il server X "
              << (fvtest::IncorniciataX(uint32_t(modale->winId())) ? "incorniciata" : "non incorniciata") << '\n';
            if (auto *messaggio = qobject_cast<QMessageBox *>(modale))
                d << "testo: " << messaggio->text() << '\n';
        } else {
            d << "nessuna finestra modale\n";
        }
    } // the text is whole once the stream is gone
    return testo + fvtest::DescriviDesktop();
}

// The user's actions, one after the other as each can be taken, from a
// timer of the event loop: every click and key runs the program's own waits
// (the selection, its question, the wait for the companion) beneath the
// actions still to come, so no action may wait itself.
class Copione : public QObject {
public:
    using Passo = std::function<bool()>; // true once taken

    explicit Copione(QList<Passo> passi) : passi_(std::move(passi))
    {
        orologio_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { avanza(); });
        timer_.start(100);
    }
    bool finito() const { return passo_ >= passi_.size(); }
    qsizetype passo() const { return passo_; }
    // What was on the screen when the actions stopped; empty when they did not.
    const QString &blocco() const { return blocco_; }

private:
    void avanza()
    {
        if (!finito() && orologio_.elapsed() > 30000) {
            // Stuck: what is on the screen is kept for the report, and the
            // windows still open are closed, so that the test ends and
            // tells where it stopped.
            if (blocco_.isEmpty()) {
                blocco_ = DescriviBlocco();
                fvtest::FotografaDesktop(QStringLiteral("desktop_verdetto_fermo"));
            }
            for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
                if (f.titolo == TitoloVerdettoFornitura)
                    fvtest::ChiudiFinestraX(f.id);
            if (QWidget *modale = QApplication::activeModalWidget())
                QMetaObject::invokeMethod(modale, "reject", Qt::QueuedConnection);
            return;
        }
        if (finito() || occupato_)
            return;
        occupato_ = true;
        if (passi_[passo_]())
            ++passo_;
        occupato_ = false;
        if (finito())
            timer_.stop();
    }

    QList<Passo> passi_;
    qsizetype passo_ = 0;
    bool occupato_ = false;
    QString blocco_;
    QTimer timer_;
    QElapsedTimer orologio_;
};

} // namespace

// OK clicked with the mouse, or the question on a return that may go only
// alone answered with Enter, even a click on the main window while the
// companion works: the verdict comes up above the main window and active,
// the main window disabled until it is closed.
TEST_F(VerdettoDesktop, IlVerdettoDellaFornituraCompareDavantiAllaFinestraPrincipale)
{
    DICOR_SUL_DESKTOP();
    // A return without the intermediary's data, which goes only alone.
    dichiarazione(QStringLiteral("BIANCHI"), cfRossi, recordB(cfRossi, {}),
                  fvtest::RigheArchiviate{{"VA001004", "7", 1}});
    AttivaAnnuncioAvvio(); // as the program does when it starts
    frmMain principale;
    principale.showMaximized();
    ASSERT_TRUE(fvtest::AttendiCornice(&principale));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principale, 5000));

    // A companion that takes its time, as over a large supply.
    const QString lento = home.file(QStringLiteral("sendrix lento"));
    {
        QFile f(lento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nsleep 2\nexec '" + QByteArray(DICOR_SENDRIX) + "' \"$@\"\n");
    }
    QFile::setPermissions(lento, QFile::permissions(lento) | QFileDevice::ExeOwner);

    struct Caso {
        const char *nome;
        bool tastiera;    // the single return's question answered with Enter
        bool clicDurante; // a click on the main window while the companion works
    } const casi[] = {
        {"OK con il mouse", false, false},
        {"domanda con Invio", true, false},
        {"clic sulla finestra principale durante il controllo", false, true},
    };
    int numero = 0;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        ++numero;
        fvsettings::writeString(QString::fromLatin1(ImpostazioneProgrammaTelematico),
                                c.clicDurante ? lento : QStringLiteral(DICOR_SENDRIX));
        Osservato visto;
        frmSeleziona *selezione = nullptr;
        QElapsedTimer attesa;
        std::optional<fvtest::FinestraX> verdetto;
        QList<Copione::Passo> passi;
        // The selection is up: OK, or the row that goes alone and Seleziona.
        passi << [&] {
            selezione = qobject_cast<frmSeleziona *>(QApplication::activeModalWidget());
            if (!Pronta(selezione, false))
                return false;
            if (!attesa.isValid())
                attesa.start();
            if (attesa.elapsed() < 300)
                return false;
            if (!c.tastiera) {
                // The returns sent by an earlier case go again.
                selezione->mnuSelect_Click(SelezionaInviate);
                return visto.risposto = ClicSu(selezione->findChild<FVButton *>()->PulsanteDi(FVButton::OK));
            }
            for (int r = 0; r < selezione->modello().rowCount(); ++r)
                if (selezione->modello().index(r, frmSeleziona::ColCodice).data().toString() == u"BIANCHI")
                    selezione->flxElenco()->setCurrentIndex(selezione->modello().index(r, 0));
            attesa.invalidate();
            return ClicSu(selezione->cmdSeleziona());
        };
        if (c.tastiera)
            passi << [&] {
                QWidget *domanda = QApplication::activeModalWidget();
                if (!Pronta(domanda, true) || domanda == selezione)
                    return false;
                if (!attesa.isValid())
                    attesa.start();
                return attesa.elapsed() >= 300 && (visto.risposto = fvtest::TastoReale(0xff0d));
            };
        // The user clicks the main window's menu while the companion works:
        // the window manager raises and focuses the main window, which
        // opens no menu.
        if (c.clicDurante)
            passi << [&, primo = true]() mutable {
                if (primo) {
                    primo = false;
                    attesa.start();
                    return false;
                }
                if (attesa.elapsed() < 700)
                    return false;
                attesa.invalidate();
                QWidget *barra = principale.menuBar();
                visto.cliccatoDurante = fvtest::ClicReale(barra->mapToGlobal(QPoint(20, barra->height() / 2)));
                return true;
            };
        // The verdict: once the window manager has placed it (and a moment
        // more, in case it changes its mind), where it stands and whether it
        // is active; then the user closes it with its close button.
        passi << [&] {
            if (!verdetto) {
                for (const fvtest::FinestraX &f : fvtest::FinestreImpilate())
                    if (f.titolo == TitoloVerdettoFornitura)
                        verdetto = f;
                if (verdetto)
                    attesa.start();
                return false;
            }
            if (attesa.elapsed() < 1000)
                return false;
            visto.comparso = true;
            visto.principaleAbilitato = principale.isEnabled();
            visto.menuAperto = QApplication::activePopupWidget() != nullptr;
            const QList<fvtest::FinestraX> pila = fvtest::FinestreImpilate();
            qsizetype posVerdetto = -1, posPrincipale = -1;
            for (qsizetype i = 0; i < pila.size(); ++i) {
                if (pila[i].id == verdetto->id)
                    posVerdetto = i;
                if (pila[i].id == uint32_t(principale.winId()))
                    posPrincipale = i;
            }
            visto.sopra = posPrincipale >= 0 && posVerdetto > posPrincipale;
            visto.attivo = fvtest::FinestraAttivaX() == verdetto->id;
            visto.desktop = fvtest::DescriviDesktop();
            fvtest::FotografaDesktop(QStringLiteral("desktop_verdetto_fornitura_%1").arg(numero));
            fvtest::ChiudiFinestraX(verdetto->id);
            return true;
        };
        Copione copione(passi);
        principale.EsegueOpzione(QStringLiteral("CreaTelematico"));

        EXPECT_TRUE(copione.finito()) << "fermo al passo " << copione.passo() << "\n" << copione.blocco().toStdString();
        ASSERT_TRUE(visto.risposto) << "nessun clic o tasto dato: le azioni si sono fermate prima, o il server X non ha l'estensione XTEST";
        ASSERT_TRUE(visto.comparso) << "nessun verdetto del programma telematico";
        EXPECT_TRUE(visto.sopra) << visto.desktop.toStdString();
        EXPECT_TRUE(visto.attivo) << visto.desktop.toStdString();
        EXPECT_FALSE(visto.principaleAbilitato);
        EXPECT_FALSE(visto.menuAperto);
        EXPECT_EQ(visto.cliccatoDurante, c.clicDurante);
        // Once the verdict is closed the main window takes commands again.
        EXPECT_TRUE(principale.isEnabled());
        EXPECT_TRUE(QFileInfo::exists(cartellaFile + QStringLiteral("IVA1600%1.FV").arg(numero)));
    }
}
