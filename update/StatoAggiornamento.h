#pragma once
// The update component's state: one set per process, shared by every
// cFVUpdate object and read by the component's windows. It lasts as long as
// the component is loaded, also after the objects are released.
#include <QDateTime>
#include <QString>
#include <cstdint>

// Schedule of the automatic check (the order of the schedule panel's list).
enum FrequenzaAggiornamento : int32_t {
    FrequenzaManuale = 0,
    FrequenzaGiornaliera = 1,
    FrequenzaSettimanale = 2,
    FrequenzaMensile = 3,
};

struct StatoAggiornamento {
    // Set by the component's properties.
    bool VersioneBeta = false;
    QString VersioneProgramma; // 12 digits
    QString NomeAggiornamento;
    QString NomeProgramma;
    QString PathUpdate;  // with its trailing separator
    QString PathArchivi; // stored only
    // True once AutoUpdate has added "Beta" to the name the program set last.
    bool NomeBeta = false;
    // From UPDATE.INI.
    int32_t FrequenzaVerifica = FrequenzaManuale;
    QDateTime UltimaVerifica; // invalid until read
    bool RichiediConferma = false;
    uint8_t Server = 0;
    // The search says so when the installed version is current.
    bool AvvisaSeAggiornato = false;
};

// The component's state (one per process; it outlives the objects).
StatoAggiornamento &statoAggiornamento();
