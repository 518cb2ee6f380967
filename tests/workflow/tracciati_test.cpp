// The record-type files beside the program: every element of record B has a
// width and a type, and the widths lay out exactly 1900 characters; every
// field of every page has a type for the D records.
#include "RecordAttesi.h"
#include "pageimages/LayoutPagina.h"
#include "workflow/TracciatiRecord.h"
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

// Holds the two record layout files against independent descriptions of the same records: column
// ranges in hand-written fixtures, field codes spelled out here, and the boxes of the page
// layouts. Each test builds its own LettoreTracciati on a path and looks entries up by section and
// key; where the value has parts, it splits them and checks the type. The source folder below is
// shared by the tests, apart from the one that writes its own temporary file. The checks run in
// both directions, so an entry lacking in the file and a type without a box both fail.
const QString sorgenti = QStringLiteral(DICOR_SOURCE_DIR "/workflow/data/");

// Widths of the elements in the hand-written layout of the default record.
QList<int> larghezzeDaColonne(const QString &fixture)
{
    // An unreadable fixture gives an empty list, which the caller's size check turns into a
    // failure.
    QFile f(QStringLiteral(DICOR_TEST_DATA_DIR "/") + fixture);
    f.open(QIODevice::ReadOnly);
    QList<int> l;
    // Only lines that open with a column range and a space count; headings and other text are
    // skipped.
    static const QRegularExpression riga(QStringLiteral("^(\\d+)-(\\d+) "));
    for (const QString &r : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const auto m = riga.match(r);
        // Both ends of a range belong to the element, hence the added one: a line opening with
        // "2-4 " gives 4 - 2 + 1 = 3.
        if (m.hasMatch())
            l.append(m.captured(2).toInt() - m.captured(1).toInt() + 1);
    }
    return l;
}

} // namespace

TEST(FileTracciati, OgniElementoDelRecordBHaLarghezzaETipo)
{
    const LettoreTracciati ini(sorgenti + QLatin1String(NomeFileTracciatiB));
    ASSERT_TRUE(ini.esiste());
    // Not the same set as for the D records below: PR, CN and NN are accepted only here, NP only
    // there.
    static const QSet<QString> tipi = {QStringLiteral("AN"), QStringLiteral("CF"), QStringLiteral("PR"),
                                       QStringLiteral("CN"), QStringLiteral("PI"), QStringLiteral("NN"),
                                       QStringLiteral("NU"), QStringLiteral("CB"), QStringLiteral("DT"),
                                       QStringLiteral("DA")};
    struct Caso {
        const char *sezione;
        const char *layout;
        int elementi;
    } casi[] = {{"RecordTipoB", "recordB_annuale_vuoto.txt", 104}, {"RecordTipoIVC", "recordB_comunicazione_vuoto.txt", 53}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.sezione);
        const QList<int> layout = larghezzeDaColonne(QLatin1String(c.layout));
        // Must stop the test on a mismatch, because the loop indexes layout up to the expected
        // count.
        ASSERT_EQ(layout.size(), c.elementi);
        int totale = 0;
        // Elements are numbered from 1 and the list from 0, so element 1 is compared with
        // layout[0].
        for (int n = 1; n <= c.elementi; ++n) {
            const auto voce = ini.voce(QLatin1String(c.sezione), QString::number(n));
            ASSERT_TRUE(voce.has_value()) << "elemento " << n;
            const QStringList parti = voce->split(u',');
            // Fatal, since parts 1 and 2 are read next. The first part is not checked.
            ASSERT_EQ(parti.size(), 3) << "elemento " << n;
            bool ok = false;
            // toInt gives 0 for text that is no number, so ok tells a bad width from a real zero.
            const int larghezza = parti[1].toInt(&ok);
            EXPECT_TRUE(ok) << "elemento " << n;
            // Compared one by one because the total alone would miss two errors that cancel out,
            // such as one width too large by 1 and another too small by 1.
            EXPECT_EQ(larghezza, layout[n - 1]) << "elemento " << n;
            EXPECT_TRUE(tipi.contains(parti[2])) << "elemento " << n << " tipo " << parti[2].toStdString();
            totale += larghezza;
        }
        EXPECT_EQ(totale, 1900);
        // The section must end with the last element: keys 105 and 54 must not be found.
        EXPECT_FALSE(ini.voce(QLatin1String(c.sezione), QString::number(c.elementi + 1)).has_value());
    }
}

