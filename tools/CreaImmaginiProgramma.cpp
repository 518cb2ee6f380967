// Draws the program's pictures that the main window and the information
// window show at every start (the cover of the return and the maker's logo)
// once, when the program is built, into a source file of the program that
// holds their pixels: a start then neither draws them with their large type
// nor decodes a picture file, and uses the pixels where the program's file
// maps them.
//
//   CreaImmaginiProgramma <file.cpp>
#include "pageimages/DisegnoPagina.h"
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <iterator>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: CreaImmaginiProgramma <file.cpp>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::pair<const char *, QImage> immagini[] = {
        {"Logo", dicor::DisegnaCopertina()},
        {"FvLogo", dicor::DisegnaLogo()},
    };
    QByteArray testo = "// Generated when the program is built by tools/CreaImmaginiProgramma.cpp: do not edit.\n"
                       "#include \"app/ui/ImmaginiPronte.h\"\n\nnamespace dicor {\n\nnamespace {\n";
    QByteArray elenco;
    for (const auto &[nome, disegnata] : immagini) {
        const QImage immagine = disegnata.convertToFormat(QImage::Format_RGB32);
        if (immagine.isNull()) {
            std::fprintf(stderr, "immagine %s non disegnata\n", nome);
            return 1;
        }
        testo += "\nconst quint32 k" + QByteArray(nome) + "[] = {";
        for (int y = 0; y < immagine.height(); ++y) {
            const auto *riga = reinterpret_cast<const quint32 *>(immagine.constScanLine(y));
            for (int x = 0; x < immagine.width(); ++x) {
                if ((y * immagine.width() + x) % 8 == 0)
                    testo += "\n   ";
                testo += " 0x" + QByteArray::number(riga[x], 16) + "u,";
            }
        }
        testo += "\n};\n";
        elenco += "    {\"" + QByteArray(nome) + "\", " + QByteArray::number(immagine.width()) + ", "
            + QByteArray::number(immagine.height()) + ", k" + nome + "},\n";
    }
    testo += "\n} // namespace\n\nconst ImmaginePronta kImmaginiPronte[] = {\n" + elenco
        + "};\nconst int kNumeroImmaginiPronte = " + QByteArray::number(int(std::size(immagini)))
        + ";\n\n} // namespace dicor\n";
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit()) {
        std::fprintf(stderr, "%s non scritto\n", argv[1]);
        return 1;
    }
    return 0;
}
