#include "platform/ui/QtInteraction.h"
#include "platform/LavoroInCorso.h"
#include "platform/OutsideFile.h"
#include "platform/ui/FinestraFissa.h"
#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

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

QString TestoACapo(const QString &testo)
{
    QString risultato;
    risultato.reserve(testo.size());
    qsizetype i = 0;
    while (i < testo.size()) {
        if (testo.at(i).isSpace()) {
            risultato += testo.at(i++);
            continue;
        }
        qsizetype fine = i;
        while (fine < testo.size() && !testo.at(fine).isSpace())
            ++fine;
        if (fine - i <= ParolaSpezzabile) {
            risultato += QStringView(testo).mid(i, fine - i);
            i = fine;
            continue;
        }
        // A long word: it may break after each separator of a path and,
        // in a piece between them still too long, after every character,
        // so that it fills each line to its end.
        qsizetype pezzo = 0;
        for (; i < fine; ++i) {
            const QChar c = testo.at(i);
            const bool separatore = c == u'/' || c == u'\\';
            risultato += c;
            pezzo = separatore ? 0 : pezzo + 1;
            if (i + 1 < fine && (separatore || pezzo >= ParolaSpezzabile))
                risultato += SpezzaturaInvisibile;
        }
    }
    return risultato;
}

AppuntiFedeli::AppuntiFedeli(QObject *parent) : QObject(parent)
{
    if (QClipboard *appunti = QGuiApplication::clipboard())
        connect(appunti, &QClipboard::changed, this, [appunti](QClipboard::Mode modo) {
            const QString testo = appunti->text(modo);
            if (testo.contains(SpezzaturaInvisibile))
                appunti->setText(QString(testo).remove(SpezzaturaInvisibile), modo);
        });
}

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

// What the scrollable area of a message holds: the items of a list, which
// its count line counts, or the body of a plain message, read as text.
enum class Contenuto { Elenco, Testo };

// The height of one line of a plain text (a paragraph, without line ends)
// as a plain text view lays it out, wrapped at `larghezza`.
qreal altezzaParagrafo(const QString &paragrafo, const QFont &font, const QTextOption &opzione, qreal larghezza)
{
    QTextLayout impaginato(paragrafo, font);
    impaginato.setTextOption(opzione);
    impaginato.beginLayout();
    qreal altezza = 0;
    for (QTextLine riga = impaginato.createLine(); riga.isValid(); riga = impaginato.createLine()) {
        riga.setLeadingIncluded(true);
        riga.setLineWidth(larghezza);
        altezza += riga.height();
        if (riga.leading() < 0)
            altezza += std::ceil(riga.leading());
    }
    impaginato.endLayout();
    return altezza;
}

// A message with a list, or a message too tall for its screen, bounded by
// the screen. Whatever does not fit goes into one scrollable area, its lines
// wrapped at the area's width, so that every part of it can be read.
class FinestraElenco : public QDialog {
public:
    FinestraElenco(QWidget *parent, const QString &titolo, const QString &testo, const QStringList &elenco,
                   const QString &domanda, int stile, Contenuto contenuto, const QString &daSalvare)
        : QDialog(parent), defs_(buttonsFor(stile)), testo_(testo), elenco_(elenco), domanda_(domanda),
          daSalvare_(daSalvare), comeTesto_(contenuto == Contenuto::Testo)
    {
        setWindowFlags(FlagFinestraFissa);
        setWindowTitle(titolo);
        auto *griglia = new QGridLayout(this);
        griglia->setHorizontalSpacing(12);

        icona_ = new QLabel(this);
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
            icona_->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(lato, lato));
        }
        icona_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        griglia->addWidget(icona_, 0, 0, 4, 1);

        new AppuntiFedeli(this);
        lblTesto_ = new QLabel(TestoACapo(righeSemplici(testo)), this);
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
        for (const QString &v : elenco)
            voci_ << righeSemplici(v);
        lista_ = new QPlainTextEdit(this);
        lista_->setObjectName(QLatin1String(NomeElenco));
        lista_->setReadOnly(true);
        lista_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        lista_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        lista_->setTabChangesFocus(true);
        griglia->addWidget(lista_, 1, 1);

        lblConteggio_ = new QLabel(this);
        lblConteggio_->setObjectName(QLatin1String(NomeConteggioElenco));
        lblConteggio_->setWordWrap(true);
        griglia->addWidget(lblConteggio_, 2, 1);

        lblDomanda_ = new QLabel(TestoACapo(righeSemplici(domanda)), this);
        lblDomanda_->setObjectName(QLatin1String(NomeDomandaElenco));
        lblDomanda_->setTextFormat(Qt::PlainText);
        lblDomanda_->setWordWrap(true);
        lblDomanda_->setVisible(!domanda.isEmpty());
        griglia->addWidget(lblDomanda_, 3, 1);

        // The save button on the left of the bottom row, the answers on its right.
        auto *riga = new QHBoxLayout;
        auto *salva = new QPushButton(comeTesto_ ? QStringLiteral("Salva testo...") : QStringLiteral("Salva elenco..."),
                                      this);
        salva->setObjectName(QLatin1String(NomeSalvaElenco));
        salva->setAutoDefault(false);
        connect(salva, &QPushButton::clicked, this, &FinestraElenco::salva);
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
        riempi(false, false);
        dimensiona();
    }

    MsgAnswer risposta(int style) const
    {
        if (scelta_ >= 0)
            return defs_[scelta_].answer;
        return escape_ >= 0 ? defs_[escape_].answer : defaultAnswer(style);
    }

