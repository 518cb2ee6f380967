#include "app/ui/frmApriDichiarazione.h"
#include "platform/LavoroInCorso.h"
#include "platform/ui/FinestraFissa.h"
#include "platform/Twips.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/GrigliaElenco.h"
#include "classlib/ui/FVButton.h"
#include "platform/Interaction.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>

namespace dicor {

namespace {

using fv::px;

enum Colonna { ColLire = 0, ColCodice = 1, ColCodiceFiscale = 2, ColDenominazione = 3 };

// The heading and the alignment of each column; below, the widths of the first three.
QList<ModelloGrigliaElenco::Colonna> colonne()
{
    return {
        {QString(), Qt::AlignCenter},
        {QStringLiteral("CODICE"), Qt::AlignCenter},
        {QStringLiteral("CODICE FISCALE"), Qt::AlignCenter},
        {QStringLiteral("DENOMINAZIONE, RAGIONE SOCIALE, COGNOME, NOME"), Qt::AlignLeft | Qt::AlignVCenter},
    };
}
constexpr int larghezze[] = {28, 110, 140};

} // namespace

frmApriDichiarazione::frmApriDichiarazione(QWidget *parent)
    : QDialog(parent, fv::FlagFinestraFissa),
      modello_(colonne())
{
    setObjectName(QStringLiteral("frmApriDichiarazione"));
    setWindowTitle(QStringLiteral("Apri dichiarazione"));
    // The classic outer size; the client area holds the grid and, below it, the bar.
    setFixedSize(px(8625) - 8, px(3480) + FVButton::AltezzaPulsante + 8);

    flxElenco_ = new QTableView(this);
    flxElenco_->setObjectName(QStringLiteral("flxElenco"));
    flxElenco_->setGeometry(px(120), px(120), px(8355), px(3225));
    flxElenco_->setModel(&modello_);
    ImpostaGrigliaElenco(flxElenco_);
    flxElenco_->installEventFilter(this);
    connect(flxElenco_, &QAbstractItemView::doubleClicked, this, [this] { cmdButton_ButtonClick(FVButton::OK); });

    cmdButton_ = new FVButton(this);
    cmdButton_->setObjectName(QStringLiteral("cmdButton"));
    cmdButton_->fvapplicavisible(false);
    cmdButton_->fvstampavisible(false);
    cmdButton_->fvapplicaenabled(false);
    cmdButton_->move(px(4920), px(3480));
    connect(cmdButton_, &FVButton::ButtonClick, this, &frmApriDichiarazione::cmdButton_ButtonClick);

    caricaElenco();
    connect(flxElenco_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { cambioRiga(); });
    // The classic width cuts the last heading with the fonts of today.
    AllargaPerIntestazioni(flxElenco_, {cmdButton_});
}

void frmApriDichiarazione::Mostra(QWidget *owner)
{
    frmApriDichiarazione dialogo(owner);
    // A list that could not be read is not shown as if it were empty.
    if (!dialogo.ErroreElenco().isEmpty()) {
        fv::MsgBox(dialogo.ErroreElenco(), fv::vbCritical, dialogo.windowTitle());
        return;
    }
    if (const QScreen *schermo = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialogo.move(schermo->availableGeometry().center() - dialogo.rect().center());
    fv::CicloFinestra ciclo(&dialogo);
    dialogo.exec();
}

void frmApriDichiarazione::caricaElenco()
{
    testi_.Svuota();
    erroreElenco_.clear();
    if (DatabaseAperto(ChiaveDbIva)) {
        try {
            // Read again whole when it looked damaged on a mount that
            // showed it late.
            LeggiTabella(ChiaveDbIva, ChiaveCatalogo, [this] {
                testi_.Svuota();
                auto l = DatabaseRegistrato(ChiaveDbIva)
                             .Leggi(QStringLiteral("SELECT ModelloInLire, Codice, CodiceFiscale, Denominazione "
                                                   "FROM Catalogo ORDER BY ChiaveAnagrafica"));
                while (l->Avanza()) {
                    const QVariant lire = l->Campo(0);
                    testi_.Aggiungi(!lire.isNull() && lire.toBool() ? QByteArrayView("L.") : QByteArrayView("€"));
                    // Names stored with a trailing blank are shown without it.
                    for (int c = 1; c < 4; ++c)
                        testi_.Aggiungi(l->Utf8(c), true);
                }
            });
        } catch (const fv::FvError &e) {
            // A catalogue that cannot be read lists nothing, and says why.
            testi_.Svuota();
            bool manca = false;
            if (!ErroreDiDanno(e)) {
                try {
                    manca = !DatabaseRegistrato(ChiaveDbIva).EsisteTabella(ChiaveCatalogo);
                } catch (const fv::FvError &) {
                }
            }
            // A new archive has no catalogue until its first save: it lists nothing.
            if (!manca)
                erroreElenco_ = TabellaNonLetta(ChiaveDbIva, ChiaveCatalogo, e);
        }
    } else {
        erroreElenco_ = QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni: l'archivio delle "
                                       "dichiarazioni non è aperto.");
    }
    // A short list fills the grid with empty rows.
    modello_.Imposta(
        testi_.Righe(), [this](int riga, int colonna) { return testi_.Testo(riga, colonna); }, 10, RigheMinime);
    // The fixed first column looks like the header.
    modello_.ImpostaColonnaFissa(ColLire, palette().button());

    QHeaderView *h = flxElenco_->horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        h->resizeSection(c, larghezze[c]);
    }
    h->setStretchLastSection(true);
}

