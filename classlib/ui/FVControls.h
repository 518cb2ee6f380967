#pragma once
// The input-field object: one per on-screen field. Bound to a line edit, a
// combo box, a check box or a radio button, it gives the field its input
// style (key filters, formatting, case), limits, focus colour and keyboard
// navigation, checks it on leaving or confirming, shows its balloon messages,
// keeps the totals it feeds up to date and switches its dependent fields.
//
// Typical set-up in a page editor (the field code is the widget's objectName):
//
//     auto *f = new FVControls(ui->VE020001, FvTextBoxVALUTA, this);
//     f->Decimali(0).Descrizione("Totale").ScrollBar(barra);
//     riga->AggiungiFormula(FvSOMMA, f);
//     riga->AggiungiFormula(FvSOMMA, imposta, 22);
//
// A control whose focus must not trigger the check of the field being left
// (a page's Annulla button) carries the widget property "CausesValidation"
// set to false: see FVControls::SenzaConvalida.
#include "classlib/ui/FVTooltip.h"
#include "platform/Currency.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

class QKeyEvent;

enum enumSTILE {
    FvTextBoxNORMALE = 0,
    FvTextBoxVALUTA = 1,
    FvTextBoxDATA = 2,
    FvTextBoxPATH = 3,
    FvTextBoxCODICEFISCALE = 4,
    FvTextBoxPARTITAIVA = 5,
    FvTextBoxNUMERI = 6,
    FvTextBoxCODICEALFANUMERICO = 7,
    FvTextBoxNOINPUT = 99,
};

enum enumFORMULA { FvSOMMA = 0, FvSOTTRAI = 1, FvMOLTIPLICA = 2, FvDIVIDI = 3 };

class FVControls : public QObject {
    Q_OBJECT
public:
    // Name of the widget property that, set to false, lets the focus move to
    // that widget without checking the field being left.
    static constexpr const char *ProprietaConvalida = "CausesValidation";
    // Marks `w` as a control that causes no validation (e.g. Annulla).
    static void SenzaConvalida(QWidget *w);
    // Name of the widget property that, set to true, marks a field that only
    // shows a value (a result, a value another page gives it): the fields it
    // depends on (SeVuotoAzzera) empty it but never enable it.
    static constexpr const char *ProprietaSoloVisualizzato = "SoloVisualizzato";

    // The value as the program stores it: trimmed text under the Italian
    // conventions (an amount "1234,5", a date "31/12/2015", a number "7,3").
    static QString TestoDi(const QVariant &valore);

    explicit FVControls(QObject *parent = nullptr);
    // Binds the control and sets the style in one go (FVOggetto, then Stile).
    explicit FVControls(QWidget *controllo, enumSTILE stile = FvTextBoxNORMALE, QObject *parent = nullptr);
    ~FVControls() override;

    // Label: title of the field's messages and part of the mandatory message.
    QString Descrizione() const { return descrizione_; }
    FVControls &Descrizione(const QString &d) { descrizione_ = d; return *this; }
    // Decimal places of amounts and numbers (0..255); 0 refuses the comma.
    int Decimali() const { return decimali_; }
    FVControls &Decimali(int d);
    // Enter, Down and Up check and move; entering selects the whole text.
    bool NavigazioneTasti() const { return navigazione_; }
    FVControls &NavigazioneTasti(bool b) { navigazione_ = b; return *this; }
    long FunzioneF2() const { return funzioneF2_; }
    FVControls &FunzioneF2(long v) { funzioneF2_ = v; return *this; }
    // Background while the field has the focus, as 0x00BBGGRR.
    quint32 SfondoInput() const { return sfondoInput_; }
    FVControls &SfondoInput(quint32 bgr) { sfondoInput_ = bgr; return *this; }
    bool CampoModificato() const { return campoModificato_; }
    FVControls &CampoModificato(bool b) { campoModificato_ = b; return *this; }
    bool Obbligatorio() const { return obbligatorio_; }
    FVControls &Obbligatorio(bool b) { obbligatorio_ = b; return *this; }
    bool TuttoMaiuscolo() const { return maiuscolo_; }
    FVControls &TuttoMaiuscolo(bool b);
    bool TuttoMinuscolo() const { return minuscolo_; }
    FVControls &TuttoMinuscolo(bool b);

