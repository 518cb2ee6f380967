#pragma once
// Saves a picture of a window into the build folder's artefacts/ (given by
// the test program as DICOR_ARTEFATTI_DIR), for a person to look at.
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace fvtest {

inline void SalvaSchermata(QWidget *w, const QString &nome)
{
    const QDir cartella(QStringLiteral(DICOR_ARTEFATTI_DIR));
    ASSERT_TRUE(cartella.mkpath(QStringLiteral(".")));
    const QImage immagine = w->grab().toImage();
    ASSERT_FALSE(immagine.isNull());
    ASSERT_TRUE(immagine.save(cartella.filePath(nome + QStringLiteral(".png"))));
}

} // namespace fvtest
