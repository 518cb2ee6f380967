/*
 * Lays out three push buttons in a row and keeps the bar's own size in step with them. Measures
 * are held in twips and turned into pixels only when a geometry is set. A change of visibility, a
 * restore from stored properties and a resize from outside all end in Disponi, which computes
 * positions and size again from the members. The arrays are indexed by the same 0 to 2 that Click
 * reports.
 */
#include "explorer/ui/FVInternalButton.h"

#include "platform/Twips.h"

#include <QPushButton>

namespace dicor {

namespace {

const char *const kVisibili[3] = {"fvAggiungiVisible", "fvModificaVisible", "fvEliminaVisible"};
const char *const kAbilitati[3] = {"fvAggiungiEnabled", "fvModificaEnabled", "fvEliminaEnabled"};
// These must equal the initial values of the members in the header: Proprieta leaves out a value
// equal to its constant, and LeggiProprieta puts the constant back.
constexpr int kLarghezza = 900, kAltezza = 260, kDistanza = 80;

} // namespace

FVInternalButton::FVInternalButton(QWidget *parent) : QWidget(parent)
{
    const char *didascalie[3] = {"&Aggiungi", "&Modifica", "&Elimina"};
    for (int i = 0; i < 3; ++i) {
        auto *p = new QPushButton(QString::fromUtf8(didascalie[i]), this);
        p->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        p->setAutoDefault(false);
        // A click leaves the keyboard focus where it was, so the field being edited does not lose
        // it.
        p->setFocusPolicy(Qt::NoFocus);
        p->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #a0a0a0;padding:0px;}"
                                        "QPushButton:disabled{color:#a0a0a0;}"
                                        "QPushButton:pressed{background:#e0e0e0;}"));
        connect(p, &QPushButton::clicked, this, [this, i] { emit Click(i); });
        pulsanti_[size_t(i)] = p;
    }
    // The designed places, until the first layout.
    for (int i = 0; i < 3; ++i)
        pulsanti_[size_t(i)]->setGeometry(fv::px(1000 * i), 0, fv::px(kLarghezza), fv::px(kAltezza));
    resize(fv::px(larghezza_), fv::px(altezza_));
    Disponi();
}

bool FVInternalButton::Enabled() const
{
    return pulsanti_[Aggiungi]->isEnabled();
}

void FVInternalButton::Enabled(bool v)
{
    // The abilitati_ members are bypassed, so a bar switched off this way is still stored with its
    // own three settings.
    for (QPushButton *p : pulsanti_)
        p->setEnabled(v);
}

void FVInternalButton::ImpostaVisibile(int i, bool v)
{
    visibili_[size_t(i)] = v;
    pulsanti_[size_t(i)]->setVisible(v);
    Disponi();
}

void FVInternalButton::ImpostaAbilitato(int i, bool v)
{
    abilitati_[size_t(i)] = v;
    pulsanti_[size_t(i)]->setEnabled(v);
}

void FVInternalButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A size imposed from outside does not last: the layout sets the bar back to the size its
    // visible buttons need.
    Disponi();
}

void FVInternalButton::Disponi()
{
    // The resize below can call resizeEvent, and so this method, before it returns; the flag stops
    // that recursion.
    if (inDisposizione_)
        return;
    inDisposizione_ = true;
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        if (!visibili_[size_t(i)])
            continue;
        sinistre_[size_t(i)] = x;
        // The buttons follow the bar's height as well as its button width.
        pulsanti_[size_t(i)]->setGeometry(fv::px(x), 0, fv::px(larghezzaPulsante_), fv::px(altezzaPulsante_));
        // With the default measures the left edges are 0, 980 and 1960, and x ends at 2940. A
        // hidden button is skipped before this step, so it adds neither width nor gap and keeps
        // its old sinistre_ entry.
        x += larghezzaPulsante_ + distanza_;
    }
    // With no button visible the bar keeps its size.
    if (x - distanza_ > 0) {
        // x includes one gap too many after the last button: 2940 - 80 = 2860 twips.
        larghezza_ = x - distanza_;
        altezza_ = altezzaPulsante_;
        resize(fv::px(larghezza_), fv::px(altezza_));
    }
    inDisposizione_ = false;
}

QVariantMap FVInternalButton::Proprieta() const
{
    QVariantMap m;
    for (int i = 0; i < 3; ++i) {
        if (!visibili_[size_t(i)])
            m.insert(QString::fromLatin1(kVisibili[i]), false);
        if (!abilitati_[size_t(i)])
            m.insert(QString::fromLatin1(kAbilitati[i]), false);
    }
    if (altezzaPulsante_ != kAltezza)
        m.insert(QStringLiteral("ButtonHeight"), altezzaPulsante_);
    if (larghezzaPulsante_ != kLarghezza)
        m.insert(QStringLiteral("ButtonWidth"), larghezzaPulsante_);
    if (distanza_ != kDistanza)
        m.insert(QStringLiteral("ButtonDistance"), distanza_);
    return m;
}

void FVInternalButton::LeggiProprieta(const QVariantMap &p)
{
    altezzaPulsante_ = p.value(QStringLiteral("ButtonHeight"), kAltezza).toInt();
    larghezzaPulsante_ = p.value(QStringLiteral("ButtonWidth"), kLarghezza).toInt();
    distanza_ = p.value(QStringLiteral("ButtonDistance"), kDistanza).toInt();
    // Members and buttons are set directly, not through ImpostaVisibile, so that the bar is laid
    // out once, after all the values are in.
    for (int i = 0; i < 3; ++i) {
        visibili_[size_t(i)] = p.value(QString::fromLatin1(kVisibili[i]), true).toBool();
        abilitati_[size_t(i)] = p.value(QString::fromLatin1(kAbilitati[i]), true).toBool();
        pulsanti_[size_t(i)]->setVisible(visibili_[size_t(i)]);
        pulsanti_[size_t(i)]->setEnabled(abilitati_[size_t(i)]);
    }
    Disponi();
}

} // namespace dicor
