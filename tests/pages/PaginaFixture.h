#pragma once
// Support for the page editor tests: a main window to disable, simple page
// routines that load, check, store and ask as the declaration model does
// (counting the declaration saves instead of writing a database), and a page
// that binds every box of its layout in reading order.
#include "CampiProva.h"
#include "pageimages/LayoutPagina.h"
#include "pages/ui/FormQuadro.h"

#include "app/DatabaseFixture.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/ui/frmMain.h"
#include "pages/ui/ApriPagina.h"
#include "common/ScriptedInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace fvtest {

// A value each input style accepts, cut to the box's length.
inline QVariant ValoreValido(const dicor::CampoPagina &c)
{
    switch (c.tipo) {
    case dicor::TipoControllo::CheckBox:
    case dicor::TipoControllo::OptionButton:
        return 1;
    default:
        break;
    }
    QString testo;
    switch (c.stile) {
    case dicor::StileCampo::Valuta:
        testo = QStringLiteral("1234");
        break;
    case dicor::StileCampo::Data:
        return QStringLiteral("31/12/2015");
    case dicor::StileCampo::CodiceFiscale:
        return QStringLiteral("RSSMRA80A01H501U");
    case dicor::StileCampo::PartitaIva:
        return QStringLiteral("01234567897");
    case dicor::StileCampo::Numeri:
        testo = QStringLiteral("1");
        break;
    default:
        testo = QStringLiteral("PROVA");
        break;
    }
    return c.lunghezza > 0 ? testo.left(c.lunghezza) : testo;
}

// A page binding every box of its layout: amounts, dates and text by the
// box's format, check boxes as they are. `obbligatorio` names a field that
// must be filled.
class PaginaProva : public dicor::FormQuadro {
public:
    PaginaProva(const QString &paginaId, dicor::DatiQuadro *dati, QString obbligatorio = QString())
        : FormQuadro(QStringLiteral("frm") + paginaId, paginaId, dati), obbligatorio_(std::move(obbligatorio))
    {
    }
    PaginaProva(const QString &paginaId, dicor::ArrayModuli *moduli, QString obbligatorio = QString())
        : FormQuadro(QStringLiteral("frm") + paginaId, paginaId, moduli), obbligatorio_(std::move(obbligatorio))
    {
    }

    int caricamenti = 0;    // runs of the extra step after loading
    int ricalcoli = 0;      // runs of the recalculation
    bool conRicalcolo = false;
    QString sorgenteRicalcolo; // the field that feeds the recalculation field

    using FormQuadro::Collega;

protected:
    void InizializzaControlli() override
    {
        for (const dicor::CampoPagina &c : Layout()->campi) {
            enumSTILE stile = FvTextBoxNORMALE;
            if (c.tipo == dicor::TipoControllo::TextBox && c.formato == dicor::FormatoCampo::Importo)
                stile = FvTextBoxVALUTA;
            else if (c.tipo == dicor::TipoControllo::TextBox && c.formato == dicor::FormatoCampo::Data)
                stile = FvTextBoxDATA;
            FVControls *f = Collega(c.codice, stile);
            if (stile == FvTextBoxVALUTA)
                f->Decimali(0);
            f->Descrizione(c.etichetta).NavigazioneTasti(true);
            if (c.codice == obbligatorio_)
                f->Obbligatorio(true);
        }
        if (conRicalcolo)
            Campo(sorgenteRicalcolo)->AggiungiFormula(FvSOMMA, AttivaRicalcolo());
    }
    void DopoCaricamento() override { ++caricamenti; }
    void Ricalcola() override { ++ricalcoli; }

private:
    QString obbligatorio_;
};

