#pragma once
// The recent-declarations list as the main window uses it: entries 1..count,
// most recent first, with their menu captions; loaded when the window loads
// and saved when it closes.
#include <QString>

namespace dicor {

class ListaRecenti {
public:
    virtual ~ListaRecenti() = default;
    virtual int FileCount() const = 0;
    virtual QString file(int indice) const = 0;
    virtual bool FileExists(int indice) const = 0;
    virtual QString MenuCaption(int indice) const = 0;
    virtual void AddFile(const QString &voce) = 0;
    // Reads the stored list and sets the capacity to four; false when the
    // store could not be read (the list then stays empty).
    virtual bool Carica() = 0;
    // Writes the list; false when the store could not be written.
    virtual bool Salva() = 0;
};

} // namespace dicor

#include <memory>

namespace dicor {

// The list kept in the program's settings.
std::unique_ptr<ListaRecenti> CreaListaRecenti();

} // namespace dicor
