#include "pages/ui/frmDatiAnagrafici.h"

#include "app/CatalogoPagine.h"
#include "platform/Interaction.h"

#include <QComboBox>
#include <QLineEdit>

namespace dicor {

const QStringList &frmDatiAnagrafici::ListaNaturaGiuridica()
{
    static const QStringList righe{
        QStringLiteral("  SOGGETTI RESIDENTI   "),
        QString(),
        QStringLiteral(" 1 - Società in accomandita per azioni"),
        QStringLiteral(" 2 - Società a responsabilità limitata"),
        QStringLiteral(" 3 - Società per azioni"),
        QStringLiteral(" 4   e nello schedario della cooperazione"),
        QStringLiteral(" 4 - Società cooperative e loro consorzi iscritti nei registri prefettizzi"),
        QStringLiteral(" 5 - Altre società cooperative"),
        QStringLiteral(" 6 - Mutue assicuratrici"),
        QStringLiteral(" 7 - Consorzi con personalità giuridica"),
        QStringLiteral(" 8 - Assicurazioni riconosciute"),
        QStringLiteral(" 9 - Fondazioni"),
        QStringLiteral("10 - Altri enti ed istituti con personalità giuridica"),
        QStringLiteral("11 - Consorzi senza personalità giuridica"),
        QStringLiteral("12 - Associazioni non riconosciute e comitati"),
        QStringLiteral("13   giuridica (escluse comunioni)"),
        QStringLiteral("13 - Altre organizzazioni di persone o di beni senza personalità"),
        QStringLiteral("14 - Enti pubblici economici"),
        QStringLiteral("15 - Enti pubblici non economici"),
        QStringLiteral("16   simili con o senza personalità giuridica"),
        QStringLiteral("16 - Casse mutue e fondi di previdenza, assistenza, pensioni o "),
        QStringLiteral("17 - Opere pie e società di mutuo soccorso"),
        QStringLiteral("18 - Enti ospedalieri"),
        QStringLiteral("19 - Enti ed istituti di previdenza e di assistenza sociale"),
        QStringLiteral("20 - Aziende autonome di cura, soggiorno e turismo"),
        QStringLiteral("21 - Aziende regionali, provinciali, comunali e loro consorzi"),
        QStringLiteral("22   classificabili con sede dell'amministrazione od oggetto in Italia"),
        QStringLiteral("22 - Società, organizzazioni ed enti costituiti all'estero non altrimenti"),
        QStringLiteral("23   lett. b), del TUIR"),
        QStringLiteral("23 - Società semplici ed equiparate ai sensi dell'art.5, comma 3,"),
        QStringLiteral("24   comma 3, lett. a) e b), del TUIR"),
        QStringLiteral("24 - Società in nome collettivo ed equiparate ai sensi dell'art. 5,"),
        QStringLiteral("25 - Società in accomandita semplice"),
        QStringLiteral("26 - Società di armamento"),
        QStringLiteral("27 - Associazione fra artisti e professionisti"),
        QStringLiteral("28 - Aziende coniugali"),
        QStringLiteral("29 - GEIE (Gruppi europei di interesse economico)"),
        QStringLiteral("50   31, 113, 113, 115 e 116 del D.Lgs 18 agosto 2000, n.267"),
        QStringLiteral("50   Testo Unico delle leggi sull'ordinamento degli enti locali"),
        QStringLiteral("50 - Società per azioni, aziende speciali e consorzi di cui agli artt."),
        QString(),
        QStringLiteral("  SOGGETTI NON RESIDENTI"),
        QString(),
        QStringLiteral("30 - Società semplici, irregolari e di fatto"),
        QStringLiteral("31 - Società in nome collettivo"),
        QStringLiteral("32 - Società in accomandita semplice"),
        QStringLiteral("33 - Società di armamento"),
        QStringLiteral("34 - Associazioni fra professionisti"),
        QStringLiteral("35 - Società in accomandita per azioni"),
        QStringLiteral("36 - Società a responsabilità limitata"),
        QStringLiteral("37 - Società per azioni"),
        QStringLiteral("38 - Consorzi"),
        QStringLiteral("39 - Altri enti e istituti"),
        QStringLiteral("40 - Associazioni riconosciute, non riconosciute e di fatto"),
        QStringLiteral("41 - Fondazioni"),
        QStringLiteral("42 - Opere pie e società di mutuo soccorso"),
        QStringLiteral("43 - Altre organizzazioni di persone e di beni"),
    };
    return righe;
}

const QStringList &frmDatiAnagrafici::ListaCodiceCarica()
{
    static const QStringList righe{
        QStringLiteral("1 - Rappresentante legale, negoziale o socio amministratore"),
        QStringLiteral("2 - Rappresentante di minore, inabilitato o interdetto,"),
        QStringLiteral("2   curatore dell'eredità giacente"),
        QStringLiteral("3 - Curatore fallimentare"),
        QStringLiteral("4 - Commissario liquidatore (liquidazione coatta amministrativa"),
        QStringLiteral("4   ovvero amministrazione straordinaria)"),
        QStringLiteral("5 - Commissario giudiziale (amministrazione controllata) ovvero"),
        QStringLiteral("5   custore giudiziario (custodia giudiziaria) ovvero "),
        QStringLiteral("5   amministratore giudiziario in qualità di rappresentante dei "),
        QStringLiteral("5   beni sequestrati"),
        QStringLiteral("6 - Rappresentante fiscale di soggetto non residente"),
        QStringLiteral("7 - Eredi del contribuente"),
        QStringLiteral("8 - Liquidatore (liquidazione volontaria)"),
        QStringLiteral("9 - Soggetti risultanti da operazioni straordinarie o da "),
        QStringLiteral("9   trasformazioni sostanziali soggettive (cessionario di "),
        QStringLiteral("9   azienda, società beneficiaria,  incorporante, conferitaria, "),
        QStringLiteral("9   ecc...)"),
    };
    return righe;
}

int UltimoModuloConDati()
{
    int ultimo = 0;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (!p.conModuli() || p.sezione != SezionePagina::Quadri)
            continue;
        for (int i = p.moduli->UBound(); i > ultimo; --i)
            if (!(*p.moduli)(i).isEmpty()) {
                ultimo = i;
                break;
            }
    }
    return ultimo;
}

