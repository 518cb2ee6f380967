#include "classlib/ui/FVControls.h"

#include "classlib/FVCodiceFiscale.h"
#include "classlib/SegnaleAcustico.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>

using fv::Currency;

namespace {

constexpr quint32 GialloChiaro = 0xC0FFFF;
constexpr quint32 RossoChiaro = 0xC0C0FF;
constexpr int SenzaLimite = 32767; // a line edit's own default maximum length
constexpr int MassimoVoci = 255;   // entries of a formula or dependent list

bool cifra(QChar c) { return c >= u'0' && c <= u'9'; }

// The blanks before a text: dropped when it is stored, so they take no room
// of the box's length.
int spaziIniziali(const QString &t)
{
    int n = 0;
    while (n < t.size() && t[n] == u' ')
        ++n;
    return n;
}
bool letteraAZ(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A text that is written like an amount (digits with the separators and a
// sign) whatever its size.
bool sembraImporto(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?[0-9.]*,?[0-9]*-?\\s*$"));
    return re.match(t).hasMatch() && std::any_of(t.begin(), t.end(), cifra);
}

// An amount from any value a caller may hand over.
std::optional<Currency> importoDa(const QVariant &v)
{
    return fv::importoDiValore(v);
}

// A check box's value: 0 unchecked, 1 checked, 2 greyed.
int statoCheck(const QCheckBox *c)
{
    if (!c)
        return 0;
    switch (c->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

std::optional<QDate> dataDa(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().isValid() ? std::optional<QDate>(v.toDate()) : std::nullopt;
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QString)
        return fv::italiano::parseDate(v.toString());
    return std::nullopt;
}

std::optional<double> numeroDa(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return double(v.value<Currency>().raw()) / Currency::Scale;
    if (v.metaType().id() == QMetaType::QString)
        return fv::italiano::parseNumber(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// "0.00"-style formatting of a number with `decimali` decimals, no thousands
// separator; nullopt when the text is no number.
std::optional<QString> formattaNumero(const QString &testo, int decimali)
{
    if (testo.trimmed().isEmpty())
        return std::nullopt;
    if (auto a = fv::italiano::parseAmount(testo)) {
        const int d4 = std::min(decimali, 4);
        try {
            QString s = fv::italiano::formatAmount(a->roundedHalfUp(d4), d4, false);
            if (decimali > 4)
                s += QString(decimali - 4, u'0');
            return s;
        } catch (const fv::FvError &) {
        }
    }
    if (auto n = fv::italiano::parseNumber(testo)) {
        QString s = QString::number(*n, 'f', decimali);
        s.replace(u'.', u',');
        return s;
    }
    return std::nullopt;
}

// The largest (or smallest) amount that a field with `decimali` decimals can
// hold once rounded: beyond it the rounding leaves the amount range.
Currency estremoImporto(int decimali, bool massimo)
{
    int64_t passo = 1;
    for (int i = std::clamp(decimali, 0, 4); i < 4; ++i)
        passo *= 10;
    const int64_t r = massimo ? INT64_MAX : INT64_MIN;
    return Currency::fromRaw(r - r % passo);
}

// Length of a VAT number by its country prefix.
int lunghezzaPartitaIva(const QString &testo)
{
    const QString p = testo.left(2);
    static const QStringList l10 = {"FI", "IE", "LU", "MT", "SI", "HU"};
    static const QStringList l12 = {"PL", "CZ", "SK"};
    static const QStringList l13 = {"FR", "IT", "LV"};
    static const QStringList l14 = {"GB", "LT", "NL", "SE"};
    if (l10.contains(p))
        return 10;
    if (l12.contains(p))
        return 12;
    if (l13.contains(p))
        return 13;
    if (l14.contains(p))
        return 14;
    return 11; // AT, BE, CY, DK, EE, DE, EL, PT, ES and an Italian number
}

// The next (or previous) widget that a Tab (Shift+Tab) gives the focus to.
QWidget *prossimoInTab(QWidget *w, bool avanti)
{
    QWidget *x = w;
    for (int i = 0; i < 10000; ++i) {
        x = avanti ? x->nextInFocusChain() : x->previousInFocusChain();
        if (!x || x == w)
            return nullptr;
        if (x->window() == w->window() && x->isEnabled() && x->isVisibleTo(w->window())
            && (x->focusPolicy() & Qt::TabFocus) && !x->focusProxy())
            return x;
    }
    return nullptr;
}

// The message of a total that could not be worked out.
QString testoErroreCalcolo(const fv::FvError &e)
{
    return e.number() == fv::ErrDivisionByZero ? QStringLiteral("Divisione per zero") : QStringLiteral("Overflow");
}

bool causaConvalida(const QWidget *w)
{
    if (!w)
        return true;
    const QVariant v = w->property(FVControls::ProprietaConvalida);
    return !v.isValid() || v.toBool();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and binding

void FVControls::SenzaConvalida(QWidget *w)
{
    if (w)
        w->setProperty(ProprietaConvalida, false);
}

QString FVControls::TestoDi(const QVariant &v)
{
    return fv::testoDiValore(v).trimmed();
}

FVControls::FVControls(QObject *parent) : QObject(parent) {}

FVControls::FVControls(QWidget *controllo, enumSTILE stile, QObject *parent) : QObject(parent)
{
    FVOggetto(controllo);
    Stile(stile);
}

FVControls::~FVControls()
{
    tipMessaggio_.reset();
    tipRicerca_.reset();
    slega();
    for (const DatiFormula &f : std::as_const(formule_))
        if (f.campo)
            f.campo->fonti_.removeIf([this](const DatiFormula &x) { return x.campo == this || !x.campo; });
    for (const DatiFormula &f : std::as_const(fonti_))
        if (f.campo)
            f.campo->formule_.removeIf([this](const DatiFormula &x) { return x.campo == this || !x.campo; });
}

// Text that reaches the field other than by a key (pasted, dropped, or from
// the edit menu) obeys the same rules as typed text: an edit that would bring
// in a character the field does not take is refused whole, and letters are
// turned to capitals or small letters as typing turns them.
class FVControls::FiltroTesto : public QValidator {
public:
    explicit FiltroTesto(FVControls *campo) : QValidator(campo), campo_(campo) {}
    State validate(QString &testo, int &) const override
    {
        if (campo_->maiuscolo_ || campo_->minuscolo_)
            for (QChar &c : testo)
                c = campo_->maiuscolo_ ? c.toUpper() : c.toLower();
        // A text that some other way left with characters the field does not
        // take can still be edited: only new ones are refused.
        if (campo_->caratteriRifiutati(testo) <= campo_->caratteriRifiutati(campo_->testoAccettato_))
            return Acceptable;
        // Told once the line edit is done with the edit it refused.
        QMetaObject::invokeMethod(
            campo_, [c = QPointer<FVControls>(campo_)] { if (c) c->rifiutaIncollato(); }, Qt::QueuedConnection);
        return Invalid;
    }

private:
    FVControls *campo_;
};

void FVControls::rifiutaIncollato()
{
    EmettiSegnaleAcustico();
    if (!haFuoco_)
        return;
    QString ammessi;
    switch (stile_) {
    case FvTextBoxVALUTA: ammessi = QStringLiteral("solo un importo: cifre, virgola, punto e segno meno"); break;
    case FvTextBoxNUMERI: ammessi = QStringLiteral("solo cifre, virgola e punto"); break;
    case FvTextBoxDATA: ammessi = QStringLiteral("solo una data: cifre e barre (gg/mm/aaaa)"); break;
    case FvTextBoxCODICEFISCALE:
    case FvTextBoxCODICEALFANUMERICO: ammessi = QStringLiteral("solo lettere e cifre"); break;
    case FvTextBoxPARTITAIVA: ammessi = QStringLiteral("solo cifre, dopo la sigla del paese"); break;
    default: ammessi = QStringLiteral("solo caratteri che si possono stampare"); break;
    }
    ToolTipMessage(QStringLiteral("Testo non incollato: il campo accetta ") + ammessi, descrizione_, TTIconWarning,
                   true);
}

int FVControls::caratteriRifiutati(const QString &t) const
{
    int rifiutati = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        bool ammesso = c.unicode() >= 32 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F)
                       && fv::cp1252::code(c) >= 0 && !(c == u'\'' && disabilitaApostrofo_);
        if (ammesso) {
            switch (stile_) {
            case FvTextBoxVALUTA:
                ammesso = cifra(c) || c == u',' || c == u'.' || c == u'-' || c == u' ';
                break;
            case FvTextBoxNUMERI:
                ammesso = cifra(c) || c == u',' || c == u'.' || c == u' ';
                break;
            case FvTextBoxDATA:
                ammesso = cifra(c) || c == u'/';
                break;
            case FvTextBoxCODICEFISCALE:
            case FvTextBoxCODICEALFANUMERICO:
                ammesso = cifra(c) || letteraAZ(c);
                break;
            case FvTextBoxPARTITAIVA:
                // A country prefix, then digits.
                ammesso = cifra(c) || (letteraAZ(c) && i <= 2);
                break;
            default:
                break;
            }
        }
        rifiutati += !ammesso;
    }
    return rifiutati;
}

void FVControls::slega()
{
    sorvegliaClic(false);
    if (QLineEdit *le = editor(); le && filtroTesto_ && le->validator() == filtroTesto_)
        le->setValidator(nullptr);
    for (const auto &c : std::as_const(connessioni_))
        disconnect(c);
    connessioni_.clear();
    if (controllo_)
        controllo_->removeEventFilter(this);
    if (cmbFv_ && cmbFv_->lineEdit())
        cmbFv_->lineEdit()->removeEventFilter(this);
    controllo_ = nullptr;
    txtFV_ = nullptr;
    cmbFv_ = nullptr;
    chkFV_ = nullptr;
    optFv_ = nullptr;
    tipo_ = Tipo::Nessuno;
    haFuoco_ = false;
}

FVControls &FVControls::FVOggetto(QWidget *controllo)
{
    slega();
    tipoControllo_.clear();
    if (controllo) {
        controllo_ = controllo;
        if (auto *le = qobject_cast<QLineEdit *>(controllo)) {
            tipo_ = Tipo::TextBox;
            tipoControllo_ = QStringLiteral("TextBox");
            txtFV_ = le;
            connessioni_ << connect(le, &QLineEdit::textChanged, this, &FVControls::txtFV_Change);
        } else if (auto *cb = qobject_cast<QComboBox *>(controllo)) {
            tipo_ = Tipo::ComboBox;
            tipoControllo_ = QStringLiteral("ComboBox");
            cmbFv_ = cb;
            connessioni_ << connect(cb, &QComboBox::editTextChanged, this, &FVControls::cmbFv_Change);
            connessioni_ << connect(cb, &QComboBox::activated, this, &FVControls::cmbFv_Click);
            // The list follows its lines, however they are added.
            if (QAbstractItemModel *m = cb->model()) {
                connessioni_ << connect(m, &QAbstractItemModel::rowsInserted, this, &FVControls::adattaTendina);
                connessioni_ << connect(m, &QAbstractItemModel::dataChanged, this, &FVControls::adattaTendina);
            }
            if (cb->lineEdit())
                cb->lineEdit()->installEventFilter(this);
        } else if (auto *ck = qobject_cast<QCheckBox *>(controllo)) {
            tipo_ = Tipo::CheckBox;
            tipoControllo_ = QStringLiteral("CheckBox");
            chkFV_ = ck;
            connessioni_ << connect(ck, &QCheckBox::stateChanged, this, &FVControls::chkFV_Click);
        } else if (auto *rb = qobject_cast<QRadioButton *>(controllo)) {
            tipo_ = Tipo::OptionButton;
            tipoControllo_ = QStringLiteral("OptionButton");
            optFv_ = rb;
            connessioni_ << connect(rb, &QRadioButton::toggled, this, &FVControls::optFv_Click);
        } else {
            // Another kind is known by name only.
            tipo_ = Tipo::Altro;
            tipoControllo_ = QString::fromLatin1(controllo->metaObject()->className());
            controllo_ = nullptr;
        }
        if (controllo_) {
            controllo_->installEventFilter(this);
            haFuoco_ = controllo_->hasFocus();
            sorvegliaClic(haFuoco_);
        }
        larghezzaCombo_ = 0;
        adattaTendina();
        if (QLineEdit *le = editor()) {
            if (!filtroTesto_)
                filtroTesto_ = new FiltroTesto(this);
            testoAccettato_ = le->text();
            connessioni_ << connect(le, &QLineEdit::textChanged, this, [this](const QString &t) {
                testoAccettato_ = t;
                if (!sopprimiModifica_)
                    zeroIniziale_ = false;
            });
            le->setValidator(filtroTesto_);
        }
    }
    valorePrecedente_ = Currency();
    sfondoInput_ = GialloChiaro;
    navigazione_ = true;
    limitiAttivi_ = true;
    minimo_ = Limite();
    massimo_ = Limite();
    return *this;
}

QWidget *FVControls::FVOggetto() const { return controllo_; }

enumSTILE FVControls::Stile() const { return haTesto() ? stile_ : FvTextBoxNORMALE; }

FVControls &FVControls::Stile(enumSTILE s)
{
    if (!haTesto())
        return *this;
    stile_ = s;
    minimo_ = Limite();
    massimo_ = Limite();
    switch (s) {
    case FvTextBoxVALUTA:
        decimali_ = 2;
        break;
    case FvTextBoxDATA:
        Lunghezza(10);
        break;
    case FvTextBoxPATH:
        if (txtFV_ && !txtFV_->completer()) {
            auto *completamento = new QCompleter(txtFV_);
            auto *modello = new QFileSystemModel(completamento);
            modello->setRootPath(QString());
            completamento->setModel(modello);
            txtFV_->setCompleter(completamento);
        }
        break;
    case FvTextBoxCODICEFISCALE:
        maiuscolo_ = true;
        Lunghezza(16);
        break;
    case FvTextBoxPARTITAIVA:
        maiuscolo_ = true;
        Lunghezza(11);
        break;
    default:
        break;
    }
    return *this;
}

FVControls &FVControls::Decimali(int d)
{
    decimali_ = std::clamp(d, 0, 255);
    return *this;
}

FVControls &FVControls::TuttoMaiuscolo(bool b)
{
    maiuscolo_ = b;
    if (b)
        minuscolo_ = false;
    return *this;
}

FVControls &FVControls::TuttoMinuscolo(bool b)
{
    minuscolo_ = b;
    if (b)
        maiuscolo_ = false;
    return *this;
}

void FVControls::impostaMaxLength(int n)
{
    // A line edit's maximum length of 0 would refuse every character.
    if (QLineEdit *le = editor())
        le->setMaxLength(n > 0 ? std::min(stanza(n, le->text()), SenzaLimite) : SenzaLimite);
}

int FVControls::stanza(int n, const QString &t) const
{
    // In a text box the length counts from the first character that is not
    // a blank: a name typed after blanks keeps every letter. A list's line
    // gives its code in its first characters, blanks included.
    return n + (txtFV_ ? spaziIniziali(t) : 0);
}

void FVControls::adattaMaxLength(const QString &t)
{
    // A VAT number's room follows its country prefix (txtFV_Change); a
    // list's line is cut where its code ends, blanks before it included.
    if (lunghezza_ == 0 || stile_ == FvTextBoxPARTITAIVA || !txtFV_)
        return;
    txtFV_->setMaxLength(std::min(stanza(lunghezza_, t), SenzaLimite));
}

FVControls &FVControls::Lunghezza(int n)
{
    lunghezza_ = std::max(0, n);
    if (haTesto())
        impostaMaxLength(lunghezza_);
    return *this;
}

FVControls &FVControls::LarghezzaCombo(int pixel)
{
    larghezzaCombo_ = pixel;
    adattaTendina();
    return *this;
}

void FVControls::adattaTendina()
{
    QAbstractItemView *v = cmbFv_ ? cmbFv_->view() : nullptr;
    if (!v)
        return;
    // At least the width asked for, and never narrower than the longest
    // line with the list's frame, scroll bar and item margins.
    int piuLunga = 0;
    for (int i = 0; i < cmbFv_->count(); ++i)
        piuLunga = std::max(piuLunga, v->fontMetrics().horizontalAdvance(cmbFv_->itemText(i)));
    const int contorno = 2 * v->frameWidth() + v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v) + 16;
    v->setMinimumWidth(std::max(larghezzaCombo_, piuLunga > 0 ? piuLunga + contorno : 0));
}

FVControls &FVControls::ScrollBar(QAbstractSlider *barra)
{
    scrollBar_ = barra;
    return *this;
}

// ---------------------------------------------------------------------------
// Bounds

bool FVControls::convertiLimite(const QVariant &v, Limite &out) const
{
    switch (stile_) {
    case FvTextBoxVALUTA:
        if (auto a = importoDa(v)) {
            out.genere = Limite::Importo;
            out.importo = *a;
            return true;
        }
        return false;
    case FvTextBoxDATA:
        if (auto d = dataDa(v)) {
            out.genere = Limite::Data;
            out.data = *d;
            return true;
        }
        return false;
    case FvTextBoxNUMERI:
        if (auto n = numeroDa(v)) {
            out.genere = Limite::Numero;
            out.numero = float(*n);
            return true;
        }
        return false;
    default:
        return false;
    }
}

QVariant FVControls::variantDi(const Limite &l)
{
    switch (l.genere) {
    case Limite::Importo: return QVariant::fromValue(l.importo);
    case Limite::Data: return l.data;
    case Limite::Numero: return l.numero;
    default: return QVariant();
    }
}

QString FVControls::testoImporto(Currency a) const
{
    const int d = std::min(decimali_, 4);
    try {
        a = a.rounded(d);
    } catch (const fv::FvError &) {
    }
    QString t = fv::italiano::formatAmount(a, d);
    if (decimali_ > 4)
        t += QString(decimali_ - 4, u'0');
    return t;
}

std::optional<Currency> FVControls::importoVisibile(bool negativo) const
{
    QLineEdit *le = txtFV_;
    if (!le || !le->isVisible())
        return std::nullopt;
    // The room for the text, as the line edit lays it out.
    QStyleOptionFrame opt;
    opt.initFrom(le);
    opt.rect = le->contentsRect();
    opt.lineWidth = le->hasFrame() ? le->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, le) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    constexpr int MargineOrizzontale = 2; // the line edit's own, each side
    const int spazio = le->style()->subElementRect(QStyle::SE_LineEditContents, &opt, le)
                           .marginsRemoved(le->textMargins())
                           .width()
                       - 2 * MargineOrizzontale;
    const QFontMetrics fm(le->font());
    const Currency estremo = estremoImporto(decimali_, !negativo);
    // Every digit is as wide as the others: the widest amount of n digits
    // is all nines.
    const int d = std::clamp(decimali_, 0, 4);
    int64_t frazione = 0;
    for (int i = 0, p = Currency::Scale / 10; i < d; ++i, p /= 10)
        frazione += 9 * p;
    int64_t intero = 999999999999999; // fifteen digits: the range of an amount
    for (; intero > 0; intero /= 10) {
        Currency a = estremo;
        if (intero <= (INT64_MAX - frazione) / Currency::Scale) {
            const Currency nove = Currency::fromRaw(intero * Currency::Scale + frazione);
            a = negativo ? std::max(-nove, estremo) : std::min(nove, estremo);
        }
        if (fm.horizontalAdvance(testoImporto(a)) <= spazio)
            return a;
    }
    return Currency();
}

QString FVControls::testoLimite(const Limite &l) const
{
    switch (l.genere) {
    case Limite::Importo: return testoImporto(l.importo);
    case Limite::Data: return fv::italiano::formatDate(l.data);
    case Limite::Numero: return fv::testoDiValore(QVariant(l.numero));
    default: return QString();
    }
}

FVControls &FVControls::ValoreMassimo(const QVariant &v)
{
    if (haTesto()) {
        Limite l;
        if (convertiLimite(v, l))
            massimo_ = l;
    }
    return *this;
}

FVControls &FVControls::ValoreMinimo(const QVariant &v)
{
    if (haTesto()) {
        Limite l;
        if (convertiLimite(v, l))
            minimo_ = l;
    }
    return *this;
}

QVariant FVControls::ValoreMassimo() const { return haTesto() ? variantDi(massimo_) : QVariant(); }
QVariant FVControls::ValoreMinimo() const { return haTesto() ? variantDi(minimo_) : QVariant(); }

// ---------------------------------------------------------------------------
// Text of the control

QLineEdit *FVControls::editor() const
{
    if (txtFV_)
        return txtFV_;
    if (cmbFv_)
        return cmbFv_->lineEdit();
    return nullptr;
}

QString FVControls::testo() const
{
    if (txtFV_)
        return txtFV_->text();
    if (cmbFv_)
        return cmbFv_->currentText();
    return QString();
}

void FVControls::scriviTesto(const QString &t)
{
    // A line edit cuts a text longer than its room: a value after blanks
    // keeps its end.
    adattaMaxLength(t);
    if (txtFV_) {
        if (txtFV_->text() != t)
            txtFV_->setText(t);
    } else if (cmbFv_ && cmbFv_->isEditable()) {
        if (cmbFv_->currentText() != t)
            cmbFv_->setEditText(t);
    }
    // A value written into a field that is not being edited shows from its
    // start: a value wider than the field hides its end, never its start.
    if (QLineEdit *le = editor(); le && !le->hasFocus() && !(controllo_ && controllo_->hasFocus()))
        le->setCursorPosition(0);
}

void FVControls::selezionaTutto()
{
    if (QLineEdit *le = editor())
        le->selectAll();
}

QVariant FVControls::valoreControllo() const
{
    switch (tipo_) {
    case Tipo::TextBox:
    case Tipo::ComboBox:
        return testo();
    case Tipo::CheckBox:
        return statoCheck(chkFV_);
    case Tipo::OptionButton:
        return optFv_ ? optFv_->isChecked() : false;
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------------------
// Value

QVariant FVControls::Valore() const
{
    switch (tipo_) {
    case Tipo::TextBox:
    case Tipo::ComboBox:
        switch (stile_) {
        case FvTextBoxVALUTA:
            return QVariant::fromValue(valoreCorrente_);
        case FvTextBoxDATA: {
            const QString t = testo().trimmed();
            if (t.isEmpty())
                return QString();
            if (auto d = fv::italiano::parseDate(t))
                return *d;
            return QVariant();
        }
        case FvTextBoxNOINPUT:
            return QVariant();
        default:
            return testo();
        }
    case Tipo::CheckBox:
        return statoCheck(chkFV_);
    case Tipo::OptionButton:
        return optFv_ ? optFv_->isChecked() : false;
    default:
        return QVariant();
    }
}

FVControls &FVControls::Valore(const QVariant &v)
{
    AssegnaValore(v, true);
    return *this;
}

std::optional<Currency> FVControls::importoDelTesto(const QString &t) const
{
    std::optional<Currency> a = fv::italiano::parseAmount(t);
    if (a) {
        try {
            (void)a->rounded(std::min(decimali_, 4));
        } catch (const fv::FvError &) {
            a.reset(); // rounded to the field's decimals it leaves the range
        }
    }
    return a;
}

Currency FVControls::Importo() const
{
    if (haTesto() && stile_ == FvTextBoxVALUTA)
        return valoreCorrente_;
    const QVariant v = Valore();
    if (v.metaType().id() == QMetaType::QDate)
        return Currency();
    return importoDa(v).value_or(Currency());
}

void FVControls::AssegnaValore(QVariant valore, bool segnaModifica)
{
    if (!valore.isValid() || valore.isNull())
        valore = QString();
    // The amount this field gave its totals before: an assignment that leaves
    // it as it was (the check of an untouched field, a reload) leaves the
    // totals alone, so that a total shown from its stored value while its
    // sources are empty survives until one of them really changes.
    const Currency prima = Importo();
    sopprimiModifica_ = !segnaModifica;
    auto ripristina = qScopeGuard([this] { sopprimiModifica_ = false; });

    if (haTesto()) {
        QString t = TestoDi(valore);
        if (valore.metaType().id() == QMetaType::QString)
            t = valore.toString(); // text is written as it is, blanks included
        switch (stile_) {
        case FvTextBoxVALUTA: {
            valorePrecedente_ = valoreCorrente_;
            valoreCorrente_ = Currency();
            const int d = std::min(decimali_, 4);
            std::optional<Currency> a = importoDa(valore);
            bool fuoriScala = false;
            if (a) {
                try {
                    valoreCorrente_ = a->rounded(d);
                } catch (const fv::FvError &) {
                    fuoriScala = true;
                }
            } else if (valore.metaType().id() == QMetaType::QString && sembraImporto(t)) {
                fuoriScala = true; // written as an amount, but beyond the range
            }
            // An amount beyond the range keeps its text, so that the check
            // refuses it instead of turning it into 0.
            if (!fuoriScala) {
                t = fv::italiano::formatAmount(valoreCorrente_, d);
                if (decimali_ > 4)
                    t += QString(decimali_ - 4, u'0');
            }
            break;
        }
        case FvTextBoxDATA:
            if (auto dt = dataDa(valore))
                t = fv::italiano::formatDate(*dt);
            break;
        case FvTextBoxPARTITAIVA:
            // A country prefix in either case: the text is upper-cased below,
            // and a line edit would cut a longer text to its maximum length.
            if (!t.isEmpty() && letteraAZ(t.at(0)) && txtFV_)
                txtFV_->setMaxLength(14);
            break;
        case FvTextBoxNUMERI:
            if (decimali_ > 0)
                if (auto s = formattaNumero(t, decimali_))
                    t = *s;
            break;
        default:
            break;
        }
        if (maiuscolo_)
            t = t.toUpper();
        if (minuscolo_)
            t = t.toLower();
        scriviTesto(t);
    } else if (tipo_ == Tipo::CheckBox && chkFV_) {
        std::optional<Currency> n = importoDa(valore);
        if (!n && valore.metaType().id() == QMetaType::QString && valore.toString().trimmed().isEmpty())
            n = Currency();
        if (n) {
            try {
                // 0 unchecked, 1 checked, 2 greyed.
                switch (n->rounded(0).units()) {
                case 0: chkFV_->setCheckState(Qt::Unchecked); break;
                case 1: chkFV_->setCheckState(Qt::Checked); break;
                case 2: chkFV_->setCheckState(Qt::PartiallyChecked); break;
                default: break;
                }
            } catch (const fv::FvError &) {
            }
        }
    } else if (tipo_ == Tipo::OptionButton && optFv_) {
        std::optional<bool> acceso;
        if (valore.metaType().id() == QMetaType::Bool)
            acceso = valore.toBool();
        else if (auto n = importoDa(valore))
            acceso = !n->isZero();
        if (acceso && *acceso != optFv_->isChecked()) {
            if (*acceso) {
                optFv_->setChecked(true);
            } else {
                // A button of an exclusive group cannot be cleared while the
                // group is exclusive.
                QButtonGroup *gruppo = optFv_->group();
                const bool esclusivo = optFv_->autoExclusive();
                const bool gruppoEsclusivo = gruppo && gruppo->exclusive();
                optFv_->setAutoExclusive(false);
                if (gruppoEsclusivo)
                    gruppo->setExclusive(false);
                optFv_->setChecked(false);
                if (gruppoEsclusivo)
                    gruppo->setExclusive(true);
                optFv_->setAutoExclusive(esclusivo);
            }
        }
    }
    ripristina.dismiss();
    sopprimiModifica_ = false;
    CalcolaFormule(Importo() != prima);
}

QVariant FVControls::ParametriVari(const QVariantList &parametri)
{
    if (parametri.isEmpty())
        return parametri_;
    parametri_ = parametri;
    return QVariant();
}

// ---------------------------------------------------------------------------
// Change and click handlers

void FVControls::txtFV_Change()
{
    adattaMaxLength(testo());
    if (sopprimiModifica_)
        return;
    campoModificato_ = true;
    AttivaCampiDaAzzererare();
    if (stile_ == FvTextBoxPARTITAIVA && txtFV_) {
        const int n = lunghezzaPartitaIva(txtFV_->text());
        txtFV_->setMaxLength(n);
        lunghezza_ = n;
    }
}

void FVControls::cmbFv_Change()
{
    campoModificato_ = true;
    AttivaCampiDaAzzererare();
}

void FVControls::cmbFv_Click()
{
    ControllaLunghezza();
    // A list-only combo box has no edit text whose change would count: the
    // choice of a line is the user's edit.
    if (cmbFv_ && !cmbFv_->isEditable())
        campoModificato_ = true;
}

void FVControls::chkFV_Click()
{
    AzzeraCampi();
    campoModificato_ = true;
}

void FVControls::optFv_Click(bool acceso)
{
    // A radio button clicks when it is switched on.
    if (!acceso)
        return;
    AzzeraCampi();
    campoModificato_ = true;
}

// ---------------------------------------------------------------------------
// Focus, keys and navigation

// Application-wide while a text field has the focus: a click that moves the
// focus elsewhere first checks the field.
class FVControls::FiltroClic : public QObject {
public:
    explicit FiltroClic(FVControls *campo) : campo_(campo) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The press is caught where it reaches the field's window, before the
        // platform hands the focus to the widget under the pointer.
        if (event->type() != QEvent::MouseButtonPress || !campo_->haFuoco_ || !campo_->controllo_)
            return false;
        QWidget *finestra = campo_->controllo_->window();
        if (!finestra || watched != finestra->windowHandle())
            return false;
        const QPoint punto = static_cast<QMouseEvent *>(event)->position().toPoint();
        QWidget *w = finestra->childAt(punto);
        return campo_->cancellaPerClic(w ? w : finestra);
    }

private:
    FVControls *campo_;
};

void FVControls::sorvegliaClic(bool attiva)
{
    if (attiva && haTesto()) {
        if (!filtroClic_)
            filtroClic_ = std::make_unique<FiltroClic>(this);
        qApp->installEventFilter(filtroClic_.get());
    } else if (filtroClic_) {
        qApp->removeEventFilter(filtroClic_.get());
    }
}

bool FVControls::eventFilter(QObject *watched, QEvent *event)
{
    const bool suControllo = controllo_ && (watched == controllo_.data()
                                            || (cmbFv_ && watched == cmbFv_->lineEdit()));
    if (!suControllo)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const auto r = static_cast<QFocusEvent *>(event)->reason();
        // Coming back from a popup or from another window is no arrival.
        if (haFuoco_)
            break;
        haFuoco_ = true;
        sorvegliaClic(true);
        selezionaDopoClic_ = (r == Qt::MouseFocusReason);
        EventoGotFocus();
        break;
    }
    case QEvent::FocusOut: {
        const auto r = static_cast<QFocusEvent *>(event)->reason();
        if (!haFuoco_ || r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason)
            break;
        if (controllo_ && controllo_->hasFocus())
            break;
        haFuoco_ = false;
        sorvegliaClic(false);
        if (cmbFv_)
            ControllaLunghezza();
        EventoLostFocus();
        break;
    }
    case QEvent::MouseButtonRelease:
        // The press of a click that brings the focus has placed the caret:
        // select the whole text once the click is over.
        if (selezionaDopoClic_) {
            selezionaDopoClic_ = false;
            if (navigazione_)
                selezionaTutto();
        }
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (EventoKeyDown(k))
            return true;
        return EventoKeyPress(k);
    }
    default:
        break;
    }
    return false;
}

void FVControls::EventoGotFocus()
{
    validate_ = true;
    if (controllo_) {
        coloreOriginale_ = controllo_->palette();
        riempimentoOriginale_ = controllo_->autoFillBackground();
        QPalette p = controllo_->palette();
        const QColor c = fvColoreBGR(sfondoInput_);
        p.setColor(QPalette::Base, c);
        if (tipo_ == Tipo::CheckBox || tipo_ == Tipo::OptionButton || (cmbFv_ && !cmbFv_->isEditable())) {
            p.setColor(QPalette::Window, c);
            p.setColor(QPalette::Button, c);
            controllo_->setAutoFillBackground(true);
        }
        controllo_->setPalette(p);
        controllo_->update();
    }
    sopprimiModifica_ = true;
    if (haTesto()) {
        QLineEdit *le = editor();
        if (stile_ == FvTextBoxVALUTA && !(sembraImporto(testo()) && !importoDelTesto(testo()))) {
            const int inizio = le ? (le->hasSelectedText() ? le->selectionStart() : le->cursorPosition()) : 0;
            const int lunghezza = le ? int(le->selectedText().size()) : 0;
            const QString semplice = fv::italiano::amountText(valoreCorrente_);
            scriviTesto(semplice);
            zeroIniziale_ = valoreCorrente_.isZero();
            valorePrecedente_ = valoreCorrente_;
            if (le)
                le->setSelection(std::min<int>(inizio, semplice.size()),
                                 std::max<int>(lunghezza, semplice.size()));
        }
        if (navigazione_)
            selezionaTutto();
    }
    sopprimiModifica_ = false;
    if (scrollBar_)
        AutoScroll();
}

void FVControls::EventoLostFocus()
{
    NascondiTooltip();
    if (controllo_) {
        controllo_->setPalette(coloreOriginale_);
        controllo_->setAutoFillBackground(riempimentoOriginale_);
        controllo_->update();
    }
    if (QLineEdit *le = editor())
        le->setCursorPosition(0);
    AssegnaValore(valoreControllo(), false);
}

void FVControls::inviaTab(bool avanti)
{
    if (!controllo_)
        return;
    // Delivered after the handler returns, through the same gate as a key.
    QCoreApplication::postEvent(controllo_, avanti
                                    ? new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier)
                                    : new QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
}

bool FVControls::EventoKeyDown(QKeyEvent *k)
{
    NascondiTooltip();
    const int tasto = k->key();
    const auto mod = k->modifiers();
    const bool ctrlAlt = mod & (Qt::ControlModifier | Qt::AltModifier);

    if ((tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab) && !ctrlAlt) {
        if (!haTesto() || !controllo_)
            return false;
        const bool avanti = tasto == Qt::Key_Tab && !(mod & Qt::ShiftModifier);
        if (!causaConvalida(prossimoInTab(controllo_, avanti)))
            return false;
        return EventoValidate(); // cancelled: the key is swallowed
    }
    if (navigazione_ && (tasto == Qt::Key_Down || tasto == Qt::Key_Up) && !ctrlAlt) {
        if (TestoCorretto())
            inviaTab(tasto == Qt::Key_Down);
        return true;
    }
    if (scrollBar_ && (tasto == Qt::Key_PageDown || tasto == Qt::Key_PageUp)) {
        if (tasto == Qt::Key_PageDown)
            scrollBar_->setValue(std::min(scrollBar_->value() + scrollBar_->pageStep(), scrollBar_->maximum()));
        else
            scrollBar_->setValue(std::max(scrollBar_->value() - scrollBar_->pageStep(), scrollBar_->minimum()));
        return false;
    }
    if (tasto == Qt::Key_F2 || tasto == Qt::Key_F4) {
        if (cmbFv_) {
            if (tasto == Qt::Key_F4)
                return false; // the combo box opens and closes its list itself
            cmbFv_->showPopup();
            return true;
        }
        if (oggettoRicerca_) {
            QObject *o = oggettoRicerca_;
            const char *m = metodoRicerca_.constData();
            QObject *p1 = parametriRicerca_[0], *p2 = parametriRicerca_[1], *p3 = parametriRicerca_[2];
            if (!p1)
                QMetaObject::invokeMethod(o, m);
            else if (!p2)
                QMetaObject::invokeMethod(o, m, Q_ARG(QObject *, p1));
            else if (!p3)
                QMetaObject::invokeMethod(o, m, Q_ARG(QObject *, p1), Q_ARG(QObject *, p2));
            else
                QMetaObject::invokeMethod(o, m, Q_ARG(QObject *, p1), Q_ARG(QObject *, p2), Q_ARG(QObject *, p3));
        }
        return false;
    }
    return false;
}

bool FVControls::EventoKeyPress(QKeyEvent *k)
{
    const int tasto = k->key();
    if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
        if (!navigazione_)
            return false;
        if (TestoCorretto()) {
            if (fuocoInvio_ && fuocoInvio_->isEnabled() && fuocoInvio_->isVisible())
                fuocoInvio_->setFocus(Qt::OtherFocusReason);
            else if (!fuocoInvio_)
                inviaTab(true);
        }
        return true;
    }
    // Shortcuts (Ctrl+V, Ctrl+C, ...) are no typed characters, whatever text
    // the platform gives them; Ctrl+Alt is AltGr on some keyboards and types.
    const auto modificatori = k->modifiers();
    if ((modificatori & (Qt::ControlModifier | Qt::MetaModifier)) && !(modificatori & Qt::AltModifier))
        return false;
    const QString testoTasto = k->text();
    if (testoTasto.size() != 1)
        return false;
    QChar c = testoTasto.at(0);
    if (c.unicode() < 32 || !haTesto())
        return false;
    QLineEdit *le = editor();
    if (!le)
        return false;
    const QString prima = le->text();
    const QChar tipizzato = c;
    // A key the field does not take is refused with the beep.
    const auto rifiuta = [] {
        EmettiSegnaleAcustico();
        return true;
    };

