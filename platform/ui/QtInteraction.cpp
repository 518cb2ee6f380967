#include "platform/ui/QtInteraction.h"
#include "platform/ui/FinestraFissa.h"
#include <QApplication>
#include <algorithm>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QSpacerItem>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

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

namespace {

// The button that Esc and the close box stand for: Cancel where there is
// one, else No, else the only button; -1 when none.
int pulsanteEsc(const QList<ButtonDef> &defs)
{
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].answer == vbCancel)
            return i;
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].answer == vbNo)
            return i;
    return defs.size() == 1 ? 0 : -1;
}

QString righeSemplici(QString testo)
{
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace(u'\r', u'\n');
    return testo;
}

QScreen *schermoPer(const QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

// What the window manager adds round a dialog (title bar and borders),
// kept free of the screen's height.
constexpr int Cornice = 48;

// A message with a list, bounded by the screen.
class FinestraElenco : public QDialog {
public:
    FinestraElenco(QWidget *parent, const QString &titolo, const QString &testo, const QStringList &elenco,
                   const QString &domanda, int stile)
        : QDialog(parent), defs_(buttonsFor(stile)), testo_(testo), elenco_(elenco), domanda_(domanda)
    {
        setWindowFlags(FlagFinestraFissa);
        setWindowTitle(titolo);
        auto *griglia = new QGridLayout(this);
        griglia->setHorizontalSpacing(12);

        auto *icona = new QLabel(this);
        QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
        switch (msgIcon(stile)) {
        case vbCritical: sp = QStyle::SP_MessageBoxCritical; break;
        case vbQuestion: sp = QStyle::SP_MessageBoxQuestion; break;
        case vbExclamation: sp = QStyle::SP_MessageBoxWarning; break;
        case vbInformation: sp = QStyle::SP_MessageBoxInformation; break;
        default: break;
        }
        if (sp != QStyle::SP_CustomBase) {
            const int lato = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            icona->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(lato, lato));
        }
        icona->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        griglia->addWidget(icona, 0, 0, 4, 1);

        lblTesto_ = new QLabel(righeSemplici(testo), this);
        lblTesto_->setObjectName(QLatin1String(NomeTestoElenco));
        lblTesto_->setTextFormat(Qt::PlainText);
        lblTesto_->setWordWrap(true);
        lblTesto_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lblTesto_->setVisible(!testo.isEmpty());
        griglia->addWidget(lblTesto_, 0, 1);

        // One item a line; items that span lines are kept apart by a blank line.
        suPiuRighe_ = std::any_of(elenco.begin(), elenco.end(), [](const QString &v) {
            return v.contains(u'\n') || v.contains(u'\r');
        });
        QStringList voci;
        for (const QString &v : elenco)
            voci << righeSemplici(v);
        lista_ = new QPlainTextEdit(this);
        lista_->setObjectName(QLatin1String(NomeElenco));
        lista_->setReadOnly(true);
        lista_->setLineWrapMode(QPlainTextEdit::NoWrap);
        lista_->setPlainText(voci.join(suPiuRighe_ ? QStringLiteral("\n\n") : QStringLiteral("\n")));
        lista_->setTabChangesFocus(true);
        griglia->addWidget(lista_, 1, 1);

        lblConteggio_ = new QLabel(this);
        lblConteggio_->setObjectName(QLatin1String(NomeConteggioElenco));
        lblConteggio_->setWordWrap(true);
        griglia->addWidget(lblConteggio_, 2, 1);

        lblDomanda_ = new QLabel(righeSemplici(domanda), this);
        lblDomanda_->setObjectName(QLatin1String(NomeDomandaElenco));
        lblDomanda_->setTextFormat(Qt::PlainText);
        lblDomanda_->setWordWrap(true);
        lblDomanda_->setVisible(!domanda.isEmpty());
        griglia->addWidget(lblDomanda_, 3, 1);

        // The save button on the left of the bottom row, the answers on its right.
        auto *riga = new QHBoxLayout;
        auto *salva = new QPushButton(QStringLiteral("Salva elenco..."), this);
        salva->setObjectName(QLatin1String(NomeSalvaElenco));
        salva->setAutoDefault(false);
        connect(salva, &QPushButton::clicked, this, &FinestraElenco::salvaElenco);
        riga->addWidget(salva);
        riga->addStretch(1);
        auto *barra = new QDialogButtonBox(this);
        int predefinito = msgDefaultButton(stile);
        if (predefinito >= defs_.size())
            predefinito = 0;
        for (int i = 0; i < defs_.size(); ++i) {
            auto *b = new QPushButton(QString::fromUtf8(defs_[i].text), this);
            barra->addButton(b, QDialogButtonBox::ActionRole);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, i] {
                scelta_ = i;
                accept();
            });
            pulsanti_ << b;
        }
        pulsanti_[predefinito]->setDefault(true);
        pulsanti_[predefinito]->setFocus();
        riga->addWidget(barra);
        griglia->addLayout(riga, 4, 0, 1, 2);
        escape_ = pulsanteEsc(defs_);
        dimensiona();
    }

    MsgAnswer risposta(int style) const
    {
        if (scelta_ >= 0)
            return defs_[scelta_].answer;
        return escape_ >= 0 ? defs_[escape_].answer : defaultAnswer(style);
    }