TEST(FileTracciati, OgniCampoDeiQuadriHaUnTipo)
{
    const LettoreTracciati inf(sorgenti + QLatin1String(NomeFileTipiD));
    ASSERT_TRUE(inf.esiste());
    // The fields of the pages, from their field tables.
    QStringList codici = {QStringLiteral("V1000001")};
    // Appends every pairing of the given lines and columns, both padded to three digits: "VA",
    // {5}, {1, 2, 3, 4} gives VA005001 to VA005004.
    const auto righe = [&](const char *quadro, std::initializer_list<int> linee, std::initializer_list<int> colonne) {
        for (int l : linee)
            for (int c : colonne)
                codici.append(QStringLiteral("%1%2%3").arg(QLatin1String(quadro)).arg(l, 3, 10, QLatin1Char('0')).arg(c, 3, 10, QLatin1Char('0')));
    };
    righe("VA", {1}, {1, 2, 3, 4, 5});
    righe("VA", {2, 3, 10, 13, 14, 15}, {1});
    righe("VA", {4}, {1, 2, 3});
    righe("VA", {5}, {1, 2, 3, 4});
    righe("VA", {11, 12}, {1, 2});
    righe("VB", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4});
    righe("VC", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1, 2, 3, 4, 5, 6});
    righe("VC", {14}, {1, 2, 3});
    righe("VD", {1, 51, 52, 53, 54, 55, 56}, {1});
    for (int l = 2; l <= 50; ++l)
        if (l <= 21 || l >= 31)
            righe("VD", {l}, {1, 2});
    righe("VE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23}, {1, 2});
    righe("VE", {24, 25}, {2});
    righe("VE", {30}, {1, 2, 3, 4, 5});
    righe("VE", {31, 32, 33, 34, 36, 38, 39, 40, 50}, {1});
    righe("VE", {35}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    righe("VE", {37}, {1, 2});
    righe("VF", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 19, 21, 31, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 53, 55}, {1, 2});
    righe("VF", {12, 13, 14, 16, 17, 18, 20, 32, 33, 35, 36, 37, 54}, {1});
    righe("VF", {22, 23, 48, 50, 51, 52, 56, 57}, {2});
    righe("VF", {24}, {1, 2, 3, 4, 5, 6});
    righe("VF", {25}, {1, 2, 3, 4});
    righe("VF", {30}, {1, 2, 3, 4, 5, 6, 7, 8});
    righe("VF", {34}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    righe("VH", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3});
    righe("VH", {13}, {1, 2});
    righe("VH", {14, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, {1});
    for (int l = 1; l <= 19; ++l)
        righe("VJ", {l}, {1, 2});
    righe("VJ", {20}, {2});
    righe("VK", {0, 2, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36}, {1});
    righe("VK", {1}, {1, 2, 3});
    righe("VL", {1, 2, 3, 4, 9, 10, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}, {1});
    righe("VL", {8, 28}, {1, 2});
    righe("VL", {29}, {1, 2, 3});
    // Pairs of line and number of boxes, the boxes running from 1: {10, 28} gives VO010001 to
    // VO010028. Together they add 113 codes.
    const QList<std::pair<int, int>> vo = {{1, 1},  {2, 2},  {3, 6},  {4, 2},  {5, 2},  {6, 2},  {7, 2},
                                           {8, 2},  {9, 5},  {10, 28}, {11, 27}, {12, 2}, {13, 4}, {14, 2},
                                           {15, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 2},
                                           {30, 2}, {31, 2}, {32, 2}, {33, 1}, {34, 1}, {40, 2}, {50, 2}};
    for (const auto &[linea, caselle] : vo)
        for (int c = 1; c <= caselle; ++c)
            righe("VO", {linea}, {c});
    righe("VT", {1}, {1, 2, 3, 4, 5, 6});
    for (int l = 2; l <= 22; ++l)
        righe("VT", {l}, {1, 2});
    righe("VX", {1, 2, 3, 5}, {1});
    righe("VX", {4}, {1, 2, 3, 4, 5, 6, 7});
    righe("VX", {6}, {1, 2});
    // Appended by hand because the last three characters end in a letter, which the numeric
    // padding above cannot produce.
    codici << QStringLiteral("VX00408A") << QStringLiteral("VX00408B") << QStringLiteral("VX00408C") << QStringLiteral("VX00408D");
    // Guards the tables themselves: codici is a list, so a code dropped or entered twice changes
    // the count. A field added to the pages needs both its entry above and a new total here.
    EXPECT_EQ(codici.size(), 696);

    static const QSet<QString> tipi = {QStringLiteral("AN"), QStringLiteral("PI"), QStringLiteral("CF"),
                                       QStringLiteral("CB"), QStringLiteral("DA"), QStringLiteral("NU"),
                                       QStringLiteral("NP"), QStringLiteral("DT")};
    for (const QString &c : codici) {
        const auto voce = inf.voce(QStringLiteral("RecordD"), c);
        ASSERT_TRUE(voce.has_value()) << c.toStdString();
        // The type is the second part: ";AN" splits into an empty string and "AN". Further parts
        // may follow, so the size is only a minimum.
        const QStringList parti = voce->split(u';');
        ASSERT_GE(parti.size(), 2) << c.toStdString();
        EXPECT_TRUE(tipi.contains(parti[1])) << c.toStdString() << " " << parti[1].toStdString();
    }
}

TEST(FileTracciati, CopiatiAccantoAlProgramma)
{
    for (const char *nome : {NomeFileTracciatiB, NomeFileTipiD}) {
        QFile sorgente(sorgenti + QLatin1String(nome));
        QFile copia(QStringLiteral(DICOR_BIN_DIR "/") + QLatin1String(nome));
        ASSERT_TRUE(sorgente.open(QIODevice::ReadOnly));
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly)) << nome;
        // Both files are opened without text translation, so even a difference in line endings
        // fails.
        EXPECT_EQ(copia.readAll(), sorgente.readAll()) << nome;
    }
}