private:
    // Puts the items into the scrollable area, after the opening and before
    // the question when these are to be read there too, and notes the
    // line on which each item ends.
    void riempi(bool aperturaDentro, bool domandaDentro)
    {
        QStringList righe;
        if (aperturaDentro)
            righe << righeSemplici(testo_).split(u'\n') << QString();
        fineVoci_.clear();
        for (qsizetype i = 0; i < voci_.size(); ++i) {
            if (i > 0 && suPiuRighe_)
                righe << QString();
            righe << voci_[i].split(u'\n');
            fineVoci_ << int(righe.size()) - 1;
        }
        if (domandaDentro)
            righe << QString() << righeSemplici(domanda_).split(u'\n');
        lista_->setPlainText(righe.join(u'\n'));
    }

    // The width in which the area's lines wrap, with or without its scroll bar.
    qreal larghezzaRighe(bool conBarra) const
    {
        int vista = lista_->contentsRect().width();
        if (conBarra) {
            vista -= lista_->verticalScrollBar()->sizeHint().width();
            if (lista_->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, lista_))
                vista -= lista_->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, lista_);
        }
        return vista - 2 * lista_->document()->documentMargin();
    }

    // Where each line of the area ends, from the top of its text, when its
    // lines wrap at `larghezza`.
    QList<qreal> fondiRighe(qreal larghezza) const
    {
        QList<qreal> fondi;
        const QFont font = lista_->document()->defaultFont();
        const QTextOption opzione = lista_->document()->defaultTextOption();
        qreal fondo = 0;
        for (QTextBlock b = lista_->document()->begin(); b.isValid(); b = b.next()) {
            fondo += altezzaParagrafo(b.text(), font, opzione, larghezza);
            fondi << fondo;
        }
        return fondi;
    }

    // Sizes the window to what it shows, as far as the screen's free area
    // allows, and places it on that area.
    void dimensiona()
    {
        const QRect area = schermoPer(parentWidget() ? parentWidget() : this)->availableGeometry();
        // At most four fifths of the screen: the rest is read by scrolling.
        const int altezzaMassima = std::min(area.height() - Cornice, area.height() * 4 / 5);
        const QFontMetrics fm(lista_->font());
        const int riga = fm.lineSpacing();
        const int bordi = lista_->frameWidth() * 2 + int(std::ceil(lista_->document()->documentMargin() * 2)) + 2;
        const int barra = lista_->verticalScrollBar()->sizeHint().width();

        // As wide as the widest line, up to a measure that reads well: longer
        // lines wrap.
        int larghezzaTesto = 0;
        for (const QString &v : std::as_const(voci_))
            for (const QString &r : v.split(u'\n'))
                larghezzaTesto = std::max(larghezzaTesto, fm.horizontalAdvance(r));
        larghezzaTesto = std::min(larghezzaTesto, std::max(fm.averageCharWidth() * 100, 480));
        const QMargins m = layout()->contentsMargins();
        const int colonnaIcona = 12 + std::max(32, style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this));
        int larghezza = std::max({larghezzaTesto + bordi + barra + m.left() + m.right() + colonnaIcona, 440,
                                  LarghezzaPerTitolo(windowTitle())});
        larghezza = std::min(larghezza, area.width() - 16);
        setFixedWidth(larghezza);

        // The count line takes its room before it is known.
        lblConteggio_->setText(comeTesto_ ? QStringLiteral("Scorrere il testo per leggerlo tutto.")
                                          : QStringLiteral("In vista le prime 9999 di 9999: scorrere l'elenco per "
                                                           "le altre 9999."));
        lista_->setFixedHeight(3 * riga + bordi);
        auto altezzaFinestra = [&] {
            layout()->activate();
            return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(larghezza)
                                                 : layout()->totalSizeHint().height();
        };
        altezzaFinestra();

        // An opening or a question too long to stand by the area is read in it.
        const int colonna = lista_->width();
        const bool aperturaDentro = !testo_.isEmpty() && lblTesto_->heightForWidth(colonna) > area.height() / 5;
        const bool domandaDentro = !domanda_.isEmpty() && lblDomanda_->heightForWidth(colonna) > area.height() / 5;
        if (aperturaDentro || domandaDentro) {
            lblTesto_->setVisible(!testo_.isEmpty() && !aperturaDentro);
            lblDomanda_->setVisible(!domanda_.isEmpty() && !domandaDentro);
            riempi(aperturaDentro, domandaDentro);
        }
        const int disponibile = altezzaMassima - (altezzaFinestra() - lista_->height());

        // The lines wrap at the area's width, less its scroll bar when the
        // text is taller than the room it has.
        QList<qreal> fondi = fondiRighe(larghezzaRighe(false));
        const bool scorre = int(std::ceil(fondi.last())) + bordi > disponibile;
        if (scorre)
            fondi = fondiRighe(larghezzaRighe(true));
        // Text that fits has no scroll bar: one shown while the area was
        // laid out at another width would narrow its lines, wrap one that
        // fits, and keep itself there.
        lista_->setVerticalScrollBarPolicy(scorre ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int serve = int(std::ceil(fondi.last())) + bordi;
        const int altezzaLista = std::max(std::min(serve, 3 * riga + bordi), std::min(serve, disponibile));
        lista_->setFixedHeight(altezzaLista);
        conteggio(fondi, altezzaLista - bordi);
        lblConteggio_->setVisible(!lblConteggio_->text().isEmpty());

        const int altezza = std::min(altezzaFinestra(), area.height() - Cornice);
        setFixedSize(larghezza, altezza);
        QRect r(QPoint(), QSize(larghezza, altezza));
        r.moveCenter(area.center());
        r.moveTop(std::max(area.top() + Cornice - 8, r.top()));
        move(r.topLeft());
    }

    // Tells how many items the list holds beyond those wholly in view, or
    // that a text goes on below the view. `fondi`: where each line of the
    // area ends; `vista`: the height of the area's text in view.
    void conteggio(const QList<qreal> &fondi, int vista)
    {
        const bool tuttoInVista = fondi.last() <= vista;
        if (comeTesto_) {
            lblConteggio_->setText(tuttoInVista ? QString() : QStringLiteral("Scorrere il testo per leggerlo tutto."));
            return;
        }
        const int n = int(elenco_.size());
        int visibili = 0;
        while (visibili < n && fondi.value(fineVoci_[visibili]) <= vista)
            ++visibili;
        if (visibili >= n) {
            lblConteggio_->setText(n > 1 ? QStringLiteral("%1 in tutto.").arg(n) : QString());
            if (!tuttoInVista && lblConteggio_->text().isEmpty())
                lblConteggio_->setText(QStringLiteral("Scorrere il testo per leggerlo tutto."));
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

    void salva()
    {
        const QString cosa = comeTesto_ ? QStringLiteral("testo") : QStringLiteral("elenco");
        const QString filtroTesto = QStringLiteral("File di testo (*.txt)");
        const QString estensione = QStringLiteral("txt");
        QFileDialog dialogo(this, QStringLiteral("Salva ") + cosa, QDir::home().filePath(cosa + QStringLiteral(".txt")),
                            filtroTesto + QStringLiteral(";;Tutti i file (*)"));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension takes the one of the chosen
        // filter, as the user sees it there; "Tutti i file" adds none.
        dialogo.setDefaultSuffix(estensione);
        connect(&dialogo, &QFileDialog::filterSelected, &dialogo, [&](const QString &filtro) {
            dialogo.setDefaultSuffix(filtro == filtroTesto ? estensione : QString());
        });
        CicloFinestra ciclo(&dialogo);
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return;
        QString percorso = dialogo.selectedFiles().constFirst();
        if (percorso.isEmpty())
            return;
        // Not every platform's dialog adds it: the name is completed here,
        // and a file of the completed name, which that dialog did not ask
        // about, is replaced only when the user says so.
        if (dialogo.selectedNameFilter() == filtroTesto && !QFileInfo(percorso).fileName().contains(u'.')
            && !QFileInfo(percorso).isDir()) {
            percorso += u'.' + estensione;
            if (QFileInfo::exists(percorso)
                && QMessageBox::question(this, windowTitle(),
                                         QStringLiteral("Il file %1 esiste già: sostituirlo?")
                                             .arg(QDir::toNativeSeparators(percorso)))
                       != QMessageBox::Yes)
                return;
        }
        QSaveFile file(percorso);
        // Lines end with CR LF, as the program's other text files.
        const QByteArray byte =
            (righeSemplici(daSalvare_).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(byte) != byte.size() || !file.commit())
            QMessageBox::critical(this, windowTitle(),
                                  QStringLiteral("Impossibile salvare l'%1 nel file %2: %3")
                                      .arg(cosa, QDir::toNativeSeparators(percorso), fv::outside::fileReason(file)));
    }

    QList<ButtonDef> defs_;
    QList<QPushButton *> pulsanti_;
    QString testo_;
    QStringList elenco_;
    QStringList voci_; // the items with plain line ends
    QString domanda_;
    QString daSalvare_;
    bool comeTesto_ = false;
    QLabel *icona_ = nullptr;
    QLabel *lblTesto_ = nullptr;
    QPlainTextEdit *lista_ = nullptr;
    QLabel *lblConteggio_ = nullptr;
    QLabel *lblDomanda_ = nullptr;
    QList<int> fineVoci_; // the last line of each item in the area
    bool suPiuRighe_ = false;
    int scelta_ = -1;
    int escape_ = -1;
};

// A plain message too tall for its screen. A message box wraps its text
// at no more than 500 pixels, less its icon and margins.
bool troppoAlta(const QString &testo, const QWidget *parent)
{
    const QRect area = schermoPer(parent)->availableGeometry();
    const QFontMetrics fm(QApplication::font());
    const int larghezza = std::min(area.width() / 2, 500) - 100;
    const int altezza = fm.boundingRect(QRect(0, 0, larghezza, 1 << 20), Qt::TextWordWrap, testo).height();
    return altezza + 160 > area.height() - Cornice;
}

// The parts of a plain message too tall for its screen: a short last
// paragraph of a question stays by the buttons and a short first line
// opens it; all the rest, whatever its line ends, is read by scrolling.
struct PartiMessaggio {
    QString apertura;
    QString corpo;
    QString domanda;
};

PartiMessaggio partiMessaggio(const QString &text, int style)
{
    PartiMessaggio p;
    QString corpo = righeSemplici(text);
    while (corpo.endsWith(u'\n'))
        corpo.chop(1);
    const qsizetype ultimo = corpo.lastIndexOf(QStringLiteral("\n\n"));
    if (buttonsFor(style).size() > 1 && ultimo > 0) {
        const QString domanda = corpo.mid(ultimo + 2);
        if (!domanda.trimmed().isEmpty() && domanda.count(u'\n') < 5 && domanda.size() <= 400) {
            p.domanda = domanda;
            corpo.truncate(ultimo);
        }
    }
    const qsizetype primaRiga = corpo.indexOf(u'\n');
    if (primaRiga > 0 && primaRiga <= 200) {
        p.apertura = corpo.left(primaRiga);
        corpo.remove(0, primaRiga);
        while (corpo.startsWith(u'\n'))
            corpo.remove(0, 1);
    }
    p.corpo = corpo;
    return p;
}

} // namespace

