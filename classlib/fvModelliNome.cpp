/*
 * Matches a whole name against a pattern in one pass, going back only to the latest star on a
 * mismatch.
 */
#include "classlib/fvModelliNome.h"

bool CorrispondeModello(QStringView modello, QStringView nome)
{
    qsizetype m = 0, n = 0, stella = -1, ripresa = 0;
    while (n < nome.size()) {
        if (m < modello.size() && (modello[m] == u'?' || modello[m] == nome[n])) {
            ++m;
            ++n;
        } else if (m < modello.size() && modello[m] == u'*') {
            stella = m++;
            ripresa = n;
        } else if (stella >= 0) {
            // The star takes one more character: "*ab" on "aab" retries from n = 1.
            m = stella + 1;
            n = ++ripresa;
        } else {
            return false;
        }
    }
    while (m < modello.size() && modello[m] == u'*')
        ++m;
    return m == modello.size();
}