TEST(FileTracciati, UnFileCambiatoSuDiscoSiRilegge)
{
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("t.INF"));
    // Opening for writing truncates the old content, and f closes when the lambda returns, so the
    // text is on disk before the next reader is built.
    const auto scrivi = [&](const QByteArray &testo) {
        QFile f(percorso);
        f.open(QIODevice::WriteOnly);
        f.write(testo);
    };
    scrivi("[RecordD]\r\nVA001001=;AN\r\n");
    // Section and key are written in capitals but asked for in lower case: lookup ignores case.
    // The value comes back whole, with its leading semicolon and without the line ending.
    EXPECT_EQ(LettoreTracciati(percorso).voce(QStringLiteral("recordd"), QStringLiteral("va001001")), QStringLiteral(";AN"));
    scrivi("[RecordD]\r\nVA001001=;NUMERO\r\n");
    // A new reader on the same path must see the second content, even though the first was read a
    // moment before.
    EXPECT_EQ(LettoreTracciati(percorso).voce(QStringLiteral("RecordD"), QStringLiteral("VA001001")), QStringLiteral(";NUMERO"));
    EXPECT_FALSE(LettoreTracciati(percorso).voce(QStringLiteral("RecordD"), QStringLiteral("VA001002")).has_value());
    QFile::remove(percorso);
    // Once the file is gone the lookup finds nothing, rather than answering with what was read
    // earlier.
    EXPECT_FALSE(LettoreTracciati(percorso).voce(QStringLiteral("RecordD"), QStringLiteral("VA001001")).has_value());
}

