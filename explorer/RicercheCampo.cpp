/*
 * Carries out the look-ups that a page field requests by name, such as decoding a code into a
 * description or checking that it exists. EseguiRicercaCampo reads the name from the first
 * parameter and picks the routine; the others hold the database key and, depending on the look-up,
 * queries and column names. Each routine builds a query with bound values, reads one row through
 * the LettoreRiga it is given, and fills a RisultatoRicerca with label, replacement value, message
 * and outcome. LeggiRigaRegistro reads such a row by way of the shared table registry.
 */
#include "explorer/RicercheCampo.h"

#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "classlib/FVCodiceFiscale.h"
#include "explorer/VariabiliGlobali.h"

namespace dicor {

namespace {

const QString kTmpRS = QStringLiteral("tmpRS");

QString NonTrovato(const QString &descrizione)
{
    return QStringLiteral("**** ") + descrizione + QStringLiteral(" inesistente! ****");
}

QString MessaggioInesistente(const QString &descrizione)
{
    return descrizione + QStringLiteral(" inesistente!");
}

// A host query with the field's value (and, for the Verifica look-ups, the
// named values) as bound values; nullopt when it cannot be built.
std::optional<TestoSql> Prepara(const QString &query, const QVariant &valore, bool conNomi,
                                const VariabiliGlobali &valori)
{
    // Without conNomi the delimiters stay null, so brackets in the query remain part of the SQL. A
    // substitution error is reduced to nullopt, which Leggi turns into "no row", so the user sees
    // the not-found result.
    RegoleSegnaposti regole;
    if (conNomi) {
        regole.apertura = u'[';
        regole.chiusura = u']';
    }
    regole.valoreCampo = valore;
    auto r = SostituisciSegnaposti(query, regole, valori);
    if (auto *sql = std::get_if<TestoSql>(&r))
        return *sql;
    return std::nullopt;
}

std::optional<RigaTrovata> Leggi(const LettoreRiga &leggi, const QString &db, const std::optional<TestoSql> &q)
{
    if (!q || q->testo.trimmed().isEmpty())
        return std::nullopt;
    return leggi(db, *q);
}

// Decides what was typed by trying the forms in order: a valid fiscal code, up to six digits as a
// code, for the "Conto" names a C or F followed by digits, and finally a search key. The order
// matters, since the last case takes whatever the earlier ones leave.
RisultatoRicerca Rubrica(const QString &nome, const QVariantList &p, const CampoRicerca &campo,
                         const LettoreRiga &leggi)
{
    RisultatoRicerca r;
    r.conEtichetta = true;
    if (!campo.pieno)
        return r;
    const bool conto = nome.endsWith(QStringLiteral("Conto"));
    const bool verifica = nome.startsWith(QStringLiteral("Verifica"));
    const QString v = TestoDiValore(campo.valore).trimmed();
    const QString select = QStringLiteral("SELECT Codice, RagioneSociale FROM Rubrica WHERE ");
    enum { Fiscale, Codice, Chiave } genere;
    QString prefisso;
    std::optional<TestoSql> q;
    if (FVCodiceFiscale::CodiceFiscaleOK(v)) {
        genere = Fiscale;
        q = TestoSql{select + QStringLiteral("PartitaIva = ? COLLATE NOCASE"), {v}};
    } else if (v.size() <= 6 && SoloCifre(v)) {
        genere = Codice;
        q = TestoSql{select + QStringLiteral("Codice = ?"), {v.toLongLong()}};
    } else if (conto && (v.startsWith(u'C') || v.startsWith(u'F')) && SoloCifre(v.mid(1))) {
        genere = Codice;
        prefisso = v.left(1);
        // A prefix alone names no account.
        const QString resto = v.mid(1);
        // Eighteen digits is the most that surely fits toLongLong. Otherwise q stays empty and the
        // field ends as not found without a read.
        if (!resto.isEmpty() && resto.size() <= 18)
            q = TestoSql{select + QStringLiteral("Codice = ?"), {resto.toLongLong()}};
    } else {
        genere = Chiave;
        // A value without letters or digits has no search key.
        const QString k = SoloAlfanumerici(v, true);
        // Compares only as many leading characters as were typed, so the key "ROS" finds a
        // ChiaveRicerca beginning with ROS.
        if (!k.isEmpty())
            q = TestoSql{select + QStringLiteral("substr(ChiaveRicerca, 1, ?) = ?"), {int(k.size()), k}};
    }
    r.etichettaVisibile = true;
    const auto riga = Leggi(leggi, p.value(1).toString(), q);
    if (!riga) {
        r.etichetta = NonTrovato(campo.descrizione);
        r.nonTrovato = true;
        if (verifica) {
            r.messaggio = MessaggioInesistente(campo.descrizione);
            r.esito = RicercaRifiutata;
        } else {
            // The Decodifica names let an unknown numeric code stand, with the label showing that
            // it is missing; a fiscal code or search key that finds nothing is refused, as there
            // is no code to put in its place.
            r.esito = genere == Codice ? RicercaAccettata : RicercaRifiutata;
        }
        return r;
    }
    r.etichetta = TestoDiValore(riga->Campo(QStringLiteral("RagioneSociale")));
    const QVariant codice = riga->Campo(QStringLiteral("Codice"));
    // A record found by fiscal code or search key replaces the typed text with its code; a plain
    // code is already what the field should hold.
    if (genere != Codice)
        r.nuovoValore = TestoDiValore(codice);
    // The prefix is put back and the code padded to five digits: "C123" becomes "C00123". Longer
    // codes are not cut.
    if (!prefisso.isEmpty())
        r.nuovoValore = prefisso + QStringLiteral("%1").arg(codice.toLongLong(), 5, 10, QChar(u'0'));
    return r;
}

// Only decodes: a missing record changes the label and sets nonTrovato, but unlike VerificaCodice
// it sets neither message nor outcome. Parameter 4 names the column shown in the label.
RisultatoRicerca DecodificaCodice(const QVariantList &p, const CampoRicerca &campo, const VariabiliGlobali &valori,
                                  const LettoreRiga &leggi)
{
    RisultatoRicerca r;
    r.conEtichetta = true;
    if (!campo.pieno)
        return r;
    r.etichettaVisibile = true;
    const auto riga = Leggi(leggi, p.value(1).toString(), Prepara(p.value(2).toString(), campo.valore, false, valori));
    if (!riga) {
        r.etichetta = NonTrovato(campo.descrizione);
        r.nonTrovato = true;
        return r;
    }
    r.etichetta = TestoDiValore(riga->Campo(p.value(4).toString()));
    return r;
}

RisultatoRicerca VerificaCodice(bool alternativo, const QVariantList &p, const CampoRicerca &campo,
                                const VariabiliGlobali &valori, const LettoreRiga &leggi)
{
    RisultatoRicerca r;
    r.conEtichetta = true;
    if (!campo.pieno)
        return r;
    const QString db = p.value(1).toString();
    const QString descrizione = p.value(4).toString();
    const QString codice = p.value(7).toString();
    std::optional<TestoSql> q;
    bool daAlternativa = false;
    if (alternativo) {
        // The alternative is tried first: a record it finds is read from the
        // table by its Id.
        if (const auto trovato = Leggi(leggi, db, Prepara(p.value(5).toString(), campo.valore, true, valori))) {
            const QString tabella = p.value(6).toString();
            // Set before the names are checked, so once the alternative has found a record the
            // main query is no longer tried. If a name is not a plain identifier, q stays empty
            // and the field is refused as not found.
            daAlternativa = true;
            if (IdentificatoreSemplice(tabella) && IdentificatoreSemplice(codice) &&
                IdentificatoreSemplice(descrizione))
                q = TestoSql{QStringLiteral("SELECT %1, %2 FROM %3 WHERE ID = ?").arg(codice, descrizione, tabella),
                             {trovato->Primo()}};
        }
    }
    if (!daAlternativa)
        q = Prepara(p.value(2).toString(), campo.valore, true, valori);
    r.etichettaVisibile = true;
    const auto riga = Leggi(leggi, db, q);
    if (!riga) {
        r.etichetta = NonTrovato(campo.descrizione);
        r.nonTrovato = true;
        r.messaggio = MessaggioInesistente(campo.descrizione);
        r.esito = RicercaRifiutata;
        return r;
    }
    // The user typed the alternative value, so the field is given the record's real code; after
    // the main query the text already is the code.
    if (daAlternativa)
        r.nuovoValore = TestoDiValore(riga->Campo(codice));
    r.etichetta = TestoDiValore(riga->Campo(descrizione));
    return r;
}

RisultatoRicerca CodiceEsistente(const QVariantList &p, const CampoRicerca &campo, const VariabiliGlobali &valori,
                                 const LettoreRiga &leggi)
{
    RisultatoRicerca r;
    if (!campo.pieno)
        return r;
    const auto riga = Leggi(leggi, p.value(1).toString(), Prepara(p.value(2).toString(), campo.valore, false, valori));
    if (!riga)
        return r;
    bool ok = false;
    const qlonglong id = riga->Campo(QStringLiteral("Id")).toLongLong(&ok);
    // A missing, null or non-numeric Id, or a zero one, counts as no existing record and leaves
    // the result at its defaults.
    if (ok && id != 0) {
        r.idEsistente = static_cast<int32_t>(id);
        r.esito = RicercaGestita;
    }
    return r;
}

} // namespace

// Column names are compared without regard to case, and the first match wins. An unknown name
// gives an invalid QVariant, the same as a missing value, so callers cannot tell the two apart.
QVariant RigaTrovata::Campo(const QString &nome) const
{
    for (int i = 0; i < nomi.size(); ++i)
        if (nomi[i].compare(nome, Qt::CaseInsensitive) == 0)
            return valori.value(i);
    return QVariant();
}

std::optional<RigaTrovata> LeggiRigaRegistro(const QString &chiaveDatabase, const TestoSql &query)
{
    // The registry name is shared by successive calls, so a table left open under it is closed
    // before opening and again after reading. The row is copied out in between and does not depend
    // on the open table.
    ChiudiTabellaSeAperta(kTmpRS);
    std::optional<RigaTrovata> riga;
    if (ApriTabella(chiaveDatabase, query.testo, dbOpenSnapshot, 4, kTmpRS, false, query.parametri)) {
        try {
            Recordset &rs = Tabella(kTmpRS);
            if (!rs.Eof()) {
                RigaTrovata r;
                for (int i = 0; i < rs.NumeroCampi(); ++i) {
                    r.nomi << rs.NomeCampo(i);
                    r.valori << rs.Campo(i);
                }
                // Assigned only after all fields have been read, so an FvError midway yields
                // nullopt and not half a row. A failed opening and an empty result look the same
                // to the caller.
                riga = std::move(r);
            }
        } catch (const fv::FvError &) {
        }
    }
    ChiudiTabellaSeAperta(kTmpRS);
    return riga;
}

// EseguiRicercaCampo also uses the value 2 to choose Rubrica, so another name given 2 here would
// be sent there. Names without a label, such as CodiceEsistente, give -1.
int IndiceEtichetta(const QString &nome)
{
    if (nome == u"DecodificaRubrica" || nome == u"DecodificaRubricaConto" || nome == u"VerificaRubrica" ||
        nome == u"VerificaRubricaConto")
        return 2;
    if (nome == u"DecodificaCodice" || nome == u"VerificaCodice" || nome == u"VerificaCodiceAlternativo")
        return 3;
    return -1;
}

RisultatoRicerca EseguiRicercaCampo(const QVariantList &parametri, const CampoRicerca &campo,
                                    const VariabiliGlobali &valori, const LettoreRiga &leggi)
{
    const QString nome = parametri.value(0).toString();
    const int etichetta = IndiceEtichetta(nome);
    if (etichetta == 2)
        return Rubrica(nome, parametri, campo, leggi);
    if (nome == u"DecodificaCodice")
        return DecodificaCodice(parametri, campo, valori, leggi);
    if (nome == u"VerificaCodice" || nome == u"VerificaCodiceAlternativo")
        return VerificaCodice(nome == u"VerificaCodiceAlternativo", parametri, campo, valori, leggi);
    if (nome == u"CodiceEsistente")
        return CodiceEsistente(parametri, campo, valori, leggi);
    // An unknown or empty name reads nothing and returns the default result.
    return RisultatoRicerca{};
}

} // namespace dicor
