// The model of the list grids: the rows a window keeps, read through it as
// the grid reads them, a short list padded with empty rows, and the look of
// each column and row.
#include "app/ui/GrigliaElenco.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

QList<ModelloGrigliaElenco::Colonna> colonne()
{
    return {{QString(), Qt::AlignCenter},
            {QStringLiteral("CODICE"), Qt::AlignCenter},
            {QStringLiteral("NOME"), Qt::AlignLeft | Qt::AlignVCenter}};
}

Qt::Alignment allineamento(const QVariant &v)
{
    return v.value<Qt::Alignment>();
}

} // namespace

TEST(ModelloGrigliaElenco, UnElencoCortoSiRiempieDiRigheVuoteConLAspettoDelleColonne)
{
    const struct {
        int righe, soglia, minime;
        int mostrate;
    } casi[] = {
        {0, 10, 14, 13}, {3, 10, 14, 13}, {8, 10, 14, 13}, {9, 10, 14, 9}, {20, 10, 14, 20}, {5, 0, 0, 5},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(testing::Message() << c.righe << " righe, soglia " << c.soglia << ", minime " << c.minime);
        ModelloGrigliaElenco m(colonne());
        const QBrush sfondo(Qt::lightGray);
        m.ImpostaColonnaFissa(0, sfondo);
        m.Imposta(
            c.righe, [](int r, int col) { return QStringLiteral("r%1c%2").arg(r).arg(col); }, c.soglia, c.minime);
        m.ImpostaAspetto([](int r) { return ModelloGrigliaElenco::Aspetto{r == 1, r == 2 ? QBrush(Qt::red) : QBrush()}; },
                         QFont(QStringLiteral("Sans"), 9));
        EXPECT_EQ(m.RigheElenco(), c.righe);
        ASSERT_EQ(m.rowCount(), c.mostrate);
        ASSERT_EQ(m.columnCount(), 3);
        for (int r = 0; r < m.rowCount(); ++r)
            for (int col = 0; col < 3; ++col) {
                const QModelIndex i = m.index(r, col);
                const bool vuota = r >= c.righe;
                EXPECT_EQ(i.data().toString(), vuota ? QString() : QStringLiteral("r%1c%2").arg(r).arg(col));
                EXPECT_EQ(allineamento(i.data(Qt::TextAlignmentRole)), colonne()[col].allineamento);
                EXPECT_EQ(i.data(Qt::BackgroundRole).value<QBrush>(), col == 0 ? sfondo : QBrush());
                EXPECT_EQ(i.data(Qt::FontRole).value<QFont>().bold(), !vuota && r == 1);
                EXPECT_EQ(i.data(Qt::ForegroundRole).isValid(), !vuota && r == 2);
            }
    }
}

TEST(ModelloGrigliaElenco, IntestazioniERigheCambiate)
{
    ModelloGrigliaElenco m(colonne());
    m.Imposta(4, [](int, int) { return QStringLiteral("x"); });
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "CODICE");
    EXPECT_EQ(allineamento(m.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole)), Qt::AlignLeft | Qt::AlignVCenter);

    // A change is told for the rows of the list only, over every column.
    QSignalSpy cambi(&m, &QAbstractItemModel::dataChanged);
    m.RigheCambiate(2, 9);
    ASSERT_EQ(cambi.size(), 1);
    EXPECT_EQ(cambi[0][0].toModelIndex(), m.index(2, 0));
    EXPECT_EQ(cambi[0][1].toModelIndex(), m.index(3, 2));
    m.RigheCambiate(5, 7);
    EXPECT_EQ(cambi.size(), 1);

    // New columns empty the list.
    m.ImpostaColonne({{QStringLiteral("A")}});
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 1);
}

// The texts of a long list, kept as UTF-8 in one block, read back as they
// were given, without the blanks around them where asked (every blank that
// QString::trimmed drops, beyond ASCII too).
TEST(TestiElenco, ITestiTornanoComeDatiSenzaGliSpaziAttorno)
{
    const struct {
        const char *utf8;
        bool senzaSpazi;
        const char *atteso;
    } casi[] = {
        {"  ROSSI  ", true, "ROSSI"},
        {"Zeta Spa ", true, "Zeta Spa"},
        {"\tCAFFÈ\r\n", true, "CAFFÈ"},
        {"\u00A0NOME E COGNOME\u3000", true, "NOME E COGNOME"},
        {"€", true, "€"},
        {"   ", true, ""},
        {"", true, ""},
        {" A ", false, " A "},
    };
    TestiElenco testi(2);
    for (const auto &c : casi) {
        testi.Aggiungi(QByteArrayView(c.utf8), c.senzaSpazi);
        testi.Aggiungi("dopo");
    }
    ASSERT_EQ(testi.Righe(), int(std::size(casi)));
    for (int r = 0; r < testi.Righe(); ++r) {
        SCOPED_TRACE(casi[r].utf8);
        EXPECT_EQ(testi.Testo(r, 0), QString::fromUtf8(casi[r].atteso));
        EXPECT_EQ(testi.Testo(r, 1), "dopo");
    }
    EXPECT_TRUE(testi.Testo(testi.Righe(), 0).isEmpty());
    EXPECT_TRUE(testi.Testo(0, 2).isEmpty());
    // An unfinished row is not counted.
    testi.Aggiungi("mezza");
    EXPECT_EQ(testi.Righe(), int(std::size(casi)));
    testi.Svuota();
    EXPECT_EQ(testi.Righe(), 0);
    EXPECT_TRUE(testi.Testo(0, 1).isEmpty());
}