    switch (stile_) {
    case FvTextBoxVALUTA:
    case FvTextBoxNUMERI: {
        if (stile_ == FvTextBoxVALUTA && c == u'-' && !prima.contains(u'-')) {
            if (le->hasSelectedText())
                le->del();
            le->setText(u'-' + le->text());
            le->end(false);
            return true;
        }
        if (c == u',' || c == u'.') {
            if (decimali_ == 0 || prima.contains(u','))
                return rifiuta();
            c = u',';
        } else if (!cifra(c)) {
            return rifiuta();
        }
        // The lone 0 that an empty amount shows on arrival is no digit of
        // what is typed over it, wherever the caret stands: a digit takes
        // its place, a comma follows it. A 0 the user typed stays.
        if (zeroIniziale_ && !le->hasSelectedText() && prima == QStringLiteral("0")) {
            le->setText(c == u',' ? QStringLiteral("0,") : QString(c));
            le->end(false);
            return true;
        }
        break;
    }
    case FvTextBoxDATA:
        if (!cifra(c))
            return rifiuta();
        if (prima.size() == 1 || prima.size() == 4) {
            le->setText(prima + c + u'/');
            le->end(false);
            return true;
        }
        if ((prima.size() == 2 || prima.size() == 5) && !prima.endsWith(u'/')) {
            le->setText(prima + u'/' + c);
            le->end(false);
            return true;
        }
        break;
    case FvTextBoxCODICEFISCALE:
    case FvTextBoxCODICEALFANUMERICO:
        if (!letteraAZ(c) && !cifra(c))
            return rifiuta();
        break;
    case FvTextBoxPARTITAIVA: {
        const int inizio = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
        if (letteraAZ(c)) {
            if (inizio > 2)
                return rifiuta();
        } else if (!cifra(c)) {
            return rifiuta();
        }
        break;
    }
    default:
        break;
    }
    if (c == u'\'' && disabilitaApostrofo_)
        return rifiuta();
    if (maiuscolo_ && c >= u'a' && c <= u'z')
        c = c.toUpper();
    if (minuscolo_ && c >= u'A' && c <= u'Z')
        c = c.toLower();
    if (c == tipizzato)
        return false;
    le->insert(QString(c));
    return true;
}

