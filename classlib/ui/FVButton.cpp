/*
 * Builds a row of command buttons and reports an accepted press by its index. The buttons are
 * created once as children of the bar; later calls only hide, disable or move them. The visibility
 * flags drive both size and layout, so Disponi must run after they change, and the click handler
 * tests them with the enabled flags.
 */
#include "classlib/ui/FVButton.h"

#include "classlib/ui/FVControls.h"

#include <QKeyEvent>
#include <QPushButton>

namespace dicor {

namespace {
// Both tables are indexed by Pulsante, so their order must match the enum.
const char *const didascalie[FVButton::NumeroPulsanti] = {"OK", "Annulla", "Applica", "Stampa", "Elimina"};
const char *const nomi[FVButton::NumeroPulsanti] = {"cmdOK", "cmdAnnulla", "cmdApplica", "cmdStampa",
                                                    "cmdElimina"};
} // namespace

FVButton::FVButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cmdButton"));
    for (int i = 0; i < NumeroPulsanti; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(didascalie[i]), this);
        b->setObjectName(QString::fromLatin1(nomi[i]));
        // In a QDialog, Enter typed in another field could press an auto-default button.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // A press reaches the form only from a button that can be pressed.
            if (visibile_[i] && abilitato_[i])
                emit ButtonClick(i);
        });
        pulsanti_[i] = b;
    }
    // Must follow the loop: SenzaConvalida ignores a null pointer, so an earlier call would mark
    // nothing.
    FVControls::SenzaConvalida(pulsanti_[Annulla]);
    Disponi();
}

bool FVButton::eventFilter(QObject *oggetto, QEvent *evento)
{
    // Enter on the button that has the focus presses it, as Space does.
    if (evento->type() == QEvent::KeyPress) {
        const auto *tasto = static_cast<QKeyEvent *>(evento);
        // Keypad Enter carries KeypadModifier, hence the mask; Ctrl+Enter is passed on.
        if ((tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter)
            && !(tasto->modifiers() & ~Qt::KeypadModifier)) {
            if (auto *b = qobject_cast<QPushButton *>(oggetto); b && b->isEnabled()) {
                b->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

void FVButton::ImpostaVisibile(int indice, bool visibile)
{
    if (indice < 0 || indice >= NumeroPulsanti)
        return;
    visibile_[indice] = visibile;
    Disponi();
}

void FVButton::ImpostaAbilitato(int indice, bool abilitato)
{
    if (indice < 0 || indice >= NumeroPulsanti)
        return;
    abilitato_[indice] = abilitato;
    pulsanti_[indice]->setEnabled(abilitato);
}

QPushButton *FVButton::PulsanteDi(int indice) const
{
    if (indice < 0 || indice >= NumeroPulsanti)
        return nullptr;
    return pulsanti_[indice];
}

QSize FVButton::sizeHint() const
{
    int n = 0;
    for (bool v : visibile_)
        n += v ? 1 : 0;
    // Three visible buttons give 3 * 73 + 2 * 7 = 233; without the zero case an empty bar would
    // get -7.
    const int larghezza = n == 0 ? 0 : n * LarghezzaPulsante + (n - 1) * Spaziatura;
    return {larghezza, AltezzaPulsante};
}

void FVButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The resize made by Disponi arrives here already equal to the hint, which ends the recursion.
    if (size() != sizeHint())
        Disponi();
}

void FVButton::Disponi()
{
    const QSize s = sizeHint();
    if (size() != s)
        resize(s);
    // Visible buttons in index order, left to right.
    int x = 0;
    for (int i = 0; i < NumeroPulsanti; ++i) {
        QPushButton *b = pulsanti_[i];
        b->setVisible(visibile_[i]);
        // A hidden button leaves no gap: without Annulla, Applica starts at 73 + 7 = 80.
        if (!visibile_[i])
            continue;
        b->setGeometry(x, 0, LarghezzaPulsante, AltezzaPulsante);
        x += LarghezzaPulsante + Spaziatura;
    }
}

} // namespace dicor
