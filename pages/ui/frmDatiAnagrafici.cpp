#include "pages/ui/frmDatiAnagrafici.h"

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
    for (const ArrayModuli *moduli : {&collVA, &collVB, &collVE, &collVF, &collVJ, &collVL})
        for (int i = moduli->UBound(); i > ultimo; --i)
            if (!(*moduli)(i).isEmpty()) {
                ultimo = i;
                break;
            }
    return ultimo;
}

frmDatiAnagrafici::frmDatiAnagrafici()
    : FormQuadro(QStringLiteral("frmDatiAnagrafici"), QStringLiteral("DatiAnagrafici"), &collIVA)
{
    setWindowTitle(QStringLiteral("DATI ANAGRAFICI"));
}

void frmDatiAnagrafici::InizializzaControlli()
{
    struct Riga {
        const char *codice;
        enumSTILE stile;
        int lunghezza; // 0: the style's own
    };
    static const Riga campi[] = {
        {"B9", FvTextBoxNORMALE, 0},        {"B10", FvTextBoxNORMALE, 0},     {"B11", FvTextBoxNORMALE, 0},
        {"B12", FvTextBoxNORMALE, 24},      {"B13", FvTextBoxNORMALE, 20},    {"B14", FvTextBoxNORMALE, 60},
        {"B15", FvTextBoxPARTITAIVA, 0},    {"B16", FvTextBoxNORMALE, 0},     {"B17", FvTextBoxNORMALE, 0},
        {"B18", FvTextBoxNORMALE, 100},     {"B19p", FvTextBoxNUMERI, 4},     {"B19n", FvTextBoxNUMERI, 8},
        {"B20p", FvTextBoxNUMERI, 4},       {"B20n", FvTextBoxNUMERI, 8},     {"B21", FvTextBoxNORMALE, 40},
        {"B22", FvTextBoxNORMALE, 2},       {"B23", FvTextBoxDATA, 0},        {"B24m", FvTextBoxNORMALE, 0},
        {"B24f", FvTextBoxNORMALE, 0},      {"B25", FvTextBoxNUMERI, 2},      {"B29", FvTextBoxNUMERI, 3},
        {"B30", FvTextBoxNORMALE, 0},       {"B31", FvTextBoxNORMALE, 0},     {"B54", FvTextBoxNUMERI, 2},
        {"B66", FvTextBoxCODICEFISCALE, 0}, {"B67", FvTextBoxNUMERI, 2},      {"B68", FvTextBoxDATA, 0},
        {"B69", FvTextBoxPARTITAIVA, 0},    {"B70", FvTextBoxNORMALE, 24},    {"B71", FvTextBoxNORMALE, 20},
        {"B72m", FvTextBoxNORMALE, 0},      {"B72f", FvTextBoxNORMALE, 0},    {"B73", FvTextBoxDATA, 0},
        {"B74", FvTextBoxNORMALE, 40},      {"B75", FvTextBoxNORMALE, 2},     {"B81", FvTextBoxDATA, 0},
        {"B82", FvTextBoxNORMALE, 0},       {"B83", FvTextBoxDATA, 0},        {"B84", FvTextBoxNORMALE, 0},
        {"B86", FvTextBoxNORMALE, 0},       {"B98", FvTextBoxNORMALE, 0},
    };
    if (auto *natura = qobject_cast<QComboBox *>(Controllo(QStringLiteral("B25"))))
        natura->addItems(ListaNaturaGiuridica());
    if (auto *carica = qobject_cast<QComboBox *>(Controllo(QStringLiteral("B67"))))
        carica->addItems(ListaCodiceCarica());

    // A style always before its bounds: only a number, amount or date style keeps one.
    for (const Riga &r : campi) {
        FVControls *f = Collega(QString::fromLatin1(r.codice), r.stile);
        if (r.lunghezza > 0)
            f->Lunghezza(r.lunghezza);
    }
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    f("B15")->Obbligatorio(true).Descrizione(QStringLiteral("Partita iva"));
    f("B25")->LarghezzaCombo(400).Descrizione(QStringLiteral("Natura giuridica")).ValoreMassimo(QVariant(53));
    // The number of modules: a whole number from 1 to 255.
    f("B29")->Decimali(0).Obbligatorio(true).Descrizione(QStringLiteral("Numero di moduli"));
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
