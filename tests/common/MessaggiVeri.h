#pragma once
// The program's own message boxes, shown as the user sees them, for the
// tests of what happens while one is open; and the program's message loop
// run as the program runs it.
#include "platform/ui/QtInteraction.h"
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace fvtest {

// Installs itself as the interaction while it lives. Each message is shown
// for real; `alPrimo` runs from the message loop of the first one, a moment
// after it is up.
class MessaggiVeri : public fv::QtInteraction {
public:
    MessaggiVeri() : prima_(fv::setInteraction(this)) {}
    ~MessaggiVeri() override { fv::setInteraction(prima_); }

    std::function<void()> alPrimo;
    QStringList mostrati;  // "title: text" of each message shown
    QString proprietario;  // the object name of the first one's owner

    fv::MsgAnswer messageBox(const QString &text, int style, const QString &title) override
    {
        mostrati << title + QStringLiteral(": ") + text;
        if (mostrati.size() == 1) {
            proprietario = fv::ProprietarioMessaggio() ? fv::ProprietarioMessaggio()->objectName() : QString();
            if (alPrimo)
                QTimer::singleShot(100, alPrimo);
        }
        return fv::QtInteraction::messageBox(text, style, title);
    }

private:
    fv::Interaction *prima_;
};

// Watches a window's close from before its owner's own handling: `allaChiusura`
// runs when the close comes (for a main window: before the program's
// shut-down), the close then goes on as ever.
class OsservaChiusura : public QObject {
public:
    OsservaChiusura(QWidget *finestra, std::function<void()> allaChiusura) : allaChiusura_(std::move(allaChiusura))
    {
        finestra->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() == QEvent::Close && allaChiusura_)
            allaChiusura_();
        return false;
    }

private:
    std::function<void()> allaChiusura_;
};

// Runs the application's message loop until the program ends it; the exit
// code, or -1 when it is still running after `ms`.
inline int CicloDelProgramma(int ms = 20000)
{
    bool scaduto = false;
    QTimer scadenza;
    scadenza.setSingleShot(true);
    QObject::connect(&scadenza, &QTimer::timeout, [&scaduto] {
        scaduto = true;
        QCoreApplication::exit(1);
    });
    scadenza.start(ms);
    const int esito = QCoreApplication::exec();
    return scaduto ? -1 : esito;
}

} // namespace fvtest
