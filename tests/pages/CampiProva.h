#pragma once
// What the page tests read from and do to a page's fields: the amount a
// field holds, typing into a field (and leaving it) as the user does, the
// focus, a check box and a collection's stored values as text.
#include "pages/ui/FormQuadro.h"

#include "classlib/ui/FVControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace fvtest {

// The whole euros a field holds (0 when the page has no such field, which
// fails the test).
inline int64_t Euro(dicor::FormQuadro &p, const QString &codice)
{
    FVControls *f = p.Campo(codice);
    EXPECT_NE(f, nullptr) << codice.toStdString();
    return f ? f->Importo().units() : 0;
}

// Types `testo` into the field of `codice` as the user does, over what it
// held.
inline void Scrivi(dicor::FormQuadro &p, const QString &codice, const QString &testo)
{
    auto *e = qobject_cast<QLineEdit *>(p.Controllo(codice));
    ASSERT_NE(e, nullptr) << codice.toStdString();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, testo);
}

// Types into a field as the user does and leaves it with Tab: the value
// reaches its totals once the field has passed its check.
inline void Digita(dicor::FormQuadro &p, const QString &codice, const QString &testo)
{
    Scrivi(p, codice, testo);
    if (QWidget *w = p.Controllo(codice))
        QTest::keyClick(w, Qt::Key_Tab);
}

// The field holds the focus (given now or within a moment).
inline bool Fuoco(dicor::FormQuadro &p, const QString &codice)
{
    QWidget *w = p.Controllo(codice);
    return w && QTest::qWaitFor([w] { return w->hasFocus(); }, 2000);
}

inline bool Spuntata(dicor::FormQuadro &p, const QString &codice)
{
    auto *c = qobject_cast<QCheckBox *>(p.Controllo(codice));
    return c && c->isChecked();
}

// The stored values of a collection as text, by upper-cased code.
inline std::map<QString, QString> Memorizzati(const dicor::DatiQuadro &q)
{
    std::map<QString, QString> m;
    for (const dicor::mdDato &d : q)
        m[d.NomeCampo.toUpper()] = dicor::TestoDato(d.Valore);
    return m;
}

} // namespace fvtest
