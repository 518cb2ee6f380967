#pragma once
// The button bar of the page editors and of a few dialogs: a row of up to
// five command buttons, OK, Annulla, Applica, Stampa and Elimina, each with a
// visible and an enabled property (all true at first). A press of a visible,
// enabled button arrives as one signal carrying its index.
//
// The bar sizes and lays out its visible buttons itself, in index order from
// the left: 25 pixels high, 73 pixels per button and 7 between them
// (233 pixels for three buttons, 153 for two, 73 for one). A width imposed
// from outside is not kept.
//
// Enter, like Space, presses the button that has the focus.
//
// The Annulla button lets the focus leave a field without checking it, so a
// field holding a wrong value never stands in the way of cancelling.
#include <QWidget>
#include <array>

class QPushButton;

namespace dicor {

class FVButton : public QWidget {
    Q_OBJECT
public:
    enum Pulsante { OK = 0, Annulla = 1, Applica = 2, Stampa = 3, Elimina = 4 };
    static constexpr int NumeroPulsanti = 5;
    static constexpr int AltezzaPulsante = 25;
    static constexpr int LarghezzaPulsante = 73;
    static constexpr int Spaziatura = 7;

    explicit FVButton(QWidget *parent = nullptr);

    bool fvokvisible() const { return visibile_[OK]; }
    bool fvannullavisible() const { return visibile_[Annulla]; }
    bool fvapplicavisible() const { return visibile_[Applica]; }
    bool fvstampavisible() const { return visibile_[Stampa]; }
    bool fveliminavisible() const { return visibile_[Elimina]; }
    void fvokvisible(bool b) { ImpostaVisibile(OK, b); }
    void fvannullavisible(bool b) { ImpostaVisibile(Annulla, b); }
    void fvapplicavisible(bool b) { ImpostaVisibile(Applica, b); }
    void fvstampavisible(bool b) { ImpostaVisibile(Stampa, b); }
    void fveliminavisible(bool b) { ImpostaVisibile(Elimina, b); }

    bool fvokenabled() const { return abilitato_[OK]; }
    bool fvannullaenabled() const { return abilitato_[Annulla]; }
    bool fvapplicaenabled() const { return abilitato_[Applica]; }
    bool fvstampaenabled() const { return abilitato_[Stampa]; }
    bool fveliminaenabled() const { return abilitato_[Elimina]; }
    void fvokenabled(bool b) { ImpostaAbilitato(OK, b); }
    void fvannullaenabled(bool b) { ImpostaAbilitato(Annulla, b); }
    void fvapplicaenabled(bool b) { ImpostaAbilitato(Applica, b); }
    void fvstampaenabled(bool b) { ImpostaAbilitato(Stampa, b); }
    void fveliminaenabled(bool b) { ImpostaAbilitato(Elimina, b); }

    // The same by index (0..4); another index is ignored.
    void ImpostaVisibile(int indice, bool visibile);
    void ImpostaAbilitato(int indice, bool abilitato);

    // The button of an index (0..4), nullptr for another one.
    QPushButton *PulsanteDi(int indice) const;

    // Brings the bar in front of its siblings.
    void ZOrder() { raise(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Index 0 OK, 1 Annulla, 2 Applica, 3 Stampa, 4 Elimina.
    void ButtonClick(int Index);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    void Disponi();

    std::array<QPushButton *, NumeroPulsanti> pulsanti_{};
    std::array<bool, NumeroPulsanti> visibile_{true, true, true, true, true};
    std::array<bool, NumeroPulsanti> abilitato_{true, true, true, true, true};
};

} // namespace dicor
