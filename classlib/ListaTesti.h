#pragma once
// A list on screen that the drive and share listings fill: anything that can
// be cleared and can take one more line. ListaTestiDi adapts a Qt list or
// combo box (any class with clear() and addItem(QString)) without this header
// needing the widgets.
#include <QString>

class ListaTesti {
public:
    virtual ~ListaTesti() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const QString &testo) = 0;
};

template <class Elenco>
class ListaTestiDi final : public ListaTesti {
public:
    explicit ListaTestiDi(Elenco *elenco) : elenco_(elenco) {}
    void Clear() override { elenco_->clear(); }
    void AddItem(const QString &testo) override { elenco_->addItem(testo); }

private:
    Elenco *elenco_;
};
