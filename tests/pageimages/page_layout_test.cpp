// The page layouts: every page of both returns has its layout, with exactly
// the boxes of the printed form, each with the right kind of control, well
// placed on a picture of the right size.
#include "pageimages/DisegnoPagina.h"
#include "pageimages/LayoutPagina.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using dicor::LayoutPagina;
using dicor::LayoutPagine;
using dicor::PageLayout;
using dicor::TipoControllo;

namespace {

// "VC%03d%03d" for every line of `righe` and every column of `colonne`, line
// by line.
QStringList Griglia(const char *pagina, std::initializer_list<int> righe,
                    std::initializer_list<int> colonne)
{
    QStringList codici;
    for (int r : righe)
        for (int c : colonne)
            codici << QStringLiteral("%1%2%3")
                          .arg(QLatin1String(pagina))
                          .arg(r, 3, 10, QLatin1Char('0'))
                          .arg(c, 3, 10, QLatin1Char('0'));
    return codici;
}

QStringList Serie(const char *pagina, int primoRigo, int ultimoRigo, std::initializer_list<int> colonne)
{
    QStringList codici;
    for (int r = primoRigo; r <= ultimoRigo; ++r)
        codici << Griglia(pagina, {r}, colonne);
    return codici;
}

QStringList Elenco(const char *testo)
{
    return QString::fromLatin1(testo).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Atteso {
    QSize dimensione;
    QStringList codici;
    QStringList caselle;  // check boxes
    QStringList combo;    // combo boxes
};

// What the page editors bind, page by page.
const std::map<QString, Atteso> &Attesi()
{
    static const std::map<QString, Atteso> attesi = [] {
        std::map<QString, Atteso> a;
        QStringList com = Elenco("B2");
        for (int n = 9; n <= 45; ++n)
            com << QStringLiteral("B%1").arg(n);
        a["ModelloCAD"] = {QSize(757, 930), com, Elenco("B15 B16 B17 B39 B42 B43 B45"), Elenco("B19")};
        a["Informativa"] = {QSize(753, 1038), Elenco("B14 B12 B13 B2"), {}, {}};
        a["DatiAnagrafici"] = {
            QSize(753, 507),
            Elenco("B9 B10 B11 B12 B13 B14 B15 B16 B17 B18 B19p B19n B20p B20n B21 B22 B23 B24m "
                   "B24f B25 B29 B30 B31 B54 B66 B67 B68 B69 B70 B71 B72m B72f B73 B74 B75 B81 "
                   "B82 B83 B84 B86 B98"),
            Elenco("B9 B10 B11 B16 B17 B24m B24f B30 B31 B72m B72f B82 B84 B86 B98"),
            Elenco("B25 B67")};
        a["Attestazioni"] = {
            QSize(753, 426),
            Elenco("B89 B91 B92 B93 B94 B95 B96 B97 B87 B33 B34 B35 B36 B37 B38 B39 B40 B41 B42 "
                   "B43 B44 B45 B46 B47 B99"),
            Elenco("B93 B97 B87 B35 B38 B41 B44 B47 B99"), {}};

        a["QuadroVA"] = {
            QSize(753, 458),
            Elenco("VA001001 VA001002 VA001003 VA001004 VA001005 VA002001 VA003001 VA004001 "
                   "VA004002 VA004003 VA005001 VA005002 VA005003 VA005004 VA010001 VA011001 "
                   "VA011002 VA012001 VA012002 VA013001 VA014001 VA015001"),
            Elenco("VA001002 VA001003 VA003001 VA014001"), Elenco("VA010001")};
        a["QuadroVB"] = {QSize(753, 475), Serie("VB", 1, 7, {1, 2, 3, 4}), {}, {}};
        a["QuadroVC"] = {QSize(753, 297),
                         Serie("VC", 1, 13, {1, 2, 3, 4, 5, 6}) + Griglia("VC", {14}, {1, 2, 3}),
                         Elenco("VC014002 VC014003"), {}};
        a["QuadroVD"] = {QSize(753, 490),
                         Elenco("VD001001") + Serie("VD", 2, 21, {1, 2}) + Serie("VD", 31, 50, {1, 2})
                             + Serie("VD", 51, 56, {1}),
                         {}, {}};
        a["QuadroVE"] = {QSize(753, 717),
                         Serie("VE", 1, 9, {1, 2}) + Serie("VE", 20, 23, {1, 2})
                             + Elenco("VE024002 VE025002") + Griglia("VE", {30}, {1, 2, 3, 4, 5})
                             + Serie("VE", 31, 34, {1}) + Griglia("VE", {35}, {1, 2, 3, 4, 5, 6, 7, 8, 9})
                             + Elenco("VE036001 VE037001 VE037002 VE038001 VE039001 VE040001 VE050001"),
                         {}, {}};
        a["QuadroVF"] = {
            QSize(753, 1488),
            Serie("VF", 1, 11, {1, 2})
                + Elenco("VF012001 VF013001 VF014001 VF015001 VF015002 VF016001 VF017001 VF018001 "
                         "VF019001 VF019002 VF020001 VF021001 VF021002 VF022002 VF023002")
                + Griglia("VF", {24}, {1, 2, 3, 4, 5, 6}) + Griglia("VF", {25}, {1, 2, 3, 4})
                + Griglia("VF", {30}, {1, 2, 3, 4, 5, 6, 7, 8})
                + Elenco("VF031001 VF031002 VF032001 VF033001")
                + Griglia("VF", {34}, {1, 2, 3, 4, 5, 6, 7, 8, 9})
                + Elenco("VF035001 VF036001 VF037001 VF038001 VF038002") + Serie("VF", 39, 47, {1, 2})
                + Elenco("VF048002 VF049001 VF049002 VF050002 VF051002 VF052002 VF053001 VF053002 "
                         "VF054001 VF055001 VF055002 VF056002 VF057002"),
            Griglia("VF", {30}, {1, 2, 3, 4, 5, 6, 7, 8})
                + Elenco("VF032001 VF033001 VF053001 VF053002 VF054001"),
            {}};
        a["QuadroVH"] = {QSize(753, 231),
                         Serie("VH", 1, 12, {1, 2, 3}) + Elenco("VH013001 VH013002 VH014001")
                             + Serie("VH", 20, 31, {1}),
                         Serie("VH", 1, 12, {3}) + Elenco("VH014001"), {}};
        a["QuadroVJ"] = {QSize(753, 469), Serie("VJ", 1, 19, {1, 2}) + Elenco("VJ020002"), {}, {}};
        a["QuadroVK"] = {QSize(753, 313),
                         Elenco("VK001001 VK001002 VK001003 VK002001") + Serie("VK", 20, 27, {1})
                             + Serie("VK", 30, 36, {1}) + Elenco("VK000001"),
                         Elenco("VK000001"), {}};
        a["QuadroVL"] = {QSize(753, 678),
                         Serie("VL", 1, 4, {1}) + Elenco("VL008001 VL008002 VL009001 VL010001")
                             + Serie("VL", 20, 27, {1}) + Elenco("VL028001 VL028002 VL029001 VL029002 VL029003")
                             + Serie("VL", 30, 40, {1}),
                         {}, {}};
        QStringList vo, voCaselle;
        const int caselleVO[][2] = {{1, 1},  {2, 2},  {3, 6},  {4, 2},  {5, 2},  {6, 2},  {7, 2},
                                    {8, 2},  {9, 5},  {10, 28}, {11, 27}, {12, 2}, {13, 4}, {14, 2},
                                    {15, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 2},
                                    {30, 2}, {31, 2}, {32, 2}, {33, 1}, {34, 1}, {40, 2}, {50, 2}};
        for (const auto &[rigo, caselle] : caselleVO)
            for (int c = 1; c <= caselle; ++c)
                vo << Griglia("VO", {rigo}, {c});
        a["QuadroVO"] = {QSize(753, 1034), vo, vo, {}};
        a["QuadroVT"] = {QSize(753, 491), Griglia("VT", {1}, {1, 2, 3, 4, 5, 6}) + Serie("VT", 2, 22, {1, 2}),
                         {}, {}};
        a["QuadroVX"] = {QSize(753, 582),
                         Elenco("VX001001 VX003001 VX002001 VX004001 VX004002 VX004003 VX004004 "
                                "VX004005 VX004006 VX004007 VX00408A VX00408B VX00408C VX00408D "
                                "VX005001 VX006001 VX006002"),
                         Elenco("VX004005 VX004007 VX00408A VX00408B VX00408C VX00408D"), {}};
        return a;
    }();
    return attesi;
}

QSet<QString> Insieme(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

} // namespace

TEST(PageLayout, EveryPageHasItsLayoutWithExactlyThePrintedBoxes)
{
    QStringList nomi;
    for (const PageLayout *l : LayoutPagine())
        nomi << l->nome;
    QStringList attesi;
    for (const auto &[nome, _] : Attesi())
        attesi << nome;
    EXPECT_EQ(Insieme(nomi), Insieme(attesi));

    for (const auto &[nome, atteso] : Attesi()) {
        SCOPED_TRACE(nome.toStdString());
        const PageLayout *l = LayoutPagina(nome);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->dimensione, atteso.dimensione);
        QStringList codici, caselle, combo;
        for (const auto &c : l->campi) {
            codici << c.codice;
            if (c.tipo == TipoControllo::CheckBox)
                caselle << c.codice;
            if (c.tipo == TipoControllo::ComboBox)
                combo << c.codice;
        }
        EXPECT_EQ(codici.size(), atteso.codici.size()) << "a field code is repeated or missing";
        const QSet<QString> trovati = Insieme(codici), voluti = Insieme(atteso.codici);
        EXPECT_EQ(trovati - voluti, QSet<QString>()) << "boxes the printed page does not have";
        EXPECT_EQ(voluti - trovati, QSet<QString>()) << "boxes missing from the layout";
        EXPECT_EQ(Insieme(caselle), Insieme(atteso.caselle));
        EXPECT_EQ(Insieme(combo), Insieme(atteso.combo));
    }
}

TEST(PageLayout, FieldCodesAreWellFormedAndUniqueOnTheirPage)
{
    const QRegularExpression testata(QStringLiteral("^B[1-9][0-9]{0,2}[mfpn]?$"));
    const QRegularExpression quadro(QStringLiteral("^V[ABCDEFHJKLOTX][0-9]{3}[0-9A-Z]{3}$"));
    for (const PageLayout *l : LayoutPagine()) {
        SCOPED_TRACE(l->nome.toStdString());
        const bool pagina = l->nome.startsWith(QLatin1String("Quadro"));
        QSet<QString> visti;
        for (const auto &c : l->campi) {
            if (pagina) {
                EXPECT_TRUE(quadro.match(c.codice).hasMatch()) << c.codice.toStdString();
                EXPECT_EQ(c.codice.left(2), l->nome.mid(6)) << c.codice.toStdString();
            } else {
                EXPECT_TRUE(testata.match(c.codice).hasMatch()) << c.codice.toStdString();
            }
            EXPECT_FALSE(visti.contains(c.codice.toUpper())) << c.codice.toStdString();
            visti.insert(c.codice.toUpper());
            EXPECT_FALSE(c.etichetta.trimmed().isEmpty()) << c.codice.toStdString();
        }
    }
}

TEST(PageLayout, BoxesLieInsideThePictureAndOverlapNoOtherBox)
{
    for (const PageLayout *l : LayoutPagine()) {
        SCOPED_TRACE(l->nome.toStdString());
        const QRect pagina(QPoint(0, 0), l->dimensione);
        for (int i = 0; i < l->campi.size(); ++i) {
            const auto &c = l->campi[i];
            EXPECT_TRUE(pagina.contains(c.rect)) << c.codice.toStdString();
            if (!c.rectDidascalia.isEmpty()) {
                EXPECT_TRUE(pagina.contains(c.rectDidascalia)) << c.codice.toStdString();
            }
            if (c.formato == dicor::FormatoCampo::Importo) {
                // The ",00" printed after an amount box stays on the page.
                EXPECT_LE(c.rect.right() + 16, pagina.right()) << c.codice.toStdString();
            }
            for (int j = i + 1; j < l->campi.size(); ++j)
                EXPECT_FALSE(c.rect.intersects(l->campi[j].rect))
                    << c.codice.toStdString() << " overlaps " << l->campi[j].codice.toStdString();
        }
        for (const auto &r : l->righi)
            EXPECT_TRUE(pagina.contains(r.rect)) << r.codice.toStdString();
        for (const auto &e : l->elementi)
            EXPECT_TRUE(pagina.contains(e.rect)) << e.testo.toStdString();
        EXPECT_TRUE(pagina.contains(l->intestazione));
    }
}

TEST(PageLayout, LookupIgnoresLetterCase)
{
    const PageLayout *l = LayoutPagina(QStringLiteral("Attestazioni"));
    ASSERT_NE(l, nullptr);
    for (const char *nome : {"attestazioni", "ATTESTAZIONI", "AtTeStAzIoNi"})
        EXPECT_EQ(LayoutPagina(QString::fromLatin1(nome)), l) << nome;
    EXPECT_EQ(LayoutPagina(QStringLiteral("Attestazione")), nullptr);
    EXPECT_EQ(LayoutPagina(QString()), nullptr);
    EXPECT_EQ(LayoutPagina(QStringLiteral("IMPEGNO")), nullptr) << "a picture, not a page";

    const dicor::CampoPagina *c = LayoutPagina(QStringLiteral("DatiAnagrafici"))->campo(QStringLiteral("b24M"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->codice, QStringLiteral("B24m"));
    EXPECT_EQ(l->campo(QStringLiteral("B2")), nullptr);
}

TEST(PageLayout, LabelsJoinLineAndCaption)
{
    const PageLayout *l = LayoutPagina(QStringLiteral("ModelloCAD"));
    ASSERT_NE(l, nullptr);
    const dicor::CampoPagina *b2 = l->campo(QStringLiteral("B2"));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->etichetta, QStringLiteral("Codice fiscale"));
    EXPECT_EQ(b2->allineamento(), Qt::AlignHCenter | Qt::AlignVCenter);
    const dicor::CampoPagina *b35 = l->campo(QStringLiteral("B35"));
    ASSERT_NE(b35, nullptr);
    EXPECT_EQ(b35->rigo, QStringLiteral("CD4"));
    EXPECT_TRUE(b35->etichetta.startsWith(QStringLiteral("CD4 IVA esigibile")));
    EXPECT_EQ(b35->allineamento(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(PageLayout, PageVlHasThePlacesOfItsFourteenMarks)
{
    const PageLayout *vl = LayoutPagina(QStringLiteral("QuadroVL"));
    ASSERT_NE(vl, nullptr);
    QStringList nomi;
    for (const dicor::ElementoPagina *s : vl->segni()) {
        nomi << s->testo;
        for (const auto &c : vl->campi)
            EXPECT_FALSE(s->rect.intersects(c.rect)) << s->testo.toStdString();
    }
    EXPECT_EQ(nomi, Elenco("VA VB VC VD VE VF VJ VI VH VK VL VT VX VO"));
    for (const PageLayout *l : LayoutPagine())
        if (l != vl)
            EXPECT_TRUE(l->segni().isEmpty()) << l->nome.toStdString();
}

// Whether two printed things keep clear of each other: side by side with
// room for the eye between their letters, or one above the other with at
// least a pixel row free between them.
bool Distinti(const QRect &a, const QRect &b, int spazioAccanto)
{
    const int dx = std::max(b.left() - a.right(), a.left() - b.right()) - 1;
    const int dy = std::max(b.top() - a.bottom(), a.top() - b.bottom()) - 1;
    return dy >= 1 || dx >= spazioAccanto;
}

// What a box prints: the box and, after an amount, its ",00".
QRect Casella(const dicor::CampoPagina &c)
{
    return c.formato == dicor::FormatoCampo::Importo ? c.rect.adjusted(0, 0, 17, 0) : c.rect;
}

std::string Testo(const QRect &r)
{
    return QStringLiteral("[%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Every caption of a box is printed whole in its place, in type no smaller
// than the page's other labels, and keeps clear of every other caption and
// every box, on the screen's picture and on the scaled drawing of the print
// alike: the text as laid out, not only its place. Those the users named
// are printed in the page's own cut, not its narrow one.
TEST(PageLayout, CaptionsPrintWholeAndReadable)
{
    constexpr int Margine = 3; // free pixels beside a caption's text
    for (const bool inScala : {false, true}) {
        SCOPED_TRACE(inScala ? "print" : "screen");
        for (const PageLayout *l : LayoutPagine()) {
            SCOPED_TRACE(l->nome.toStdString());
            for (const auto &c : l->campi) {
                if (c.rectDidascalia.isEmpty())
                    continue;
                const std::string nome = c.codice.toStdString() + " \"" + c.didascalia.toStdString() + "\"";
                bool stretto = false;
                EXPECT_GE(dicor::PixelDidascalia(c.rectDidascalia, c.didascalia, &stretto), dicor::PixelMinimoEtichetta)
                    << nome << " in " << c.rectDidascalia.width() << "x" << c.rectDidascalia.height()
                    << ", one line needs " << dicor::LarghezzaDidascalia(c.didascalia);
                if (c.codice == QLatin1String("VL008002") || c.codice == QLatin1String("VF030006")) {
                    EXPECT_FALSE(stretto) << nome << " only fits in the narrow cut";
                }
                const QRect testo = dicor::RettangoloDidascalia(c, inScala);
                EXPECT_TRUE(c.rectDidascalia.contains(testo)) << nome << " " << Testo(testo);
                for (const auto &altro : l->campi) {
                    EXPECT_FALSE(c.rectDidascalia.intersects(altro.rect))
                        << c.codice.toStdString() << " covers " << altro.codice.toStdString();
                    // Its own box may stand right under or beside it.
                    if (&altro == &c) {
                        EXPECT_FALSE(testo.intersects(c.rect)) << nome << " " << Testo(testo);
                        continue;
                    }
                    EXPECT_TRUE(Distinti(testo, Casella(altro), Margine))
                        << nome << " " << Testo(testo) << " runs into the box " << altro.codice.toStdString();
                    if (!altro.rectDidascalia.isEmpty()) {
                        const QRect suo = dicor::RettangoloDidascalia(altro, inScala);
                        EXPECT_TRUE(Distinti(testo, suo, Margine))
                            << nome << " " << Testo(testo) << " runs into the caption of " << altro.codice.toStdString()
                            << " " << Testo(suo);
                    }
                }
            }
        }
    }
}
