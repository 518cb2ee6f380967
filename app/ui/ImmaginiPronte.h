#pragma once
// The pictures that the windows show at every start (the cover "Logo" and the
// maker's logo "FvLogo"), drawn when the program is built: their pixels
// (RGB32, row after row) in a source file that tools/CreaImmaginiProgramma
// generates.
#include <QtGlobal>

namespace dicor {

struct ImmaginePronta {
    const char *nome;
    int larghezza;
    int altezza;
    const quint32 *pixel;
};

extern const ImmaginePronta kImmaginiPronte[];
extern const int kNumeroImmaginiPronte;

} // namespace dicor
