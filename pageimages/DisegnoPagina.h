#pragma once
// Drawing of the pictures: a page from its layout, the cover of the return and
// the maker's logo. Every call draws anew; nothing is kept.
#include "pageimages/LayoutPagina.h"

#include <QImage>

namespace dicor {

// The picture of a page, exactly of the layout's size.
QImage DisegnaPagina(const PageLayout &layout);
// The cover of the return (298 x 350): a neutral design with the letters IVA.
QImage DisegnaCopertina();
// The maker's logo (127 x 72): a neutral monogram.
QImage DisegnaLogo();

// The smallest type, in pixels, in which the picture prints a label: column
// headings and box captions are never smaller.
constexpr int PixelMinimoEtichetta = 8;
// The type, in pixels, in which a box's caption is printed whole inside its
// place (on one line, or wrapped over as many as the place holds); 0 when it
// does not fit even in the smallest type (it is then printed smaller).
// A caption that does not fit in the page's type is tried in its narrower
// cut (`stretto` tells which).
int PixelDidascalia(const QRect &rect, const QString &didascalia, bool *stretto = nullptr);
// The width a caption needs on one line in the smallest narrow type.
int LarghezzaDidascalia(const QString &didascalia);

} // namespace dicor