frmDatiAnagrafici::frmDatiAnagrafici()
    : FormQuadro(QStringLiteral("QuadroDatiAnagrafici"))
{
    setWindowTitle(QStringLiteral("DATI ANAGRAFICI"));
}

void frmDatiAnagrafici::InizializzaControlli()
{
    if (auto *natura = qobject_cast<QComboBox *>(Controllo(QStringLiteral("B25"))))
        natura->addItems(ListaNaturaGiuridica());
    if (auto *carica = qobject_cast<QComboBox *>(Controllo(QStringLiteral("B67"))))
        carica->addItems(ListaCodiceCarica());

    // In the page's binding order; styles and lengths come from the layout.
    for (const char *codice :
         {"B9",  "B10", "B11", "B12",  "B13",  "B14", "B15", "B16", "B17", "B18", "B19p", "B19n", "B20p", "B20n",
          "B21", "B22", "B23", "B24m", "B24f", "B25", "B29", "B30", "B31", "B54", "B66",  "B67",  "B68",  "B69",
          "B70", "B71", "B72m", "B72f", "B73", "B74", "B75", "B81", "B82", "B83", "B84", "B86",  "B98"})
        Collega(QString::fromLatin1(codice));
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    f("B15")->Obbligatorio(true).Descrizione(QStringLiteral("Partita iva"));
    f("B25")->LarghezzaCombo(400).Descrizione(QStringLiteral("Natura giuridica")).ValoreMassimo(QVariant(53));
    // The number of modules: a whole number from 1 to 255.
    f("B29")->Obbligatorio(true).Descrizione(QStringLiteral("Numero di moduli"));
    f("B29")->ValoreMinimo(QVariant(1)).ValoreMassimo(QVariant(255));
    f("B67")->LarghezzaCombo(310).ValoreMassimo(QVariant(9)).Descrizione(QStringLiteral("Codice carica"));
    for (FVControls *c : aControlli())
        c->TuttoMaiuscolo(true);

    if (auto *moduli = qobject_cast<QLineEdit *>(Controllo(QStringLiteral("B29"))))
        connect(moduli, &QLineEdit::editingFinished, this, &frmDatiAnagrafici::ControllaModuli);
}

void frmDatiAnagrafici::DopoCaricamento()
{
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    // Exclusions: filling the field empties the others.
    f("B9")->SePienoAzzera({f("B10"), f("B11")});
    f("B10")->SePienoAzzera({f("B9"), f("B11")});
    f("B11")->SePienoAzzera({f("B9"), f("B10")});
    f("B24m")->SePienoAzzera({f("B24f")});
    f("B24f")->SePienoAzzera({f("B24m")});
    f("B72m")->SePienoAzzera({f("B72f")});
    f("B72f")->SePienoAzzera({f("B72m")});
    // Dependencies: enabled only while the field is filled.
    f("B12")->SeVuotoAzzera({f("B13"), f("B21"), f("B22"), f("B23"), f("B24m"), f("B24f")});
    f("B14")->SeVuotoAzzera({f("B25")});
    f("B66")->SeVuotoAzzera({f("B67"), f("B69"), f("B70"), f("B71"), f("B72m"), f("B72f"), f("B73"), f("B74"),
                             f("B75"), f("B68"), f("B81"), f("B83"), f("B82"), f("B84")});
    moduliAccettati_ = std::max(ByteModuli(), 1);
}

void frmDatiAnagrafici::ControllaModuli()
{
    FVControls *campo = Campo(QStringLiteral("B29"));
    if (!campo)
        return;
    bool ok = false;
    const int nuovi = campo->Valore().toString().trimmed().toInt(&ok);
    if (!ok || nuovi < 1 || nuovi > 255 || nuovi == moduliAccettati_)
        return;
    const int ultimo = UltimoModuloConDati();
    if (nuovi < moduliAccettati_ && ultimo > nuovi) {
        const QString testo = QStringLiteral("Riducendo il numero dei moduli a %1, i dati dei moduli da %2 a %3 "
                                             "saranno eliminati al salvataggio della dichiarazione.\n"
                                             "Continuare?")
                                  .arg(nuovi)
                                  .arg(nuovi + 1)
                                  .arg(ultimo);
        if (fv::MsgBox(testo, fv::vbQuestion | fv::vbYesNo, QStringLiteral("Numero di moduli")) != fv::vbYes) {
            campo->Valore(QString::number(moduliAccettati_));
            return;
        }
    }
    moduliAccettati_ = nuovi;
}

} // namespace dicor