bool FVControls::cancellaPerClic(QWidget *destinatario)
{
    if (!controllo_ || !controllo_->hasFocus() || destinatario->window() != controllo_->window())
        return false;
    if (destinatario == controllo_ || controllo_->isAncestorOf(destinatario))
        return false;
    // The widget that the click gives the focus to, as the platform finds it.
    QWidget *nuovo = nullptr;
    for (QWidget *w = destinatario; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            nuovo = w;
            break;
        }
        if (w->isWindow())
            break;
    }
    if (!nuovo)
        return false;
    while (nuovo->focusProxy())
        nuovo = nuovo->focusProxy();
    if (nuovo == controllo_ || !causaConvalida(nuovo))
        return false;
    return EventoValidate();
}

void FVControls::ControllaLunghezza()
{
    if (lunghezza_ == 0 || !haTesto())
        return;
    const QString t = testo();
    if (const int massimo = stanza(lunghezza_, t); t.size() > massimo)
        scriviTesto(t.left(massimo));
}

void FVControls::AutoScroll()
{
    if (!scrollBar_ || !controllo_)
        return;
    QWidget *pannello = controllo_->parentWidget();
    QWidget *vista = pannello ? pannello->parentWidget() : nullptr;
    if (!vista)
        return;
    const int t = controllo_->y();
    const int h = controllo_->height();
    const int v = vista->height();
    if (pannello->y() + t + h > v)
        scrollBar_->setValue(std::min(t + 2 * h - v, scrollBar_->maximum()));
    if (t + pannello->y() < 0)
        scrollBar_->setValue(std::max(t - h, scrollBar_->minimum()));
}