QWidget *ProprietarioMessaggio()
{
    QWidget *proprietario = QApplication::activeWindow();
    while (proprietario && proprietario->property(FinestraDiPassaggio).toBool())
        proprietario = proprietario->parentWidget() ? proprietario->parentWidget()->window() : nullptr;
    return proprietario;
}

MsgAnswer QtInteraction::messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda,
                                          int style, const QString &title)
{
    FinestraElenco finestra(ProprietarioMessaggio(), title.isEmpty() ? applicationTitle() : title, text, elenco,
                            domanda, style, Contenuto::Elenco, TestoConElenco(text, elenco, domanda));
    CicloFinestra ciclo(&finestra);
    finestra.exec();
    return finestra.risposta(style);
}

MsgAnswer QtInteraction::messageBox(const QString &text, int style, const QString &title)
{
    if (troppoAlta(TestoACapo(righeSemplici(text)), ProprietarioMessaggio())) {
        const PartiMessaggio p = partiMessaggio(text, style);
        FinestraElenco finestra(ProprietarioMessaggio(), title.isEmpty() ? applicationTitle() : title,
                                p.apertura, {p.corpo}, p.domanda, style, Contenuto::Testo, text);
        CicloFinestra ciclo(&finestra);
        finestra.exec();
        return finestra.risposta(style);
    }
    ConTitoloIntero<QMessageBox> box(ProprietarioMessaggio());
    box.setWindowFlags(FlagFinestraFissa);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Texts use CR LF line breaks (as the records and files do): show plain breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Long names wrap; a copy of the message gives its text as it is.
    box.setText(TestoACapo(shown));
    new AppuntiFedeli(&box);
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
    {
        CicloFinestra ciclo(&box);
        box.exec();
    }
    for (int i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return defs[i].answer;
    return escape >= 0 ? defs[escape].answer : defaultAnswer(style);
}

std::optional<QString> QtInteraction::inputBox(const QString &prompt, const QString &title,
                                               const QString &defaultText)
{
    ConTitoloIntero<QInputDialog> dlg(ProprietarioMessaggio());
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
    CicloFinestra ciclo(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

} // namespace fv