private:
    // Sizes the window to its list, as far as the screen's free area allows,
    // and places it on that area.
    void dimensiona()
    {
        const QRect area = schermoPer(parentWidget() ? parentWidget() : this)->availableGeometry();
        const QFontMetrics fm(lista_->font());
        const int cornice = lista_->frameWidth() * 2 + int(lista_->document()->documentMargin() * 2) + 2;
        int larghezzaLista = 0;
        const QStringList righe = lista_->toPlainText().split(u'\n');
        for (const QString &r : righe)
            larghezzaLista = std::max(larghezzaLista, fm.horizontalAdvance(r));
        larghezzaLista += cornice + lista_->verticalScrollBar()->sizeHint().width();
        const QMargins m = layout()->contentsMargins();
        const int colonnaIcona = 12 + std::max(32, style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this));
        int larghezza = std::max({larghezzaLista + m.left() + m.right() + colonnaIcona, 440,
                                  LarghezzaPerTitolo(windowTitle())});
        larghezza = std::min(larghezza, area.width() - 16);
        const bool barraOrizzontale = larghezzaLista + m.left() + m.right() + colonnaIcona > larghezza;

        const int riga = fm.lineSpacing();
        const int serve = int(righe.size()) * riga + cornice
            + (barraOrizzontale ? lista_->horizontalScrollBar()->sizeHint().height() : 0);
        const int minima = std::min(serve, 3 * riga + cornice);
        lista_->setFixedHeight(minima);
        setFixedWidth(larghezza);
        auto altezzaFinestra = [&] {
            layout()->activate();
            return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(larghezza)
                                                 : layout()->totalSizeHint().height();
        };
        // At most four fifths of the screen: the list is read by scrolling.
        const int resto = altezzaFinestra() - minima;
        const int disponibile = std::min(area.height() - Cornice, area.height() * 4 / 5) - resto;
        const int altezzaLista = std::max(minima, std::min(serve, disponibile));
        lista_->setFixedHeight(altezzaLista);
        conteggio(altezzaLista - cornice - (barraOrizzontale ? lista_->horizontalScrollBar()->sizeHint().height() : 0),
                  riga);
        const int altezza = std::min(altezzaFinestra(), area.height() - Cornice);
        setFixedSize(larghezza, altezza);
        QRect r(QPoint(), QSize(larghezza, altezza));
        r.moveCenter(area.center());
        r.moveTop(std::max(area.top() + Cornice - 8, r.top()));
        move(r.topLeft());
    }

    // Tells how many items the list holds beyond those in view.
    void conteggio(int altezzaVista, int riga)
    {
        const int righeVisibili = std::max(0, altezzaVista / std::max(1, riga));
        const int n = int(elenco_.size());
        int visibili = 0;
        int usate = 0;
        for (const QString &v : elenco_) {
            const int righe = int(righeSemplici(v).count(u'\n')) + 1;
            if (usate + righe > righeVisibili)
                break;
            usate += righe + (suPiuRighe_ ? 1 : 0);
            ++visibili;
        }
        if (visibili >= n) {
            lblConteggio_->setText(n > 1 ? QStringLiteral("%1 in tutto.").arg(n) : QString());
            return;
        }
        const int altre = n - visibili;
        QString testo;
        if (visibili == 0)
            testo = QStringLiteral("Scorrere l'elenco per leggerlo tutto (%1 in tutto).").arg(n);
        else if (visibili == 1)
            testo = QStringLiteral("In vista la prima di %1: scorrere l'elenco per ").arg(n);
        else
            testo = QStringLiteral("In vista le prime %1 di %2: scorrere l'elenco per ").arg(visibili).arg(n);
        if (visibili > 0)
            testo += altre == 1 ? QStringLiteral("l'ultima.") : QStringLiteral("le altre %1.").arg(altre);
        lblConteggio_->setText(testo);
    }

    void salvaElenco()
    {
        const QString percorso = QFileDialog::getSaveFileName(
            this, QStringLiteral("Salva elenco"), QDir::home().filePath(QStringLiteral("elenco.txt")),
            QStringLiteral("File di testo (*.txt);;Tutti i file (*)"));
        if (percorso.isEmpty())
            return;
        QSaveFile file(percorso);
        const QByteArray byte = TestoConElenco(testo_, elenco_, domanda_).toUtf8() + "\r\n";
        if (!file.open(QIODevice::WriteOnly) || file.write(byte) != byte.size() || !file.commit())
            QMessageBox::critical(this, windowTitle(),
                                  QStringLiteral("Impossibile salvare l'elenco nel file %1: %2")
                                      .arg(QDir::toNativeSeparators(percorso), file.errorString()));
    }

    QList<ButtonDef> defs_;
    QList<QPushButton *> pulsanti_;
    QString testo_;
    QStringList elenco_;
    QString domanda_;
    QLabel *lblTesto_ = nullptr;
    QPlainTextEdit *lista_ = nullptr;
    QLabel *lblConteggio_ = nullptr;
    QLabel *lblDomanda_ = nullptr;
    bool suPiuRighe_ = false;
    int scelta_ = -1;
    int escape_ = -1;
};

