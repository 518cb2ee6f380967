#pragma once
// The image list of the main window's menus and toolbars: 40 images by index,
// each a resource of the program in the sizes 16, 24, 32 and 48 pixels.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace dicor {

inline constexpr int kNumeroIcone = 40;

// The image of index 0..39 (an empty icon outside that range).
QIcon IconaComando(int indice);

// A picture of the page-image library: "Logo" (the program's logo, the
// picture of the main window's client area), "FvLogo" (the maker's logo).
// A name the library does not hold raises its error. The two pictures of every
// start are read from the program's resources (drawn when it was built), once.
QPixmap ImmagineProgramma(const QString &nome);
QImage ImmagineProgrammaComeImmagine(const QString &nome);

// The program's window icon.
QIcon IconaProgramma();

} // namespace dicor