// Every box of every page layout reaches the supply: a header box through its
// element of record B, a page box through its type for the D records.
TEST(FileTracciati, OgniCampoDiOgniPaginaHaUnTipo)
{
    const LettoreTracciati ini(sorgenti + QLatin1String(NomeFileTracciatiB));
    const LettoreTracciati inf(sorgenti + QLatin1String(NomeFileTipiD));
    // The optional letter stays outside the captured number, so several boxes can share one
    // element: B7m and B7f would both look up key 7.
    static const QRegularExpression intestazione(QStringLiteral("^B(\\d+)[mfpn]?$"));
    static const QRegularExpression quadro(QStringLiteral("^V[ABCDEFHJKLOTX]\\d{3}[0-9A-Z]{3}$"));
    int campi = 0;
    for (const PageLayout *pagina : LayoutPagine()) {
        ASSERT_FALSE(pagina->campi.isEmpty()) << pagina->nome.toStdString();
        for (const CampoPagina &c : pagina->campi) {
            SCOPED_TRACE(pagina->nome.toStdString() + " " + c.codice.toStdString());
            ++campi;
            if (const auto m = intestazione.match(c.codice); m.hasMatch()) {
                // This page follows the shorter record of 53 elements; header boxes of the other
                // pages are looked up in the one of 104.
                const bool comunicazione = pagina->nome == u"ModelloCAD";
                const auto voce = ini.voce(comunicazione ? QStringLiteral("RecordTipoIVC") : QStringLiteral("RecordTipoB"),
                                           m.captured(1));
                ASSERT_TRUE(voce.has_value());
                EXPECT_EQ(voce->split(u',').size(), 3);
            } else {
                // A code that fits neither pattern stops the test, so a new kind of code cannot go
                // unchecked.
                ASSERT_TRUE(quadro.match(c.codice).hasMatch());
                const auto voce = inf.voce(QStringLiteral("RecordD"), c.codice);
                ASSERT_TRUE(voce.has_value());
                const QStringList parti = voce->split(u';');
                ASSERT_GE(parti.size(), 2);
                // A box is a check box exactly when its value is typed as one,
                // and an amount box holds a number.
                EXPECT_EQ(c.tipo == TipoControllo::CheckBox, parti[1] == u"CB");
                // Holds one way only: an amount box must be NU, but an NU field need not be
                // formatted as an amount.
                if (c.formato == FormatoCampo::Importo)
                    EXPECT_EQ(parti[1], QStringLiteral("NU"));
            }
        }
    }
    // The four frontispiece pages, the communication and the thirteen pages.
    EXPECT_EQ(LayoutPagine().size(), 17);
    // A floor against a loop that passes because it met few boxes. Repeated codes count each time
    // here, unlike in the set below.
    EXPECT_GT(campi, 800);

    // And the other way round: every type names a box of a page (or the list
    // of the pages holding data, which no page shows as a box).
    QSet<QString> codiciPagine = {QStringLiteral("V1000001")};
    for (const PageLayout *pagina : LayoutPagine())
        for (const CampoPagina &c : pagina->campi)
            codiciPagine.insert(c.codice);
    QFile f(inf.percorso());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the raw lines, since a lookup needs a key known beforehand. Section headers and blank
    // lines do not start with V, and the key ends before the equals sign, so a trailing carriage
    // return does no harm.
    for (const QByteArray &riga : f.readAll().split('\n'))
        if (riga.startsWith('V'))
            EXPECT_TRUE(codiciPagine.contains(QString::fromLatin1(riga.left(riga.indexOf('=')))))
                << riga.toStdString();
}
