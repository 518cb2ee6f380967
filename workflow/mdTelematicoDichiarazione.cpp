// The record builders over the open declaration and the stored rows.
#include "app/ServiziEsterni.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"

namespace dicor {

namespace {

// The static is built on the first call, with both functions empty, so a CreaRecordD that runs
// before any bar is installed finds one it can test and skips it.
ProgressoRighe &barraRecordD()
{
    static ProgressoRighe barra;
    return barra;
}

} // namespace

QString CreaRecordB(bool comunicazione)
{
    const DatiQuadro &quadro = comunicazione ? collIVC : collIVA;
    CampiIntestazione campi;
    campi.reserve(quadro.Count());
    for (const mdDato &d : quadro)
        campi.append({d.NomeCampo, d.Valore});
    return CreaRecordB(campi, comunicazione, PercorsoFileTracciati(NomeFileTracciatiB));
}

QString CreaRecordD(const QString &codiceFiscale, bool mostraProgresso, bool escludiVX)
{
    // Rows are taken from wherever the record set stands and it is left at its end, so a second
    // call needs it moved back first.
    Recordset &rs = Tabella(QStringLiteral("Dichiarazione"));
    const int nome = rs.IndiceCampo(QStringLiteral("NomeCampo"));
    const int valore = rs.IndiceCampo(QStringLiteral("Valore"));
    const int modulo = rs.IndiceCampo(QStringLiteral("Modulo"));
    const FonteRighe righe = [&](RigaPagina &r) {
        if (rs.Eof())
            return false;
        // The row is copied out before MoveNext, because Campo reads the current row.
        r.nomeCampo = rs.Campo(nome).toString();
        r.valore = rs.Campo(valore).toString();
        r.modulo = rs.Campo(modulo).toInt();
        rs.MoveNext();
        return true;
    };
    const ProgressoRighe &barra = barraRecordD();
    // A bar with only one of its two functions set counts as none, so the builder gets a null
    // pointer.
    const bool conBarra = mostraProgresso && barra.valore && barra.imposta;
    return CreaRecordD(righe, codiceFiscale, escludiVX, PercorsoFileTracciati(NomeFileTipiD),
                       conBarra ? &barra : nullptr);
}

void ImpostaBarraProgressoRecordD(const ProgressoRighe &barra)
{
    barraRecordD() = barra;
}

void RegistraServiziWorkflow()
{
    // The lambda picks the one-argument overload among the several functions named CreaRecordB.
    servizi().CreaRecordB = [](bool comunicazione) { return CreaRecordB(comunicazione); };
}

} // namespace dicor