void FVControls::FunzioneRicerca(QObject *oggetto, const char *metodo, QObject *param1, QObject *param2,
                                 QObject *param3)
{
    oggettoRicerca_ = oggetto;
    metodoRicerca_ = QByteArray(metodo ? metodo : "");
    parametriRicerca_[0] = param1;
    parametriRicerca_[1] = param2;
    parametriRicerca_[2] = param3;
    if (!tipRicerca_) {
        tipRicerca_ = std::make_unique<FVTooltip>();
        tipRicerca_->Style(TTStandard);
        tipRicerca_->Icon(TTIconInfo);
        tipRicerca_->TipText(QStringLiteral("F4 = Ricerca"));
        tipRicerca_->DelayTime(500);
        tipRicerca_->VisibleTime(1500);
        tipRicerca_->Create(controllo_);
    }
}

// ---------------------------------------------------------------------------
// Checks and messages

bool FVControls::TestoCorretto(bool AutoCorrezione, bool NoErrorMsg)
{
    QString v;
    if (haTesto()) {
        ControllaLunghezza();
        v = testo();
    }
    bool vuoto = v.trimmed().isEmpty();
    bool errore = false;

    // The value compared with the bounds.
    enum { Testo, Importo, Data, Numero } genere = Testo;
    Currency importo;
    QDate data;
    float numero = 0;
    bool nonNumerico = false; // pasted text that is no number: above any amount

    switch (haTesto() ? stile_ : FvTextBoxNORMALE) {
    case FvTextBoxVALUTA:
        if (vuoto) {
            genere = Importo;
        } else if (auto a = importoDelTesto(v)) {
            genere = Importo;
            importo = *a;
        } else if (sembraImporto(v)) {
            // An amount beyond the range that an amount can hold.
            if (!NoErrorMsg) {
                const bool negativo = v.trimmed().startsWith(u'-') || v.trimmed().endsWith(u'-');
                const Currency estremo =
                    importoVisibile(negativo).value_or(estremoImporto(decimali_, !negativo));
                ToolTipMessage((negativo ? QStringLiteral("Valore minimo consentito: ")
                                         : QStringLiteral("Valore massimo consentito: "))
                                   + testoImporto(estremo),
                               descrizione_, TTIconError, true);
            }
            errore = true;
        } else {
            nonNumerico = true;
        }
        if (genere == Importo)
            vuoto = importo.isZero();
        break;
    case FvTextBoxDATA:
        if (auto d = fv::italiano::parseDate(v)) {
            genere = Data;
            data = *d;
        }
        errore = !vuoto && genere != Data;
        if (errore && !NoErrorMsg)
            ToolTipMessage(QStringLiteral("Data non valida"), descrizione_, TTIconError, true);
        break;
    case FvTextBoxCODICEFISCALE:
        errore = !ControllaCodiceFiscaleDigitato(v);
        if (errore && !NoErrorMsg)
            ToolTipMessage(QStringLiteral("Codice fiscale non valido"), descrizione_, TTIconError, true);
        break;
    case FvTextBoxPARTITAIVA:
        errore = !ControllaPartitaIva(v);
        if (errore && !NoErrorMsg)
            ToolTipMessage(QStringLiteral("Partita IVA non valida"), descrizione_, TTIconError, true);
        break;
    case FvTextBoxNUMERI:
        if (vuoto) {
            genere = Numero;
        } else if (auto n = fv::italiano::parseNumber(v)) {
            genere = Numero;
            numero = float(*n);
        } else {
            nonNumerico = true;
        }
        if (genere == Numero)
            vuoto = numero == 0;
        break;
    default:
        break;
    }

    // -1 below, 0 within, 1 above.
    auto confronta = [&](const Limite &l) -> int {
        if (nonNumerico)
            return 1;
        if (genere == Importo && l.genere == Limite::Importo)
            return importo < l.importo ? -1 : importo > l.importo ? 1 : 0;
        if (genere == Data && l.genere == Limite::Data)
            return data < l.data ? -1 : data > l.data ? 1 : 0;
        if (genere == Numero && l.genere == Limite::Numero)
            return numero < l.numero ? -1 : numero > l.numero ? 1 : 0;
        return 0;
    };

    // A 0 written where the lower bound is above it is below that bound, not
    // an empty field (the number of modules: "0" is refused as too small).
    // A text box refuses an amount that it cannot show whole.
    Limite minimo = minimo_, massimo = massimo_;
    if (genere == Importo && !vuoto && !errore) {
        if (auto m = importoVisibile(importo.isNegative()); m) {
            Limite l;
            l.genere = Limite::Importo;
            l.importo = *m;
            Limite &limite = importo.isNegative() ? minimo : massimo;
            if (limite.genere != Limite::Importo || (importo.isNegative() ? *m > limite.importo : *m < limite.importo))
                limite = l;
        }
    }

    bool corretto = false; // a bound replaced the value
    const bool zeroSottoMinimo = vuoto && !v.trimmed().isEmpty() && (genere == Importo || genere == Numero)
                                 && minimo_.genere != Limite::Nessuno && confronta(minimo_) < 0;
    if (!vuoto || zeroSottoMinimo) {
        if (minimo.genere != Limite::Nessuno && !errore && confronta(minimo) < 0) {
            if (!NoErrorMsg)
                ToolTipMessage(QStringLiteral("Valore minimo consentito: ") + testoLimite(minimo), descrizione_,
                               TTIconError, true);
            if (AutoCorrezione)
                AssegnaValore(variantDi(minimo), false);
            errore = !AutoCorrezione;
            corretto = AutoCorrezione;
        }
        if (massimo.genere != Limite::Nessuno && !errore && confronta(massimo) > 0) {
            if (!NoErrorMsg)
                ToolTipMessage(QStringLiteral("Valore massimo consentito: ") + testoLimite(massimo), descrizione_,
                               TTIconError, true);
            if (AutoCorrezione)
                AssegnaValore(variantDi(massimo), false);
            errore = !AutoCorrezione;
            corretto = AutoCorrezione;
        }
    } else if (obbligatorio_) {
        ToolTipMessage(QStringLiteral("Il campo ") + descrizione_ + QStringLiteral(" è obbligatorio!"), QString(),
                       TTIconError, true);
        errore = true;
    }

    // What the box may hold, for the value as it would be stored: judged
    // once the bounds passed, so that a bound is named as the bound it is. A
    // value the bounds corrected is the bound's own.
    if (!errore && !corretto && haTesto() && controlloValore_ && !v.trimmed().isEmpty()) {
        QString memorizzato = v;
        if (stile_ == FvTextBoxVALUTA && genere == Importo)
            memorizzato = fv::italiano::amountText(importo);
        else if (stile_ == FvTextBoxDATA && genere == Data)
            memorizzato = fv::italiano::formatDate(data);
        else if (maiuscolo_)
            memorizzato = memorizzato.toUpper();
        else if (minuscolo_)
            memorizzato = memorizzato.toLower();
        if (QString motivo = controlloValore_(memorizzato); !motivo.isEmpty()) {
            if (!NoErrorMsg) {
                motivo[0] = motivo[0].toUpper();
                ToolTipMessage(motivo, descrizione_, TTIconError, true);
            }
            errore = true;
        }
    }

    if (errore) {
        selezionaTutto();
        return false;
    }
    AssegnaValore(valoreControllo(), false);
    // An empty field checked leaves nothing in the fields that depend on it.
    AzzeraCampi(true);
    return true;
}

