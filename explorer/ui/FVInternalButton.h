#pragma once
// The button bar under the grid of an input card: Aggiungi, Modifica and
// Elimina in a row. Hidden buttons take no room: the visible ones stand from
// the left, ButtonWidth wide and ButtonDistance apart, and the bar is as wide
// as they are and ButtonHeight high (sizes in twips). A press reports the
// button's index: 0 Aggiungi, 1 Modifica, 2 Elimina.
#include <QVariantMap>
#include <QWidget>
#include <array>

class QPushButton;

namespace dicor {

class FVInternalButton : public QWidget {
    Q_OBJECT
public:
    enum Pulsante { Aggiungi = 0, Modifica = 1, Elimina = 2 };

    explicit FVInternalButton(QWidget *parent = nullptr);

    bool fvAggiungiVisible() const { return visibili_[Aggiungi]; }
    bool fvModificaVisible() const { return visibili_[Modifica]; }
    bool fvEliminaVisible() const { return visibili_[Elimina]; }
    // Shows or hides the button and lays the bar out again.
    void fvAggiungiVisible(bool v) { ImpostaVisibile(Aggiungi, v); }
    void fvModificaVisible(bool v) { ImpostaVisibile(Modifica, v); }
    void fvEliminaVisible(bool v) { ImpostaVisibile(Elimina, v); }

    bool fvAggiungiEnabled() const { return abilitati_[Aggiungi]; }
    bool fvModificaEnabled() const { return abilitati_[Modifica]; }
    bool fvEliminaEnabled() const { return abilitati_[Elimina]; }
    void fvAggiungiEnabled(bool v) { ImpostaAbilitato(Aggiungi, v); }
    void fvModificaEnabled(bool v) { ImpostaAbilitato(Modifica, v); }
    void fvEliminaEnabled(bool v) { ImpostaAbilitato(Elimina, v); }

    // Whether Aggiungi can be pressed; setting it enables or disables all
    // three buttons at once and leaves the three enabled members as they are.
    bool Enabled() const;
    void Enabled(bool v);

    QPushButton *Pulsante(int i) const { return pulsanti_.at(size_t(i)); }
    // Left edge of button i and the bar's size, in twips.
    int SinistraTwips(int i) const { return sinistre_.at(size_t(i)); }
    int LarghezzaTwips() const { return larghezza_; }
    int AltezzaTwips() const { return altezza_; }

    // The stored properties: every member that differs from its default,
    // under its own name.
    QVariantMap Proprieta() const;
    // A bar restored from stored properties (defaults for those missing).
    void LeggiProprieta(const QVariantMap &proprieta);

signals:
    void Click(int nButton);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void ImpostaVisibile(int i, bool v);
    void ImpostaAbilitato(int i, bool v);
    void Disponi();

    std::array<QPushButton *, 3> pulsanti_{};
    std::array<bool, 3> visibili_{true, true, true};
    std::array<bool, 3> abilitati_{true, true, true};
    std::array<int, 3> sinistre_{0, 1000, 2000};
    int larghezzaPulsante_ = 900;
    int altezzaPulsante_ = 260;
    int distanza_ = 80;
    int larghezza_ = 3510;
    int altezza_ = 375;
    bool inDisposizione_ = false;
};

} // namespace dicor
