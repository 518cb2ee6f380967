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

} // namespace dicor
