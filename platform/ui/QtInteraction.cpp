#include "platform/ui/QtInteraction.h"
#include "platform/ui/FinestraFissa.h"
#include <QApplication>
#include <algorithm>
#include <QInputDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>

namespace fv {

namespace {

struct ButtonDef {
    MsgAnswer answer;
    const char *text;
    QMessageBox::ButtonRole role;
};

QList<ButtonDef> buttonsFor(int style)
{
    switch (msgButtons(style)) {
    case vbOKCancel:
        return {{vbOK, "OK", QMessageBox::AcceptRole}, {vbCancel, "Annulla", QMessageBox::RejectRole}};
    case vbAbortRetryIgnore:
        return {{vbAbort, "Interrompi", QMessageBox::RejectRole}, {vbRetry, "Riprova", QMessageBox::AcceptRole},
                {vbIgnore, "Ignora", QMessageBox::AcceptRole}};
    case vbYesNoCancel:
        return {{vbYes, "S\u00ec", QMessageBox::YesRole}, {vbNo, "No", QMessageBox::NoRole},
                {vbCancel, "Annulla", QMessageBox::RejectRole}};
    case vbYesNo:
        return {{vbYes, "S\u00ec", QMessageBox::YesRole}, {vbNo, "No", QMessageBox::NoRole}};
    case vbRetryCancel:
        return {{vbRetry, "Riprova", QMessageBox::AcceptRole}, {vbCancel, "Annulla", QMessageBox::RejectRole}};
    default:
        return {{vbOK, "OK", QMessageBox::AcceptRole}};
    }
}

} // namespace

int LarghezzaPerTitolo(const QString &titolo)
{
    // The title bar's text, its icon and its three buttons. Window managers
    // draw titles in bold, at least as large as the program's own type.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    const QFont normale = QApplication::font();
    if (f.pointSizeF() < normale.pointSizeF())
        f.setPointSizeF(normale.pointSizeF());
    f.setBold(true);
    const QFontMetrics fm(f);
    return fm.horizontalAdvance(titolo) + fm.height() * 8;
}

namespace {

// The width for the whole title of `w`, as far as its screen allows.
int larghezzaVoluta(const QWidget *w)
{
    const int voluta = LarghezzaPerTitolo(w->windowTitle());
    const QScreen *schermo = w->screen();
    return schermo ? std::min(voluta, schermo->availableGeometry().width()) : voluta;
}

// A dialog that sizes itself when shown (a message box to its text, an input
// box to its layout) is then widened, as far as the screen allows, to keep
// its whole title readable.
template <class Dialogo>
class ConTitoloIntero : public Dialogo {
public:
    using Dialogo::Dialogo;

protected:
    void showEvent(QShowEvent *e) override
    {
        Dialogo::showEvent(e);
        const int voluta = larghezzaVoluta(this);
        if (this->width() < voluta) {
            this->setMaximumWidth(std::max(this->maximumWidth(), voluta));
            this->setMinimumWidth(voluta);
            this->resize(voluta, this->height());
        }
        // A question is not resized: the window manager then draws no
        // resize handle along its bottom edge.
        this->setFixedSize(this->size());
    }
};

} // namespace

MsgAnswer QtInteraction::messageBox(const QString &text, int style, const QString &title)
{
    ConTitoloIntero<QMessageBox> box(QApplication::activeWindow());
    box.setWindowFlags(FlagFinestraFissa);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Texts use CR LF line breaks (as the records and files do): show plain breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    switch (msgIcon(style)) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const auto defs = buttonsFor(style);
    QList<QPushButton *> buttons;
    for (const auto &d : defs)
        buttons << box.addButton(QString::fromUtf8(d.text), d.role);
    int def = msgDefaultButton(style);
    if (def >= buttons.size())
        def = 0;
    box.setDefaultButton(buttons[def]);
    // A message box works out its own size whenever its layout changes: a
    // strut across its grid keeps it as wide as its whole title.
    if (auto *griglia = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins m = griglia->contentsMargins();
        const int voluta = larghezzaVoluta(&box) - m.left() - m.right();
        griglia->addItem(new QSpacerItem(voluta, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), griglia->rowCount(),
                         0, 1, griglia->columnCount());
    }
    // Esc and the close box give Cancel where there is one, else the only button.
    int escape = -1;
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].answer == vbCancel)
            escape = i;
    if (escape < 0 && defs.size() == 1)
        escape = 0;
    if (escape >= 0)
        box.setEscapeButton(buttons[escape]);
    box.exec();
    for (int i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return defs[i].answer;
    return escape >= 0 ? defs[escape].answer : defaultAnswer(style);
}

std::optional<QString> QtInteraction::inputBox(const QString &prompt, const QString &title,
                                               const QString &defaultText)
{
    ConTitoloIntero<QInputDialog> dlg(QApplication::activeWindow());
    dlg.setWindowFlags(FlagFinestraFissa);
    dlg.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    QString shownPrompt = prompt;
    shownPrompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    dlg.setLabelText(shownPrompt);

    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Annulla"));
    // Fixed before it is first shown, so that the window manager frames it
    // as a window that is not resized (no resize handle under it).
    dlg.adjustSize();
    // Its own layout would widen it again whenever it is laid out anew.
    if (dlg.layout())
        dlg.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    dlg.setFixedSize(std::max(dlg.width(), larghezzaVoluta(&dlg)), dlg.height());
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

} // namespace fv