// A plain message too tall for its screen (shown as a message with a list).
bool troppoAlta(const QString &testo, const QWidget *parent)
{
    const QRect area = schermoPer(parent)->availableGeometry();
    const QFontMetrics fm(QApplication::font());
    const int larghezza = std::min(area.width() / 2, fm.averageCharWidth() * 90);
    const int altezza = fm.boundingRect(QRect(0, 0, larghezza, 1 << 20), Qt::TextWordWrap, testo).height();
    return altezza + 160 > area.height() - Cornice;
}

} // namespace

MsgAnswer QtInteraction::messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda,
                                          int style, const QString &title)
{
    FinestraElenco finestra(QApplication::activeWindow(), title.isEmpty() ? applicationTitle() : title, text, elenco,
                            domanda, style);
    finestra.exec();
    return finestra.risposta(style);
}

MsgAnswer QtInteraction::messageBox(const QString &text, int style, const QString &title)
{
    if (troppoAlta(righeSemplici(text), QApplication::activeWindow())) {
        // Its first line opens it, a short last paragraph of a question
        // closes it, every line between goes into the list.
        QStringList paragrafi = righeSemplici(text).split(QStringLiteral("\n\n"));
        QString domanda;
        if (paragrafi.size() > 2 && buttonsFor(style).size() > 1 && paragrafi.last().count(u'\n') < 5)
            domanda = paragrafi.takeLast();
        QStringList righe = paragrafi.join(u'\n').split(u'\n');
        const QString apertura = righe.takeFirst();
        righe.removeAll(QString());
        return messageBoxElenco(apertura, righe, domanda, style, title);
    }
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
