#pragma once
// The page image library: the pictures of the pages of both returns, the
// cover of the return and the maker's logo, handed out by name.
//
// Names (any letter case): "ModelloCAD", "Informativa", "DatiAnagrafici",
// "Attestazioni", "QuadroVA" ... "QuadroVX" (the page ids, see LayoutPagina.h),
// "IMPEGNO" (the same picture as "Attestazioni"), "Logo" (the cover, 298 x 350)
// and "FvLogo" (the maker's logo, 127 x 72).
//
// Every call draws a new picture, which the caller owns; nothing is cached and
// no file is written. An unknown name, or a section other than "DICOR2016",
// raises fv::FvError (number 326, as a missing resource) to the caller.
#include <QImage>
#include <QString>

class cDicor2016 {
public:
    QImage ImmagineDICOR2016(const QString &cImmagine,
                             const QString &Sezione = QStringLiteral("DICOR2016")) const;
};

// The library's one global instance, called like a global function.
QImage ImmagineDICOR2016(const QString &cImmagine,
                         const QString &Sezione = QStringLiteral("DICOR2016"));