    // Fields enabled only while this one is filled (emptied when it is not).
    // No argument removes the list.
    bool SeVuotoAzzera(const QList<FVControls *> &campi = {});
    // Applies that list as things stand: while this field is empty (or
    // hidden) the fields of the list are disabled and emptied, whatever they
    // held. Checking the field does the same; a page runs it after loading,
    // so that no stale value hides in a field nobody can reach.
    void AzzeraDipendenti();
    // The value the field holds counts as the one its exclusions were
    // applied for: they act at its next change, not at its next check. A
    // page that registers them after loading stores what it loaded until a
    // field is edited, and the field edited is the one that wins.
    void LegamiApplicati();
    // This field feeds the total `totale`; a percentage other than 0 makes
    // only that share of the value count (22 for 22 %, 7.3 for 7,3 %).
    // Refused (false, with a message) when it would close a cycle of totals.
    bool AggiungiFormula(enumFORMULA tipo, FVControls *totale, double nPercentuale = 0);
    bool AggiungiFormula(enumFORMULA tipo, FVControls *totale, fv::Currency percentuale);
    // A total: its value worked out again now from the fields that feed it,
    // even where it holds a value loaded while they were all empty. Nothing
    // for a field that no formula feeds.
    void RicalcolaTotale();
    // Vertical scroll bar of the page panel that holds the control.
    FVControls &ScrollBar(QAbstractSlider *barra);
    QAbstractSlider *ScrollBar() const { return scrollBar_; }
    // Fields emptied when this one becomes filled. No argument removes the list.
    bool SePienoAzzera(const QList<FVControls *> &campi = {});
    // Width in pixels of a combo box's drop-down list: at least that, and
    // always enough for its longest line.
    FVControls &LarghezzaCombo(int pixel);
    // Maximum text length; 0 means no limit.
    int Lunghezza() const { return lunghezza_; }
    FVControls &Lunghezza(int n);
    // Bounds, converted by the style in force (VALUTA amount, DATA date,
    // NUMERI number); invalid QVariant when there is none.
    QVariant ValoreMassimo() const;
    FVControls &ValoreMassimo(const QVariant &v);
    FVControls &ValoreMassimo(fv::Currency v) { return ValoreMassimo(QVariant::fromValue(v)); }
    QVariant ValoreMinimo() const;
    FVControls &ValoreMinimo(const QVariant &v);
    FVControls &ValoreMinimo(fv::Currency v) { return ValoreMinimo(QVariant::fromValue(v)); }

    // The field's value: VALUTA an fv::Currency (the amount last assigned),
    // DATA a QDate or "" when blank (invalid when no date), NOINPUT invalid,
    // other styles the text; a check box an int (0, 1, 2 greyed), a radio
    // button a bool. Text given to a field is read under the Italian
    // conventions ("1.234,5" is an amount, "31/12/2015" a date); writing a
    // value reformats it by style and updates totals and dependent fields.
    QVariant Valore() const;
    FVControls &Valore(const QVariant &v);
    FVControls &Valore(fv::Currency v) { return Valore(QVariant::fromValue(v)); }
    // The value read as an amount (0 when it is none).
    fv::Currency Importo() const;

    enumSTILE Stile() const;
    FVControls &Stile(enumSTILE s);
    QWidget *FVOggetto() const;
    FVControls &FVOggetto(QWidget *controllo);
    // Kind of the bound control: "TextBox", "ComboBox", "CheckBox",
    // "OptionButton", or the class name of another kind.
    QString TipoControllo() const { return tipoControllo_; }

