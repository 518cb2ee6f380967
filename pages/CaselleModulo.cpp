#include "pages/CaselleModulo.h"

#include "pages/ModelloCalcolo.h"

#include <QHash>
#include <QString>
#include <vector>

namespace dicor {

namespace {

using G = RegolaCasella::Genere;
using M = RegolaCasella::Modello;

struct CasellaGenerata {
    const char *codice;
    M modello;
    bool importo;
    G genere;
    bool conSegno;
    int lunghezza;
    const char *tipo;
    int minimo;
    int massimo;
    bool maiuscolo;
    const char *obbligatorio;
};

constexpr int SenzaMinimo = RegolaCasella::SenzaMinimo;
constexpr int SenzaMassimo = RegolaCasella::SenzaMassimo;

const CasellaGenerata caselleGenerate[] = {
#include "CaselleModulo.inc"
};

struct Tabella {
    std::vector<RegolaCasella> regole; // one per generated box, never moved
    QHash<uint64_t, CasellaModulo> chiavi;
    QHash<QString, const RegolaCasella *> frontespizio;
    QHash<QString, const RegolaCasella *> comunicazione;
    QList<VoceRegola> tutte;
    QList<VoceRegola> obbligatorieDichiarazione;
    QList<VoceRegola> obbligatorieComunicazione;
};

const Tabella &tabella()
{
    static const Tabella t = [] {
        Tabella t;
        const auto n = qsizetype(std::size(caselleGenerate));
        t.regole.reserve(size_t(n));
        t.chiavi.reserve(n);
        t.tutte.reserve(n);
        for (const CasellaGenerata &c : caselleGenerate) {
            RegolaCasella r;
            r.genere = c.genere;
            r.conSegno = c.conSegno;
            r.inEuro = c.genere == G::Importo && c.importo;
            r.lunghezza = c.lunghezza;
            r.modello = c.modello;
            r.minimo = c.minimo;
            r.massimo = c.massimo;
            r.maiuscolo = c.maiuscolo;
            r.obbligatorio = c.obbligatorio;
            r.tipoRecord[0] = c.tipo[0];
            r.tipoRecord[1] = c.tipo[0] ? c.tipo[1] : '\0';
            t.regole.push_back(r);
        }
        // The annual return's boxes first, then the communication's.
        for (const M modello : {M::Quadro, M::Frontespizio, M::Comunicazione}) {
            for (size_t i = 0; i < t.regole.size(); ++i) {
                const CasellaGenerata &c = caselleGenerate[i];
                if (c.modello != modello)
                    continue;
                const RegolaCasella *regola = &t.regole[i];
                const QString codice = QString::fromLatin1(c.codice);
                t.tutte.push_back({codice, regola});
                if (regola->obbligatorio)
                    (modello == M::Comunicazione ? t.obbligatorieComunicazione : t.obbligatorieDichiarazione)
                        .push_back({codice, regola});
                if (modello == M::Frontespizio) {
                    t.frontespizio.insert(codice.toUpper(), regola);
                    continue;
                }
                if (modello == M::Comunicazione)
                    t.comunicazione.insert(codice.toUpper(), regola);
                // The communication's boxes are no page's: they have no modules.
                const bool conModuli = modello == M::Quadro && QuadroConModuli(QStringView(codice).mid(0, 2));
                if (const std::optional<uint64_t> k = ChiaveCodice(codice))
                    t.chiavi.insert(*k, {c.importo, conModuli, modello == M::Comunicazione, regola});
            }
        }
        return t;
    }();
    return t;
}

} // namespace

const CasellaModulo *CasellaDelModulo(uint64_t chiave)
{
    const auto &t = tabella().chiavi;
    const auto it = t.constFind(chiave);
    return it == t.constEnd() ? nullptr : &*it;
}

const RegolaCasella *RegolaDellaCasella(QStringView codice, ModuloDiCasella modulo)
{
    const QStringView c = codice.trimmed();
    if (c.isEmpty())
        return nullptr;
    const Tabella &t = tabella();
    if (c.front() == u'V') {
        // A page code as stored: capitals and digits. The packed key folds
        // small letters, which no stored page code holds.
        for (const QChar ch : c)
            if (ch >= u'a' && ch <= u'z')
                return nullptr;
        const std::optional<uint64_t> k = ChiaveCodice(c);
        const CasellaModulo *casella = k ? CasellaDelModulo(*k) : nullptr;
        return casella && !casella->comunicazione ? casella->regola : nullptr;
    }
    if (c.front() != u'B')
        return nullptr;
    const auto &codici = modulo == ModuloDiCasella::Comunicazione ? t.comunicazione : t.frontespizio;
    // Header codes are short: "B24M" and "B24m" name the same box.
    char16_t maiuscolo[8];
    if (c.size() > qsizetype(std::size(maiuscolo)))
        return nullptr;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const char16_t ch = c[i].unicode();
        maiuscolo[i] = ch >= u'a' && ch <= u'z' ? char16_t(ch - (u'a' - u'A')) : ch;
    }
    return codici.value(QStringView(maiuscolo, c.size()).toString(), nullptr);
}

const QList<VoceRegola> &TutteLeRegole()
{
    return tabella().tutte;
}

const QList<VoceRegola> &CaselleObbligatorie(ModuloDiCasella modulo)
{
    return modulo == ModuloDiCasella::Comunicazione ? tabella().obbligatorieComunicazione
                                                    : tabella().obbligatorieDichiarazione;
}

QString MancaObbligatoria(const RegolaCasella &regola)
{
    return QStringLiteral("manca: il campo %1 è obbligatorio").arg(QString::fromUtf8(regola.obbligatorio));
}

bool QuadroConModuli(QStringView lettere)
{
    static const char *const conModuli[] = {"VA", "VB", "VE", "VF", "VJ", "VL", "V1"};
    for (const char *l : conModuli)
        if (lettere.compare(QLatin1String(l), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace dicor
