// The rule of every box agrees with the writer: the longest value each rule
// accepts is written into its record, whole, and one beyond its length is
// refused by the rule. So no value that a page, an import or a save lets in
// makes the writer fail or cut it.
#include "pages/RegoleCaselle.h"
#include "platform/FvError.h"
#include "workflow/mdTelematico.h"

#include <gtest/gtest.h>

using namespace dicor;
using Genere = RegolaCasella::Genere;
using Modello = RegolaCasella::Modello;

namespace {

const QString fileInf = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INF");
const QString fileIni = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/Dicor2016.INI");
const QString cf = QStringLiteral("RSSMRA80A01H501U");

// The longest value of its kind the rule accepts, and the text the record
// then holds for it (empty: not looked for, the writer lays it out itself).
struct Esempio {
    QString valore;
    QString scritto;
};

Esempio esempio(const RegolaCasella &r)
{
    const int n = r.lunghezza;
    switch (r.genere) {
    case Genere::Importo: {
        // An amount's digits, within the range of an amount.
        const int cifre = std::min(n > 0 ? n - (r.conSegno ? 1 : 0) : 12, 14);
        const QString v = r.massimo != RegolaCasella::SenzaMassimo
                              ? QString::number(r.massimo)
                              : (r.conSegno ? QStringLiteral("-") : QString()) + QString(cifre, u'9');
        return {v, v};
    }
    case Genere::Spunta:
        return {QStringLiteral("1"), {}};
    case Genere::Data:
        return {QStringLiteral("31/12/2015"), {}};
    case Genere::CodiceFiscale:
        return {cf, cf};
    case Genere::PartitaIva:
        return {QStringLiteral("12345678903"), QStringLiteral("12345678903")};
    case Genere::Cifre:
    case Genere::Scelta: {
        // The highest its page takes, where it keeps a bound.
        const QString v = r.massimo != RegolaCasella::SenzaMassimo ? QString::number(r.massimo)
                                                                    : QString(n > 0 ? n : 5, u'7');
        return {v, {}};
    }
    case Genere::Sesso:
        // Record B takes the sex from its ticks alone: the letter by
        // itself writes nothing (the test below looks at that).
        return {QStringLiteral("F"), {}};
    case Genere::Codice: {
        const QString v(n > 0 ? n : 8, u'Q');
        return {v, v};
    }
    case Genere::Testo: {
        const QString v = n > 0 ? QString(n, u'\u00c8') : QStringLiteral("Citt\u00e0 \u201cNuova\u201d \u20ac 100");
        return {v, v};
    }
    }
    return {};
}

FonteRighe unaRiga(const QString &codice, const QString &valore)
{
    bool data = true;
    return [=](RigaPagina &r) mutable {
        if (!std::exchange(data, false))
            return false;
        r = {codice, valore, 1};
        return true;
    };
}

} // namespace

TEST(RegoleEScrittura, IlValorePiuLungoDiOgniCasellaVieneScrittoIntero)
{
    int scritti = 0;
    for (const VoceRegola &v : TutteLeRegole()) {
        SCOPED_TRACE(v.codice.toStdString());
        const RegolaCasella &r = *v.regola;
        const Esempio e = esempio(r);
        ASSERT_EQ(DifettoDelValore(r, e.valore), QString()) << e.valore.toStdString();
        QString record;
        try {
            if (r.modello == Modello::Quadro) {
                record = CreaRecordD(unaRiga(v.codice, e.valore), cf, false, fileInf);
                // A value goes on in further slots: its pieces, in order.
                QString letto;
                for (qsizetype s = 89; s + 24 <= 1889; s += 24)
                    if (record.mid(s, 8) == v.codice) {
                        const QString parte = record.mid(s + 8, 16);
                        letto += parte.startsWith(u'+') && !letto.isEmpty() ? parte.mid(1) : parte;
                    }
                if (!e.scritto.isEmpty())
                    EXPECT_TRUE(letto.contains(e.scritto)) << letto.toStdString();
            } else {
                const bool comunicazione = r.modello == Modello::Comunicazione;
                record = CreaRecordB({{v.codice, e.valore}}, comunicazione, fileIni);
                // The balance of the communication is worked out, never
                // taken as stored.
                const bool saldo = comunicazione && (v.codice == u"B37" || v.codice == u"B38");
                if (r.genere == Genere::Sesso) {
                    const auto [inizio, larghezza] = ColonneElementoRecordB(v.codice.mid(1).toInt(), comunicazione);
                    EXPECT_EQ(record.mid(inizio, larghezza), QString(larghezza, u' '));
                }
                if (!e.scritto.isEmpty() && !v.codice.back().isLetter() && !saldo) {
                    const auto [inizio, larghezza] = ColonneElementoRecordB(v.codice.mid(1).toInt(), comunicazione);
                    ASSERT_GT(larghezza, 0);
                    EXPECT_EQ(record.mid(inizio, larghezza).trimmed(), e.scritto);
                }
            }
        } catch (const fv::FvError &err) {
            ADD_FAILURE() << "the writer refuses \"" << e.valore.toStdString() << "\": " << err.description().toStdString();
            continue;
        }
        EXPECT_EQ(record.size() % LunghezzaRecord, 0);
        ++scritti;
        // One character more than its length the rule refuses.
        if (r.lunghezza > 0 && r.genere != Genere::Spunta && r.genere != Genere::Data)
            EXPECT_NE(DifettoDelValore(r, e.valore + (r.genere == Genere::Testo || r.genere == Genere::Codice
                                                          ? QStringLiteral("X")
                                                          : QStringLiteral("7"))),
                      QString());
    }
    EXPECT_GT(scritti, 800);
}
