#pragma once
// Drawing of the pictures: a page from its layout, the cover of the return and
// the maker's logo. Every call draws anew; no picture is kept.
//
// A page is drawn in the pixels of its layout on any painter: into a picture
// for the page editors, or scaled onto the sheets of a print, where the values
// of the boxes go over it (DisegnaValore, DisegnaSegno).
#include "pageimages/LayoutPagina.h"

#include <QImage>

class QPainter;
class QRectF;

namespace dicor {

// The picture of a page, exactly of the layout's size.
QImage DisegnaPagina(const PageLayout &layout);

// Draws the page with `p` in the layout's pixels: only what meets `area`, the
// whole page when `area` is empty. The painter's pen, brush and font are
// changed.
void DisegnaPagina(QPainter &p, const PageLayout &layout, const QRect &area = QRect());

// Writes `testo` into the box of `campo` as the page editor shows it: placed
// by the box's format, in a smaller font when it does not fit. A check box or
// an option button shows a cross when `testo` is not empty.
void DisegnaValore(QPainter &p, const CampoPagina &campo, const QString &testo);

// The tick that marks a page holding data (the marks of page VL), inside `r`.
void DisegnaSegno(QPainter &p, const QRectF &r);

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
// The part of its place that the caption of `campo` covers as the picture
// prints it; empty when the box has no caption. `inScala`: as a scaled
// drawing (the print) lays it out, in the type's own unrounded measures
// rather than in the screen's whole pixels.
QRect RettangoloDidascalia(const CampoPagina &campo, bool inScala = false);

} // namespace dicor
