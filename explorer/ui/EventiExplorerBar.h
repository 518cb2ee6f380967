#pragma once
// What a host window of the explorer control handles: the control's 21
// events in their index order. Arguments passed by reference are read back
// when the handler returns: a handler vetoes by setting an Annulla flag and
// answers by setting a value. Every handler is optional; the defaults leave
// the arguments unchanged.
#include <QString>
#include <QVector>
#include <cstdint>

class FVControls;

namespace dicor {

// The control's input-field wrappers, handed to the host in every card event.
using DatiInput = QVector<FVControls *>;

class EventiExplorerBar {
public:
    virtual ~EventiExplorerBar() = default;

    // 1, 2: the page's search field takes or leaves the focus.
    virtual void CampoRicercaFocus() {}
    virtual void CampoRicercaLostFocus() {}
    // 3: OK in the list without input cards or in look-up mode.
    virtual void ElencoSeleziona(bool &lCancelUnload, QString &cEsegueMenu) {}
    // 4: once, after the page's configuration was read: the database (empty:
    // no list) and the number of input fields.
    virtual void InizializzaForm(QString &cDatabase, int &nInput) {}
    // 5: right after InizializzaForm: bind one control to each wrapper.
    virtual void InizializzaInput(DatiInput &aDati) {}
    // 6: every page command before it is carried out.
    virtual void MenuComando(int32_t &nTipo, QString &cComando, int &nScheda, bool &AnnullaComando) {}
    // 7 .. 17: the record cycle, the views and printing.
    virtual void SchedaAggiungi(bool &Annulla) {}
    virtual void SchedaAzzera(DatiInput &aDati, QString &cIntestazione) {}
    virtual void SchedaCarica(DatiInput &aDati, int32_t &IDRecord, QString &cIntestazione, int &nScheda) {}
    virtual void SchedaElimina(DatiInput &aDati, int32_t &IDRecord, bool &Annulla) {}
    virtual void SchedaModificata(DatiInput &aDati, bool &lModificata) {}
    virtual void SchedaConferma(DatiInput &aDati, int32_t &IDRecord) {}
    virtual void SchedaVisualizza(DatiInput &aDati, int32_t &nTipo, int &nScheda) {}
    virtual void SchedaValidate(DatiInput &aDati, bool &Annulla, int &nControllo) {}
    virtual void StampaValidate(DatiInput &aDati, bool &Annulla, int &nControllo) {}
    virtual void Stampa(int &nScheda) {}
    virtual void SelezioneValidate(int32_t &IDRecord, bool &Annulla, int32_t Operazione) {}
    // 18: Ricerca obtained a choice.
    virtual void F2Conferma(QString &cReturn, bool &lTabKey) {}
    // 19 .. 21: internal sub-cards.
    virtual void SchedaInternaVisualizza(DatiInput &aDati, int &nScheda, int32_t &nOperazione) {}
    virtual void SchedaInternaConferma(DatiInput &aDati, int &nScheda, int32_t &nOperazione, bool &Annulla) {}
    virtual void SchedaInternaElimina(DatiInput &aDati, int &nScheda, bool &Annulla) {}
};

} // namespace dicor
