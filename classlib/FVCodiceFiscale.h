#pragma once
// Checks of the two taxpayer identifiers of the Italian returns: the fiscal
// code (16 characters ending in a check letter, or a company's 11 digits) and
// the VAT number (11 digits ending in a check digit, or a number of another
// EU country behind its prefix). None of them shows a message, and the checks
// themselves are silent: the writer, the print and the companion run them over
// many codes. Only a check of what the user has just typed (an input field, a
// window asking for a code) sounds the beep (SegnaleAcustico.h) when a fiscal
// code's check letter does not match.
#include "classlib/SegnaleAcustico.h"
#include <QString>

// A VAT number: an EU prefix (not IT) followed by digits only, of any count;
// otherwise the Italian check of the whole text.
bool ControllaPartitaIva(const QString &testo);
// An Italian VAT number: after trimming blanks, empty or 11 digits whose last
// one is the check digit, not all zeros.
bool ControllaPartitaIvaItaliana(const QString &testo);
// A fiscal code: without any blank, empty, or 16 characters (any letter case)
// with the right check letter, or otherwise an Italian VAT number.
bool ControllaCodiceFiscale(const QString &testo);
// The same for a code the user has just typed: a 16-character code whose check
// letter does not match also sounds the beep.
bool ControllaCodiceFiscaleDigitato(const QString &testo);

// The checks as the class that the program and the input fields use. It keeps
// no state: its members are called like global functions.
class FVCodiceFiscale {
public:
    static bool PartivaIvaOK(const QString &cPIVA) { return ControllaPartitaIva(cPIVA); }
    // A code the user has typed: beeps on a wrong check letter.
    static bool CodiceFiscaleOK(const QString &cCodiceFiscale)
    {
        return ControllaCodiceFiscaleDigitato(cCodiceFiscale);
    }
};
