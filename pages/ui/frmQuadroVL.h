#pragma once
// Page VL of the annual return: the settlement of the annual tax. Section 1
// (VL1 to VL4) shows each module's tax due or credit as the declaration's
// recalculation left them; section 2 (VL8 to VL10) the previous year's
// credit; section 3 (VL20 to VL40), on module 1 only, settles all activities
// together (pages/LiquidazioneVL.h). A row of marks under the page codes
// shows which pages held data at the last save.
#include "pages/ui/FormQuadro.h"

#include <QList>

class QLabel;

namespace dicor {

class frmQuadroVL : public FormQuadro {
    Q_OBJECT
public:
    frmQuadroVL();

    // The mark under a page code ("VA"); nullptr when there is none.
    QLabel *Segno(const QString &codice) const;

protected:
    void InizializzaControlli() override;
    // Lines VL21 and VL30, the marks and the settlement for the module shown.
    void DopoCaricamento() override;
    // The settlement, after every change of any of the page's fields.
    void Ricalcola() override;

private:
    void CreaSegni();
    void CalcolaLiquidazione();

    QList<QLabel *> segni_;
};

} // namespace dicor
