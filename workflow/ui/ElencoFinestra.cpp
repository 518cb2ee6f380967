/*
 * Builds the common part of a dialog that lists returns in a grid: the Seleziona and Opzioni
 * buttons, the options menu and the button bar. Clicks, keys, double clicks and menu choices all
 * end in the dialog's own handlers, so each action has one path however it is started. CreaGriglia
 * has to run before CreaComandi, which installs its event filters on the grid stored there.
 */
#include "workflow/ui/ElencoFinestra.h"
#include "app/ui/GrigliaElenco.h"
#include "classlib/ui/FVButton.h"
#include "platform/Twips.h"
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <functional>

namespace dicor {

namespace {

// Gives the grid the dialog's keyboard and mouse commands through callbacks. It is a child of the
// grid and is deleted with it. Two filters are needed because keys reach the view itself while
// mouse events reach its viewport.
class ComandiElenco : public QObject {
public:
    ComandiElenco(QTableView *griglia, QPushButton *cmdSeleziona, std::function<void()> seleziona,
                  std::function<void()> annulla, std::function<void()> menu, std::function<bool()> menuAttivo)
        : QObject(griglia), griglia_(griglia), vista_(griglia->viewport()), cmdSeleziona_(cmdSeleziona),
          seleziona_(std::move(seleziona)),
          annulla_(std::move(annulla)), menu_(std::move(menu)), menuAttivo_(std::move(menuAttivo))
    {
        griglia->installEventFilter(this);
        vista_->installEventFilter(this);
        // The button's enabled state decides for double click and Enter too, so neither can select
        // when the button could not.
        connect(griglia, &QAbstractItemView::doubleClicked, this, [this] {
            if (cmdSeleziona_->isEnabled())
                seleziona_();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == griglia_ && event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Escape) {
                annulla_();
                // Returning true ends the event here, so the grid and the dialog do not handle the
                // same Escape again.
                return true;
            }
            // With the button disabled, Enter falls through to the grid's own handling.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && cmdSeleziona_->isEnabled()) {
                seleziona_();
                return true;
            }
        } else if (watched == vista_ && event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
                   && menuAttivo_()) {
            menu_();
            return true;
        }
        return false;
    }

private:
    QTableView *griglia_;
    // Kept apart: while the grid is being destroyed its viewport still sends
    // events here, and the grid can no longer be asked for it.
    QWidget *vista_;
    QPushButton *cmdSeleziona_;
    std::function<void()> seleziona_;
    std::function<void()> annulla_;
    std::function<void()> menu_;
    std::function<bool()> menuAttivo_;
};

// An entry with null text becomes a separator, and its number is not used. The other numbers are
// what mnuSelect_Click receives.
const VoceMenuOpzioni vociStandard[] = {
    {SelezionaNonInviate, "Seleziona dichiarazioni non inviate"},
    {SelezionaInviate, "Seleziona dichiarazioni già inviate"},
    {SelezionaTutte, "Seleziona tutte le dichiarazioni"},
    {5, nullptr},
    {EscludiNonInviate, "Escludi dichiarazioni non inviate"},
    {EscludiInviate, "Escludi dichiarazioni già inviate"},
    {EscludiTutte, "Escludi tutte le dichiarazioni"},
    {11, nullptr},
    {InvertiSelezione, "Inverti selezione"},
};

} // namespace

FinestraElenco::FinestraElenco(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
}

void FinestraElenco::CreaGriglia(QTableView *griglia, const QRect &area)
{
    flxElenco_ = griglia;
    flxElenco_->setObjectName(QStringLiteral("flxElenco"));
    flxElenco_->setGeometry(area);
    ImpostaGrigliaElenco(flxElenco_);
    // The grid needs its model by now: setting another one later creates a new selection model,
    // and this connection would stay on the old one.
    connect(flxElenco_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cambioRiga(); });
}

// y is used as it is, in pixels, while the other positions go through px. The dialog must already
// have its final width, since the button bar is placed from the right edge.
void FinestraElenco::CreaComandi(int y, std::initializer_list<VoceMenuOpzioni> didascalie)
{
    using fv::px;
    cmdSeleziona_ = new QPushButton(QStringLiteral("&Seleziona"), this);
    cmdSeleziona_->setObjectName(QStringLiteral("cmdSeleziona"));
    cmdSeleziona_->setGeometry(px(120), y, px(1300), FVButton::AltezzaPulsante);
    cmdSeleziona_->setDefault(true);
    connect(cmdSeleziona_, &QPushButton::clicked, this, [this] { cmdSeleziona_Click(); });

    cmdOpzioni_ = new QPushButton(QStringLiteral("O&pzioni"), this);
    cmdOpzioni_->setObjectName(QStringLiteral("cmdOpzioni"));
    // Without this, Opzioni would become the default button when focused, and Enter would open the
    // menu instead of selecting.
    cmdOpzioni_->setAutoDefault(false);
    cmdOpzioni_->setGeometry(px(1500), y, px(1300), FVButton::AltezzaPulsante);
    connect(cmdOpzioni_, &QPushButton::clicked, this, &FinestraElenco::mostraMenu);

    mnuOpzioni_ = new QMenu(QStringLiteral("Opzioni"), this);
    mnuOpzioni_->setObjectName(QStringLiteral("mnuOpzioni"));
    // Each entry is copied, so a caption replaced below changes this menu only and leaves the
    // shared table as it was.
    for (VoceMenuOpzioni v : vociStandard) {
        if (!v.testo) {
            mnuOpzioni_->addSeparator();
            continue;
        }
        // Captions are matched by number: one that matches no entry is ignored, and of two with
        // the same number the last wins.
        for (const VoceMenuOpzioni &d : didascalie)
            if (d.indice == v.indice)
                v.testo = d.testo;
        QAction *a = mnuOpzioni_->addAction(QString::fromUtf8(v.testo));
        a->setObjectName(QStringLiteral("mnuSelect_%1").arg(v.indice));
        // The number is captured by value because v is gone once the loop moves on.
        connect(a, &QAction::triggered, this, [this, i = v.indice] { mnuSelect_Click(i); });
    }
    new ComandiElenco(
        flxElenco_, cmdSeleziona_, [this] { cmdSeleziona_Click(); },
        [this] { cmdButton_ButtonClick(FVButton::Annulla); }, [this] { mostraMenu(); },
        [this] { return menuAttivo(); });

    cmdButton_ = new FVButton(this);
    cmdButton_->setObjectName(QStringLiteral("cmdButton"));
    cmdButton_->fvapplicavisible(false);
    cmdButton_->fvstampavisible(false);
    cmdButton_->fveliminavisible(false);
    cmdButton_->move(width() - cmdButton_->sizeHint().width() - px(120), y);
    connect(cmdButton_, &FVButton::ButtonClick, this, [this](int index) { cmdButton_ButtonClick(index); });
}

void FinestraElenco::mostraMenu()
{
    // popup returns at once; the choice arrives later through the triggered signal of the action.
    mnuOpzioni_->popup(QCursor::pos());
}

// Covers right clicks that reach the dialog outside the grid; those on the grid's viewport are
// taken by the event filter under the same menuAttivo condition.
void FinestraElenco::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && menuAttivo())
        mostraMenu();
    QDialog::mouseReleaseEvent(event);
}

} // namespace dicor