    bool TestoCorretto(bool AutoCorrezione = false, bool NoErrorMsg = false);
    // What the box behind the field may hold, beyond what its style checks:
    // given the value as the program would store it ("-500", "31/12/2015",
    // the text), the reason it may not be stored, or empty. A field whose
    // value fails it is refused on leaving and confirming, with the reason in
    // its balloon. The page editors set it from the box's rule.
    using ControlloValore = std::function<QString(const QString &valore)>;
    FVControls &Controllo(ControlloValore controllo);
    bool CampoPieno() const;
    // False makes every validating focus change keep the focus here; set
    // True again at every focus arrival.
    bool Validate() const { return validate_; }
    FVControls &Validate(bool b) { validate_ = b; return *this; }

    // Search routine run by F2 and F4: `metodo` is invoked on `oggetto` by
    // name with the parameters given, up to the first null one.
    void FunzioneRicerca(QObject *oggetto, const char *metodo, QObject *param1 = nullptr,
                         QObject *param2 = nullptr, QObject *param3 = nullptr);
    // With arguments stores them and returns an invalid QVariant; with none
    // returns the stored list.
    QVariant ParametriVari(const QVariantList &parametri = {});
    void ToolTipMessage(const QString &TipText, const QString &Title = QString(),
                        ttIconType Icon = TTIconInfo, bool lShow = false);
    bool DisableTooltip() const { return disableTooltip_; }
    FVControls &DisableTooltip(bool b) { disableTooltip_ = b; return *this; }
    // Control that receives the focus when Enter confirms the field.
    FVControls &ObjFuocoInvio(QWidget *w) { fuocoInvio_ = w; return *this; }
    bool DisabilitaApostrofo() const { return disabilitaApostrofo_; }
    FVControls &DisabilitaApostrofo(bool b) { disabilitaApostrofo_ = b; return *this; }

