#pragma once
// The main window's part in the program's waits (app/Attese.h), as a record:
// what each wait said, how many are under way, and what happens at the next
// pause (as another installation ending its work while the program waits).
#include "app/Attese.h"
#include <QStringList>
#include <QThread>
#include <functional>
#include <utility>

namespace fvtest {

class AttesaRegistrata : public dicor::VisualizzaAttesa {
public:
    AttesaRegistrata() { precedente_ = dicor::ImpostaVisualizzaAttesa(this); }
    ~AttesaRegistrata() override { dicor::ImpostaVisualizzaAttesa(precedente_); }
    bool inizia(const QString &messaggio, qint64) override
    {
        messaggi << messaggio;
        ++inCorso;
        return true;
    }
    void pausa(qint64 millisecondi, const std::atomic<bool> *) override
    {
        if (allaPausa)
            std::exchange(allaPausa, nullptr)();
        QThread::msleep(static_cast<unsigned long>(millisecondi));
    }
    void fine() override { --inCorso; }

    QStringList messaggi;
    int inCorso = 0;
    std::function<void()> allaPausa;

private:
    dicor::VisualizzaAttesa *precedente_ = nullptr;
};

} // namespace fvtest