FVControls &FVControls::Controllo(ControlloValore controllo)
{
    controlloValore_ = std::move(controllo);
    return *this;
}

bool FVControls::EventoValidate()
{
    NascondiTooltip();
    const bool esito = validate_ ? TestoCorretto() : false;
    return !esito;
}

bool FVControls::CampoPieno() const
{
    switch (tipo_) {
    case Tipo::CheckBox:
        return chkFV_ && chkFV_->checkState() == Qt::Checked;
    case Tipo::OptionButton:
        return optFv_ && optFv_->isChecked();
    case Tipo::TextBox:
    case Tipo::ComboBox:
        switch (stile_) {
        case FvTextBoxVALUTA: return !valoreCorrente_.isZero();
        case FvTextBoxNOINPUT: return false;
        default: return !testo().trimmed().isEmpty();
        }
    default:
        return false;
    }
}

void FVControls::ToolTipMessage(const QString &TipText, const QString &Title, ttIconType Icon, bool lShow)
{
    if (disableTooltip_)
        return;
    tipMessaggio_.reset();
    auto tip = std::make_unique<FVTooltip>();
    tip->Style(TTBalloon);
    tip->TipText(TipText);
    tip->Icon(Icon);
    if (Icon == TTIconWarning || Icon == TTIconError) {
        tip->Title(Icon == TTIconWarning ? QStringLiteral("Avvertimento!!!") : QStringLiteral("Errore!!!"));
        tip->BackColor(RossoChiaro);
    }
    if (!Title.isEmpty())
        tip->Title(Title);
    tip->Create(controllo_);
    tipMessaggio_ = std::move(tip);
    if (lShow)
        MostraTooltip();
}

