// The checks that the writer, the print and the companion run over a whole
// supply never beep: a wrong fiscal code is a finding to report, not a key
// the user has just pressed. Only the input fields beep (tests/classlib).
#include "common/ContaBip.h"
#include "workflow/sendrix/ControlloContenuto.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ControlliSilenziosi, UnCodiceFiscaleErratoPerOgniRecordNonSuonaMai)
{
    QByteArray file = leggi(QStringLiteral(DICOR_TEST_DATA_DIR "/fornitura/IVA16007.FV")); // A B D D B D Z
    ASSERT_EQ(file.size(), 7 * 1900);
    // The taxpayer's code of every record B and D with a check letter that
    // does not match: the same wrong code met once per record.
    int sbagliati = 0;
    for (qsizetype r = 0; r < file.size(); r += 1900) {
        if (file[r] != 'B' && file[r] != 'D')
            continue;
        char &controllo = file[r + 16];
        controllo = controllo == 'A' ? 'B' : 'A';
        ++sbagliati;
    }
    ASSERT_EQ(sbagliati, 5);
    fvtest::ContaBip conta;
    const sendrix::EsitoContenuto e = sendrix::ControllaContenuto(file);
    EXPECT_FALSE(e.valido());
    EXPECT_TRUE(e.rilievi.join(u'\n').contains(QStringLiteral("non è un codice fiscale valido")))
        << e.rilievi.join(u'\n').toStdString() << e.struttura.toStdString();
    EXPECT_EQ(conta.bip, 0);
}
