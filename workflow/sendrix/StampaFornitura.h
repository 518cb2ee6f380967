#pragma once
// The readable print of a print file: for every return its frontispiece
// (the elements of record B, named by the record layout of Dicor2016.INI)
// and, module by module, each page's fields of the D records with their
// codes and descriptions (Dicor2016.INF), values in the Italian format; laid
// out as a paged document and written as PDF or sent to a printer.
#include <QHash>
#include <QList>
#include <QString>

class QByteArray;
class QIODevice;
class QPagedPaintDevice;

namespace sendrix {

// The record layouts, read from the folder of the record-type files. A file
// or entry that is missing leaves the labels empty: the print then shows
// the codes alone.
class Tracciati {
public:
    explicit Tracciati(const QString &cartella);

    struct Elemento {
        QString nome; // "CodiceFiscale"
        int larghezza = 0;
        QString tipo; // "AN", "NU", ...
    };
    // The elements of record B of the annual return or of the communication,
    // in their order; empty when the layout is missing or does not add up to
    // a whole record.
    const QList<Elemento> &elementiB(bool comunicazione) const;

    struct CampoD {
        QString riferimento; // "VA1.4"
        QString tipo;        // "NU"
        QString descrizione; // "importo"
    };
    CampoD campoD(const QString &codice) const;

private:
    QList<Elemento> elementiB_[2];
    // The entries of the page fields by code (case-folded).
    QHash<QString, QString> tipiD_;
};

struct VoceStampata {
    QString codice;      // "B29", "VA001004"
    QString riferimento; // "VA1.4" (D fields)
    QString descrizione;
    QString valore;      // in the Italian format
};

struct QuadroStampato {
    QString nome; // "VA"; "V1" for the list of the pages with data
    QList<VoceStampata> voci;
};

struct ModuloStampato {
    int numero = 1;
    QList<QuadroStampato> quadri;
};

struct DichiarazioneStampata {
    bool comunicazione = false;
    QString codiceFiscale;
    QString nome;
    QList<VoceStampata> frontespizio;
    QList<ModuloStampato> moduli;
};

// The returns of a print file that has passed ControllaFornitura.
QList<DichiarazioneStampata> LeggiStampa(const QByteArray &file, const Tracciati &tracciati);

// The print as a document (HTML for QTextDocument).
QString HtmlStampa(const QList<DichiarazioneStampata> &dichiarazioni);

// Lays the print out on `pagine` (a PDF writer or a printer).
void DisegnaStampa(const QList<DichiarazioneStampata> &dichiarazioni, QPagedPaintDevice &pagine);

// Writes the print as PDF into `uscita` (open for writing; its own error
// state tells whether every byte went out).
void ScriviPdf(const QList<DichiarazioneStampata> &dichiarazioni, QIODevice &uscita);

} // namespace sendrix
