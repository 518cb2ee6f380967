#pragma once
// The merge of annual VAT returns into a supply file of the unified return
// ("Unico"): the copy of the file in which the records of every chosen
// taxpayer carry the D records of that taxpayer's VAT return.
//
// A unified-return file is a sequence of 1900-byte records: record A (supply
// code "U??16" at columns 16-20), then per taxpayer a record B (fiscal code at
// columns 2-17) followed by records of the kinds C, D, E, I, L, M, Q, R, S, T,
// U and X, and finally record Z, whose columns 16-132 hold thirteen
// nine-digit counts, one per kind B, C, D, E, I, L, M, Q, R, S, T, U, X.
//
// The copy holds every taxpayer's group with its records in kind order (B,
// C, D, E, ..., X; the records of one kind in their order). For a merged
// taxpayer the D records are those of the VAT return (page VX left out) and
// two columns of record B are filled: the number of modules and the
// indicator "1". The unified return's layout is not ours: where those two
// columns lie is read from section "FusioneUnico" of Dicor2016.INI (keys
// "NumeroModuli" and "Indicatore", the first column of each), and while the
// section does not give them no copy is written.
//
// The input is read one record at a time and never held whole: a taxpayer's
// group is remembered by the places of its records in the input, and read
// again when the group is written.
#include "workflow/ElencoSelezione.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

namespace dicor {

// Number of the errors that stop a merge.
inline constexpr int32_t ErrFusioneUnico = -2147221504 + 2108;

// The setting that names the folder of the merged copies.
inline constexpr const char *ImpostazioneCartellaFusione = "PathFusioneUnico";
// The folder of the merged copies, ending with "/": the setting when it
// names an absolute folder, else "FISCALI.FV/INVIA/" in the per-user data
// folder.
QString CartellaFusioneUnico();

// Columns 16-20 of the file's first record when that record begins with "A";
// empty when the file cannot be read or does not begin with "A".
QString LeggiCodiceFornitura(const QString &percorso);
// True for a unified-return supply file of 2016 ("U", two characters, "16"
// at columns 16-20 of record A); otherwise tells the user why not.
bool VerificaFileUnico(const QString &percorso);
// The number of records of the file: its size over 1900, rounded to the
// nearest, halves to even.
int32_t ContaRecord(const QString &percorso);

// The first columns (from 1) of the two fields of record B that the merge
// fills; 0 when not given.
struct PosizioniUnico {
    int numeroModuli = 0; // three digits
    int indicatore = 0;   // one character
};
// The positions from the record-type file; nullopt with the reason in
// `motivo` while they are not given, or do not lie within columns 18-1897
// apart from each other.
std::optional<PosizioniUnico> LeggiPosizioniUnico(const QString &fileTracciati, QString *motivo = nullptr);

// Hands to `trovata` the catalogue rows of the taxpayers that have a record B
// in the file, in the order of the file (a taxpayer with several returns
// gives one row for each, in the catalogue's order). `passo` runs after every
// record read. A file that cannot be read raises fv::FvError; the rows handed
// over until then stay handed over.
void DichiarazioniDelFileUnico(const QString &percorso, const QList<VoceCatalogo> &catalogo,
                               const std::function<void(const VoceCatalogo &)> &trovata,
                               const std::function<void()> &passo = {});

// What replaces a merged taxpayer's data: the number of modules (three
// digits) and this program's D records. Either may be absent, and then that
// part of the taxpayer's records stays as the file had it.
struct DatiFusione {
    std::optional<QString> numeroModuli;
    std::optional<QString> recordD;
};
// The data of the taxpayer with this fiscal code (as ChiaveCodiceFiscale
// gives it), nullopt when the taxpayer is not merged. It may raise
// fv::FvError, which stops the merge.
using FonteFusione = std::function<std::optional<DatiFusione>(const QString &codiceFiscale)>;

// The counts of record Z, in the order B, C, D, E, I, L, M, Q, R, S, T, U, X.
using ContatoriUnico = std::array<int32_t, 13>;

// Copies the unified-return file `ingresso` (seekable, at its start) into
// `uscita`, merging the taxpayers that `fonte` answers for; `passo` runs after
// every record read. A record of an unknown kind, an incomplete record, a
// record A other than the first, a missing record Z or records after it, and
// any read or write error raise fv::FvError; what was written to `uscita`
// is then to be thrown away.
ContatoriUnico FondiUnico(QIODevice &ingresso, QIODevice &uscita, const PosizioniUnico &posizioni,
                          const FonteFusione &fonte, const std::function<void()> &passo = {});

// The merged returns' data from the declaration database ("dbIVA"): for a
// fiscal code, the first of `scelte` (in their order) with that fiscal code.
FonteFusione FonteDichiarazioniIva(const QList<VoceCatalogo> &scelte);

// The whole merge of the returns `scelte` into a copy of `fileUnico` in
// CartellaFusioneUnico(), with the main window's progress bar and every
// message to the user (an earlier copy is replaced only when the user agrees;
// the returns that fail the content check of the supply writer are named and
// the user merges the others or stops; the copy is written beside its place
// and put there only when complete).
// Answers the copy's path, or empty when nothing was written. `attesa` is
// called with true before the copy is written and with false afterwards,
// before any message (the window turns its pointer into the hourglass).
QString EseguiFusioneUnico(const QString &fileUnico, const QList<VoceCatalogo> &scelte,
                           const std::function<void(bool)> &attesa = {});

} // namespace dicor
