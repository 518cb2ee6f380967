/*
 * Builds the table of routines behind the main window's commands and looks up the two support
 * links. The table is created on first use with the declaration routines filled in; the remaining
 * entries start empty and need a routine installed, or a test, before they are called. The links
 * are read again at each request, with a built-in value as fallback.
 */
#include "app/ServiziComandi.h"

#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/cInifile.h"
#include "platform/Places.h"


namespace dicor {

namespace {

ServiziComandi iniziali()
{
    ServiziComandi s;
    // Inside these lambdas the unqualified names mean the free functions, not the members of s,
    // which is not captured.
    s.NuovaDichiarazione = [](bool perComunicazione) { return NuovaDichiarazione(perComunicazione); };
    s.ApriElenco = [] { ApriElenco(); };
    s.ApriDichiarazione = [](const QString &codice, bool silenzioso) { return ApriDichiarazione(codice, silenzioso); };
    s.ChiudiDichiarazione = [](bool silenzioso) { ChiudiDichiarazione(silenzioso); };
    s.SalvaDichiarazione = [] { return SalvaDichiarazione(); };
    s.SalvaDichiarazioneConNome = [] { return SalvaDichiarazioneConNome(); };
    s.EliminaDichiarazione = [](const QString &codice, const QString &descrizione) {
        return EliminaDichiarazione(codice, descrizione);
    };
    s.EliminaDatiDichiarazione = [] { return EliminaDatiDichiarazione(); };
    s.EliminaDatiComunicazione = [] { return EliminaDatiComunicazione(); };
    return s;
}

} // namespace

ServiziComandi &serviziComandi()
{
    // Returned by reference, so a routine installed by one caller is seen by all later ones.
    static ServiziComandi servizi = iniziali();
    return servizi;
}

namespace {

// The links are installation settings: the file "Collegamenti.ini" beside the
// program may replace them (section [Collegamenti], keys SitoWeb and
// PostaAssistenza).
QString impostazione(const char *chiave, const QString &predefinito)
{
    cInifile ini;
    ini.setPath(fv::places::programDir() + QStringLiteral("Collegamenti.ini"));
    ini.setSection(QStringLiteral("Collegamenti"));
    ini.setKey(QString::fromLatin1(chiave));
    const QString valore = ini.Value().trimmed();
    // A value made only of blanks is empty after trimming and counts as not set, so the default
    // stays.
    return valore.isEmpty() ? predefinito : valore;
}

} // namespace

QString IndirizzoSitoWeb()
{
    return impostazione("SitoWeb", QStringLiteral("https://www.dezodivavavfalvena.it"));
}

QString IndirizzoPostaAssistenza()
{
    return impostazione("PostaAssistenza", QStringLiteral("assistenza@dezodivavavfalvena.it"));
}

} // namespace dicor
