/*
 * Keeps the recent entries in a string list, newest at the front; callers count from 1, the list
 * from 0.
 */
#include "app/ListaRecenti.h"

#include <QStringList>

namespace dicor {

namespace {

class ListaInMemoria final : public ListaRecenti {
public:
    int FileCount() const override { return static_cast<int>(voci_.size()); }
    // Index 1 reads voci_[0]; 0 or an index above the count gives an empty string, which
    // FileExists reports as false.
    QString file(int i) const override { return i >= 1 && i <= FileCount() ? voci_[i - 1] : QString(); }
    bool FileExists(int i) const override { return !file(i).isEmpty(); }
    QString MenuCaption(int i) const override { return QStringLiteral("&%1)  %2").arg(i).arg(file(i)); }
    void AddFile(const QString &voce) override
    {
        // Removing a match, compared without regard to case, before prepending moves a repeated
        // entry to the front instead of listing it twice.
        for (qsizetype i = 0; i < voci_.size(); ++i)
            if (voci_[i].toUpper() == voce.toUpper()) {
                voci_.removeAt(i);
                break;
            }
        voci_.prepend(voce);
        while (voci_.size() > 4)
            voci_.removeLast();
    }
    bool Carica() override { return true; }
    bool Salva() override { return true; }

private:
    QStringList voci_;
};

} // namespace

std::unique_ptr<ListaRecenti> CreaListaRecenti()
{
    return std::make_unique<ListaInMemoria>();
}

} // namespace dicor
