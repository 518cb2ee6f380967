/*
 * Loads the Qt library's qtbase catalogue for Italian from its own translations folder and hands
 * it to the running application, with nullptr when there is no application yet or a step fails.
 */
#include "platform/ui/TraduzioniQt.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace fv {

QTranslator *InstallaTraduzioniQt()
{
    QCoreApplication *applicazione = QCoreApplication::instance();
    if (!applicazione)
        return nullptr;
    auto *traduzione = new QTranslator(applicazione);
    if (!traduzione->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(traduzione)) {
        // A translator that failed would otherwise stay a child of the application until it ends.
        delete traduzione;
        return nullptr;
    }
    return traduzione;
}

} // namespace fv