void FVControls::MostraTooltip()
{
    if (disableTooltip_)
        return;
    if (tipMessaggio_)
        tipMessaggio_->Show(controllo_);
    else if (tipRicerca_)
        tipRicerca_->Show(controllo_);
}

void FVControls::NascondiTooltip()
{
    if (disableTooltip_)
        return;
    if (tipMessaggio_) {
        tipMessaggio_->Hide();
        tipMessaggio_.reset();
    } else if (tipRicerca_) {
        tipRicerca_->Hide();
    }
}

// ---------------------------------------------------------------------------
// Totals and dependent fields

bool FVControls::alimenta(const FVControls *campo, int profondita) const
{
    if (profondita > 10000)
        return true;
    for (const DatiFormula &f : formule_) {
        if (!f.campo)
            continue;
        if (f.campo == campo || f.campo->alimenta(campo, profondita + 1))
            return true;
    }
    return false;
}

bool FVControls::AggiungiFormula(enumFORMULA tipo, FVControls *totale, double nPercentuale)
{
    Currency perc;
    if (nPercentuale != 0) {
        // The percentage as written (7.3 is 7,3, not its binary neighbour).
        auto p = Currency::fromDecimalString(QString::number(nPercentuale, 'g', 15));
        if (!p)
            return false;
        perc = *p;
    }
    return AggiungiFormula(tipo, totale, perc);
}

