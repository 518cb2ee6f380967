/*
 * Keeps one weak reference to the main window's widget for other windows to fetch.
 */
#include "app/ui/FinestraPrincipaleQt.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace dicor {

namespace {
QPointer<QWidget> &finestraImpostata()
{
    static QPointer<QWidget> finestra;
    return finestra;
}
} // namespace

QWidget *FinestraPrincipaleQt()
{
    // The QPointer turns null when its widget is destroyed, and the search by name takes over.
    if (finestraImpostata())
        return finestraImpostata();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    return nullptr;
}

void ImpostaFinestraPrincipaleQt(QWidget *finestra)
{
    finestraImpostata() = finestra;
}

} // namespace dicor