    // The message balloon and the search tip (nullptr when there is none).
    FVTooltip *TipMessaggio() const { return tipMessaggio_.get(); }
    FVTooltip *TipRicerca() const { return tipRicerca_.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Tipo { Nessuno, TextBox, ComboBox, CheckBox, OptionButton, Altro };
    struct Limite {
        enum Genere { Nessuno, Importo, Data, Numero } genere = Nessuno;
        fv::Currency importo;
        QDate data;
        float numero = 0;
    };
    struct DatiFormula {
        enumFORMULA tipo;
        QPointer<FVControls> campo; // the total (in formule_) or the source (in fonti_)
        fv::Currency percentuale;
    };

    void slega();
    bool haTesto() const { return tipo_ == Tipo::TextBox || tipo_ == Tipo::ComboBox; }
    QLineEdit *editor() const;
    QString testo() const;
    void scriviTesto(const QString &t);
    QVariant valoreControllo() const;
    // The amount of a text, when the field can hold it at its decimals.
    std::optional<fv::Currency> importoDelTesto(const QString &t) const;
    bool convertiLimite(const QVariant &v, Limite &out) const;
    static QVariant variantDi(const Limite &l);
    QString testoLimite(const Limite &l) const;
    // An amount written as the field shows it once left.
    QString testoImporto(fv::Currency a) const;
    // The largest amount (the smallest, with `negativo`) whose text the text
    // box shows whole; nullopt when the box is not on screen.
    std::optional<fv::Currency> importoVisibile(bool negativo) const;

    void AssegnaValore(QVariant valore, bool segnaModifica);
    void txtFV_Change();
    void cmbFv_Change();
    void cmbFv_Click();
    void chkFV_Click();
    void optFv_Click(bool acceso);
    void EventoGotFocus();
    void EventoLostFocus();
    bool EventoKeyDown(QKeyEvent *k);
    bool EventoKeyPress(QKeyEvent *k);
    bool EventoValidate();
    void ControllaLunghezza();
    void AutoScroll();
    void MostraTooltip();
    void NascondiTooltip();
    // Applies the dependent fields and, with `totali`, recomputes the totals
    // this field feeds.
    void CalcolaFormule(bool totali = true);
    void AzzeraCampi(bool forza = false);
    void AttivaCampiDaAzzererare();
    void ricalcolaTotale();
    fv::Currency contributo(const DatiFormula &fonte) const;
    bool alimenta(const FVControls *campo, int profondita = 0) const;
    bool impostaLista(QList<QPointer<FVControls>> &lista, const QList<FVControls *> &campi,
                      const char *metodo);
    void inviaTab(bool avanti);
    bool cancellaPerClic(QWidget *destinatario);
    void selezionaTutto();
    void impostaMaxLength(int n);
    // A text box's room for `t`: the field's length after the blanks
    // before it.
    void adattaMaxLength(const QString &t);
    // The characters a text `t` may have in a box of `n`.
    int stanza(int n, const QString &t) const;

    // Bound control.
    Tipo tipo_ = Tipo::Nessuno;
    QString tipoControllo_;
    QPointer<QWidget> controllo_;
    QPointer<QLineEdit> txtFV_;
    QPointer<QComboBox> cmbFv_;
    QPointer<QCheckBox> chkFV_;
    QPointer<QRadioButton> optFv_;
    QList<QMetaObject::Connection> connessioni_;

    // Properties.
    ControlloValore controlloValore_;
    QString descrizione_;
    int decimali_ = 0;
    bool navigazione_ = false;
    long funzioneF2_ = 0;
    quint32 sfondoInput_ = 0;
    bool campoModificato_ = false;
    bool obbligatorio_ = false;
    bool maiuscolo_ = false;
    bool minuscolo_ = false;
    int lunghezza_ = 0;
    enumSTILE stile_ = FvTextBoxNORMALE;
    bool limitiAttivi_ = false; // bounds are Null (not Empty) once bound
    Limite minimo_, massimo_;
    bool validate_ = false;
    bool disableTooltip_ = false;
    bool disabilitaApostrofo_ = false;
    QPointer<QAbstractSlider> scrollBar_;
    QPointer<QWidget> fuocoInvio_;
    QVariant parametri_;

    // State.
    fv::Currency valoreCorrente_;
    fv::Currency valorePrecedente_;
    QPalette coloreOriginale_;
    bool riempimentoOriginale_ = false;
    bool sopprimiModifica_ = false;
    bool haFuoco_ = false;
    bool selezionaDopoClic_ = false;
    bool zeroIniziale_ = false; // the text is the 0 an empty amount shows on arrival
    class FiltroClic;
    std::unique_ptr<FiltroClic> filtroClic_;
    class FiltroTesto;
    QPointer<FiltroTesto> filtroTesto_; // child of this object
    QString testoAccettato_;            // the text before the edit being checked
    int caratteriRifiutati(const QString &t) const;
    // Text pasted or dropped that the field refuses: the beep and a balloon
    // that says what the field takes.
    void rifiutaIncollato();
    int larghezzaCombo_ = 0;
    void adattaTendina();
    void sorvegliaClic(bool attiva);

    // Totals and dependent fields.
    QList<DatiFormula> formule_; // totals this field feeds
    QList<DatiFormula> fonti_;   // fields that feed this total
    QList<QPointer<FVControls>> listaSePieno_;
    QList<QPointer<FVControls>> listaSeVuoto_;
    // The value (and whether it counted as filled) for which the dependent
    // fields were last applied: assigning it again empties nothing.
    std::optional<QString> valoreApplicato_;
    QString valoreDipendenze(bool pieno) const;
    bool inCalcolo_ = false;
    bool daRicalcolare_ = false;

    // Search routine.
    QPointer<QObject> oggettoRicerca_;
    QByteArray metodoRicerca_;
    QPointer<QObject> parametriRicerca_[3];

    std::unique_ptr<FVTooltip> tipRicerca_;
    std::unique_ptr<FVTooltip> tipMessaggio_;
};
