// The page image library: every picture by name, of its size, in any letter
// case; the page pictures agree with the layouts that place the input fields.
#include "pageimages/cDicor2016.h"
#include "pageimages/LayoutPagina.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "common/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Immagine {
    const char *nome;
    int larghezza;
    int altezza;
};

// Every name the program asks for, with the size the page windows rely on.
const Immagine kImmagini[] = {
    {"ModelloCAD", 757, 930},     {"Informativa", 753, 1038}, {"DatiAnagrafici", 753, 507},
    {"Attestazioni", 753, 426},   {"IMPEGNO", 753, 426},      {"Logo", 298, 350},
    {"FvLogo", 127, 72},          {"QuadroVA", 753, 458},     {"QuadroVB", 753, 475},
    {"QuadroVC", 753, 297},       {"QuadroVD", 753, 490},     {"QuadroVE", 753, 717},
    {"QuadroVF", 753, 1488},      {"QuadroVH", 753, 231},     {"QuadroVJ", 753, 469},
    {"QuadroVK", 753, 313},       {"QuadroVL", 753, 678},     {"QuadroVO", 753, 1034},
    {"QuadroVT", 753, 491},       {"QuadroVX", 753, 582},
};

} // namespace

TEST(PageImage, EveryPictureHasItsSize)
{
    for (const auto &im : kImmagini) {
        SCOPED_TRACE(im.nome);
        const QImage img = ImmagineDICOR2016(QString::fromLatin1(im.nome));
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(im.larghezza, im.altezza));
    }
}

TEST(PageImage, NameInAnyLetterCaseGivesTheSamePicture)
{
    const QImage riferimento = ImmagineDICOR2016(QStringLiteral("DatiAnagrafici"));
    for (const char *nome : {"datianagrafici", "DATIANAGRAFICI", "dATIaNAGRAFICI"})
        EXPECT_EQ(ImmagineDICOR2016(QString::fromLatin1(nome)), riferimento) << nome;
    // The commitment pictures of the intermediary wizard are the page of the
    // attestations.
    EXPECT_EQ(ImmagineDICOR2016(QStringLiteral("impegno")),
              ImmagineDICOR2016(QStringLiteral("Attestazioni")));
    // Pages are told apart.
    EXPECT_NE(ImmagineDICOR2016(QStringLiteral("Informativa")).cacheKey(), riferimento.cacheKey());
}

TEST(PageImage, UnknownNameOrSectionRaisesAnError)
{
    struct Caso {
        const char *nome;
        const char *sezione;
    };
    const Caso casi[] = {
        {"QuadroVZ", "DICOR2016"},
        {"", "DICOR2016"},
        {"Attestazioni ", "DICOR2016"},
        {"Attestazioni", "ALTRO"},
        {"Logo", ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.nome) + "/" + c.sezione);
        try {
            ImmagineDICOR2016(QString::fromLatin1(c.nome), QString::fromLatin1(c.sezione));
            ADD_FAILURE() << "no error raised";
        } catch (const fv::FvError &e) {
            EXPECT_EQ(e.number(), 326);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
    // The object form behaves as the global call.
    const cDicor2016 libreria;
    EXPECT_THROW(libreria.ImmagineDICOR2016(QStringLiteral("Nulla")), fv::FvError);
    EXPECT_EQ(libreria.ImmagineDICOR2016(QStringLiteral("fvlogo"), QStringLiteral("dicor2016")).size(),
              QSize(127, 72));
}

TEST(PageImage, PictureIsDrawnFromTheLayout)
{
    // Every box of the layout is a white box on the picture, so the input
    // field laid over it sits on the printed box.
    for (const dicor::PageLayout *l : dicor::LayoutPagine()) {
        SCOPED_TRACE(l->nome.toStdString());
        const QImage img = ImmagineDICOR2016(l->nome);
        ASSERT_EQ(img.size(), l->dimensione);
        for (const auto &c : l->campi) {
            const QPoint centro = c.rect.center();
            EXPECT_EQ(QColor(img.pixel(centro)), QColor(Qt::white)) << c.codice.toStdString();
            // Just outside the left edge the box's border is drawn.
            EXPECT_NE(QColor(img.pixel(c.rect.left(), centro.y())), QColor(Qt::white))
                << c.codice.toStdString();
        }
    }
}

TEST(PageImage, NoFileIsWritten)
{
    // Pictures are drawn in memory: neither the system's temporary folder nor
    // the program's private one receives a file.
    fvtest::TempHome casa;
    QTemporaryDir sistema;
    ASSERT_TRUE(sistema.isValid());
    const QByteArray prima = qgetenv("TMPDIR");
    qputenv("TMPDIR", sistema.path().toLocal8Bit());
    ImmagineDICOR2016(QStringLiteral("Informativa"));
    ImmagineDICOR2016(QStringLiteral("Logo"));
    qputenv("TMPDIR", prima);
    EXPECT_TRUE(QDir(sistema.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QDir privata(fv::places::tempDir());
    EXPECT_TRUE(privata.entryList(QDir::Files | QDir::Hidden).isEmpty());
}