// A declaration open on a fresh database and a main window, for one test.
// Every declaration save is counted.
class PaginaTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        apriIva();
        dicor::servizi().CreaRecordB = [this](bool) {
            ++salvataggi;
            return QString(1900, u' ');
        };
        dicor::InizializzaDati();
        dicor::CodiceCorrente = QStringLiteral("PROVA     ");
        dicor::AggiungiDato(dicor::collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        principale.setObjectName(QStringLiteral("frmMain"));
        principale.setWindowTitle(QStringLiteral("Dicor"));
        principale.resize(400, 300);
        principale.show();
        dicor::ImpostaFinestraPrincipaleQt(&principale);
    }

    void TearDown() override
    {
        dicor::ImpostaFinestraPrincipaleQt(nullptr);
        dicor::servizi() = dicor::ServiziEsterni{};
        dicor::ChiudiDichiarazione(true);
        DatabaseFixture::TearDown();
    }

    // Loads and shows a page, active as the user's window.
    template <class P>
    void Mostra(P &pagina)
    {
        pagina.Carica();
        pagina.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pagina));
        QApplication::setActiveWindow(&pagina);
        // A bare X server (no window manager) may not activate windows.
        const bool attiva = QTest::qWaitForWindowActive(&pagina, 2000);
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            ASSERT_TRUE(attiva);
        }
    }

    // A declaration with `n` modules.
    static void Moduli(int n)
    {
        dicor::collIVA.Rimuovi("B29");
        dicor::AggiungiDato(dicor::collIVA, "B29", QString::number(n));
        dicor::RidimensionaModuli();
    }

    // Types `testo` into the field of `codice` as the user does.
    static void Scrivi(dicor::FormQuadro &pagina, const QString &codice, const QString &testo)
    {
        fvtest::Scrivi(pagina, codice, testo);
    }

    // The text of the field's balloon while it is shown; empty otherwise.
    static QString Fumetto(const FVControls *campo)
    {
        const FVTooltip *tip = campo ? campo->TipMessaggio() : nullptr;
        return tip && tip->Finestra() && tip->Finestra()->isVisible() ? tip->Finestra()->testo() : QString();
    }

    static QString Testo(dicor::FormQuadro &pagina, const QString &codice)
    {
        auto *e = qobject_cast<QLineEdit *>(pagina.Controllo(codice));
        return e ? e->text() : QString();
    }

    // Types into a field as the user does and leaves it with Tab: the value
    // reaches its totals once the field has passed its check. An empty text
    // deletes what the field held.
    static void Digita(dicor::FormQuadro &pagina, const QString &codice, const QString &testo)
    {
        Scrivi(pagina, codice, testo);
        if (testo.isEmpty())
            QTest::keyClick(pagina.Controllo(codice), Qt::Key_Delete);
        QTest::keyClick(pagina.Controllo(codice), Qt::Key_Tab);
    }

    // The amount a field holds, in whole euros.
    static int64_t EuroDi(dicor::FormQuadro &pagina, const QString &codice)
    {
        return fvtest::Euro(pagina, codice);
    }

    static bool Spuntata(dicor::FormQuadro &pagina, const QString &codice)
    {
        return fvtest::Spuntata(pagina, codice);
    }

    // The stored values of a collection as text, by upper-cased code.
    static std::map<QString, QString> Memorizzati(const dicor::DatiQuadro &q)
    {
        return fvtest::Memorizzati(q);
    }

    QWidget principale;
    int salvataggi = 0;
};

// The real main window in place of a test's own (`sostituita`), no
// declaration open, the page editors registered for its commands and
// withdrawn at the end.
struct NuovaDalMenu {
    explicit NuovaDalMenu(QWidget &sostituita)
    {
        sostituita.setObjectName(QStringLiteral("sostituita"));
        dicor::ImpostaFinestraPrincipaleQt(nullptr);
        dicor::ChiudiDichiarazione(true);
        dicor::RegistraPagine();
        finestra.show();
    }
    ~NuovaDalMenu()
    {
        dicor::serviziComandi().MostraPagina = nullptr;
        dicor::servizi().MostraInformativa = nullptr;
        dicor::servizi().MostraComunicazione = nullptr;
    }
    dicor::frmMain finestra;
};

} // namespace fvtest