void frmApriDichiarazione::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (preparato_)
        return;
    flxElenco_->setUpdatesEnabled(false);
    if (modello_.rowCount() > 0)
        flxElenco_->setCurrentIndex(modello_.index(0, ColCodice));
    cambioRiga();
    flxElenco_->setUpdatesEnabled(true);
    flxElenco_->setFocus();
    preparato_ = true;
}

void frmApriDichiarazione::cambioRiga()
{
    const int riga = flxElenco_->currentIndex().row();
    codiceSelezionato_ = testi_.Testo(riga, ColCodice);
    // OK and Elimina act only on a row that holds a code: an empty code
    // would make the deletion act on the open declaration.
    const bool abilita = !codiceSelezionato_.isEmpty() && !flxElenco_->isRowHidden(riga);
    if (!abilita)
        codiceSelezionato_.clear();
    cmdButton_->fvokenabled(abilita);
    cmdButton_->fveliminaenabled(abilita);
    cmdButton_->fvstampaenabled(abilita);
}

void frmApriDichiarazione::vaiAllaRigaVisibile(int da)
{
    int riga = -1;
    for (int r = da + 1; r < modello_.rowCount() && riga < 0; ++r)
        if (!flxElenco_->isRowHidden(r))
            riga = r;
    for (int r = da - 1; r >= 0 && riga < 0; --r)
        if (!flxElenco_->isRowHidden(r))
            riga = r;
    if (riga >= 0)
        flxElenco_->setCurrentIndex(modello_.index(riga, ColCodice));
    cambioRiga();
}

void frmApriDichiarazione::cmdButton_ButtonClick(int index)
{
    switch (index) {
    case FVButton::OK: {
        const QString codice = codiceSelezionato_;
        if (codice.isEmpty())
            return;
        done(QDialog::Accepted);
        ApriDichiarazione(codice, false);
        break;
    }
    case FVButton::Annulla:
        done(QDialog::Rejected);
        break;
    case FVButton::Elimina: {
        const int riga = flxElenco_->currentIndex().row();
        if (codiceSelezionato_.isEmpty() || riga < 0)
            return;
        if (!EliminaDichiarazione(codiceSelezionato_, testi_.Testo(riga, ColDenominazione)))
            return;
        // The row stays in the list, hidden; the selection moves on.
        flxElenco_->setRowHidden(riga, true);
        vaiAllaRigaVisibile(riga);
        break;
    }
    default:
        break;
    }
}

bool frmApriDichiarazione::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == flxElenco_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdButton_ButtonClick(FVButton::OK);
            return true;
        case Qt::Key_Escape:
            cmdButton_ButtonClick(FVButton::Annulla);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dicor