bool FVControls::AggiungiFormula(enumFORMULA tipo, FVControls *totale, Currency percentuale)
{
    if (!totale || formule_.size() >= MassimoVoci || totale->fonti_.size() >= MassimoVoci)
        return false;
    if (totale == this || totale->alimenta(this)) {
        fv::MsgBox(QStringLiteral("Il controllo da assegnare al metodo 'AggiungiFormula' chiuderebbe un ciclo di "
                                  "totali: la formula non verrà assegnata; controllare il codice."),
                   fv::vbCritical, QStringLiteral("ATTENZIONE"));
        return false;
    }
    formule_.append({tipo, totale, percentuale});
    totale->fonti_.append({tipo, this, percentuale});
    if (QWidget *w = totale->FVOggetto()) {
        w->setEnabled(false);
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
    return true;
}

Currency FVControls::contributo(const DatiFormula &fonte) const
{
    Currency c = fonte.campo ? fonte.campo->Importo() : Currency();
    if (!fonte.percentuale.isZero())
        c = c.percent(fonte.percentuale);
    return c;
}

void FVControls::ricalcolaTotale()
{
    // The total is what its sources give now, whatever the order of the edits:
    // the sums first, then the products and quotients.
    Currency totale;
    bool additivi = false, moltiplicativi = false;
    for (const DatiFormula &f : std::as_const(fonti_)) {
        if (!f.campo)
            continue;
        if (f.tipo == FvSOMMA) {
            totale += contributo(f);
            additivi = true;
        } else if (f.tipo == FvSOTTRAI) {
            totale -= contributo(f);
            additivi = true;
        } else {
            moltiplicativi = true;
        }
    }
    if (moltiplicativi) {
        if (!additivi)
            totale = Currency::fromUnits(1);
        for (const DatiFormula &f : std::as_const(fonti_)) {
            if (!f.campo)
                continue;
            if (f.tipo == FvMOLTIPLICA)
                totale = totale.mul(contributo(f));
            else if (f.tipo == FvDIVIDI)
                totale = totale.div(contributo(f));
        }
    }
    Valore(totale);
}

void FVControls::RicalcolaTotale()
{
    if (fonti_.isEmpty())
        return;
    try {
        ricalcolaTotale();
    } catch (const fv::FvError &e) {
        ToolTipMessage(testoErroreCalcolo(e), QString(), TTIconError, true);
    }
}

void FVControls::CalcolaFormule(bool totali)
{
    if (inCalcolo_) {
        // Re-entered through a cycle of dependent fields: finish in the outer call.
        daRicalcolare_ = true;
        return;
    }
    inCalcolo_ = true;
    auto fine = qScopeGuard([this] { inCalcolo_ = false; });
    for (int giro = 0; giro < 4; ++giro) {
        daRicalcolare_ = false;
        AzzeraCampi();
        for (const DatiFormula &f : std::as_const(formule_)) {
            if (!f.campo || !totali)
                continue;
            try {
                f.campo->ricalcolaTotale();
            } catch (const fv::FvError &e) {
                ToolTipMessage(testoErroreCalcolo(e), QString(), TTIconError, true);
            }
        }
        if (!daRicalcolare_)
            break;
    }
}

bool FVControls::impostaLista(QList<QPointer<FVControls>> &lista, const QList<FVControls *> &campi,
                              const char *metodo)
{
    if (campi.isEmpty()) {
        lista.clear();
        valoreApplicato_.reset();
        return true;
    }
    if (!campi.first()) {
        fv::MsgBox(QStringLiteral("Il controllo da assegnare al metodo '%1' deve essere di tipo 'FVControls': la "
                                  "propietà non verrà assegnata; controllare il codice.")
                       .arg(QLatin1String(metodo)),
                   fv::vbCritical, QStringLiteral("ATTENZIONE"));
        return false;
    }
    lista.clear();
    for (FVControls *c : campi.mid(0, MassimoVoci))
        lista.append(c);
    valoreApplicato_.reset(); // the new list has not been applied yet
    return true;
}

bool FVControls::SeVuotoAzzera(const QList<FVControls *> &campi)
{
    return impostaLista(listaSeVuoto_, campi, "SeVuotoAzzera");
}

bool FVControls::SePienoAzzera(const QList<FVControls *> &campi)
{
    return impostaLista(listaSePieno_, campi, "SePienoAzzera");
}

QString FVControls::valoreDipendenze(bool pieno) const
{
    QString v = pieno ? QStringLiteral("1|") : QStringLiteral("0|");
    switch (tipo_) {
    case Tipo::TextBox:
    case Tipo::ComboBox:
        return v + testo();
    case Tipo::CheckBox:
        return v + QString::number(statoCheck(chkFV_));
    case Tipo::OptionButton:
        return v + QString::number(optFv_ && optFv_->isChecked());
    default:
        return v;
    }
}

void FVControls::AzzeraDipendenti()
{
    AzzeraCampi(true);
}

void FVControls::LegamiApplicati()
{
    valoreApplicato_ = valoreDipendenze(CampoPieno() && controllo_ && !controllo_->isHidden());
}

void FVControls::AzzeraCampi(bool forza)
{
    if (listaSePieno_.isEmpty() && listaSeVuoto_.isEmpty())
        return;
    const bool pieno = CampoPieno() && controllo_ && !controllo_->isHidden();
    // Dependent fields are emptied only when the value differs from the one
    // they were last applied for: assigning or leaving a field that holds
    // what it held must not wipe what its exclusions hold. Checking it
    // (`forza`) empties what depends on an empty field all the same. Their
    // enabled state always follows the field.
    const QString valore = valoreDipendenze(pieno);
    const bool cambiato = valoreApplicato_ != valore;
    if (forza) {
        // Only what depends on an empty field: the exclusions, and the value
        // they were applied for, are left to the next change.
        if (pieno)
            return;
    } else {
        valoreApplicato_ = valore;
    }
    if (pieno && cambiato) {
        const auto lista = listaSePieno_;
        for (const auto &c : lista)
            if (c)
                c->Valore(QString());
    }
    const auto lista = listaSeVuoto_;
    for (const auto &c : lista) {
        if (!c)
            continue;
        if (QWidget *w = c->FVOggetto()) {
            w->setEnabled(pieno && !w->property(ProprietaSoloVisualizzato).toBool());
            w->update();
        }
        if (!pieno && (cambiato || (forza && c->CampoPieno())))
            c->Valore(QString());
    }
}

void FVControls::AttivaCampiDaAzzererare()
{
    // While the user types into the controlling field, what depends on it is
    // usable exactly while the text fills it, so that Tab reaches the first
    // of them at once. Only the enabled state follows the text: the values
    // are emptied when the field is left empty (AzzeraCampi). Entering an
    // empty field leaves its dependants as grey as the rule made them: a box
    // that looks typeable takes the typing.
    if (listaSeVuoto_.isEmpty() || !haFuoco_)
        return;
    bool pieno = false;
    switch (tipo_) {
    case Tipo::TextBox:
    case Tipo::ComboBox: {
        const QString t = testo().trimmed();
        pieno = !t.isEmpty();
        if (pieno && (stile_ == FvTextBoxVALUTA || stile_ == FvTextBoxNUMERI)) {
            // A text that is no amount counts as filled.
            auto a = fv::italiano::parseAmount(t);
            pieno = !a || !a->isZero();
        }
        break;
    }
    default:
        return;
    }
    for (const auto &c : std::as_const(listaSeVuoto_))
        if (c && c->FVOggetto() && !c->FVOggetto()->property(ProprietaSoloVisualizzato).toBool())
            c->FVOggetto()->setEnabled(pieno);
}
