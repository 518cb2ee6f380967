// Qt's own dialogs speak Italian once the program has installed Qt's
// translations: the standard buttons and the file dialog of "Salva testo...".
#include "platform/ui/TraduzioniQt.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(TraduzioniQt, IPulsantiEIDialoghiDiQtSonoInItaliano)
{
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_it.qm");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "mancano le traduzioni di Qt " << file.toStdString()
                     << " (scripts/setup installa qt6-translations-l10n)";
    QTranslator *traduzione = fv::InstallaTraduzioniQt();
    ASSERT_NE(traduzione, nullptr);

    QDialogButtonBox pulsanti(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open
                              | QDialogButtonBox::Close);
    const auto testo = [&](QDialogButtonBox::StandardButton b) {
        return pulsanti.button(b)->text().remove(u'&');
    };
    EXPECT_EQ(testo(QDialogButtonBox::Save), QStringLiteral("Salva"));
    EXPECT_EQ(testo(QDialogButtonBox::Cancel), QStringLiteral("Annulla"));
    EXPECT_EQ(testo(QDialogButtonBox::Open), QStringLiteral("Apri"));
    EXPECT_EQ(testo(QDialogButtonBox::Close), QStringLiteral("Chiudi"));

    // The file dialog of "Salva testo..." (Qt's own, as on a desktop
    // without a platform dialog): its labels and buttons.
    QFileDialog dialogo(nullptr, QStringLiteral("Salva testo"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialogo.labelText(QFileDialog::Reject).remove(u'&'), QStringLiteral("Annulla"));
    EXPECT_EQ(dialogo.labelText(QFileDialog::Accept).remove(u'&'), QStringLiteral("Salva"));
    EXPECT_EQ(dialogo.labelText(QFileDialog::FileName).remove(u'&').remove(u':').trimmed(), QStringLiteral("Nome del file"));

    QCoreApplication::removeTranslator(traduzione);
    delete traduzione;
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text().remove(u'&'),
              QStringLiteral("Cancel"));
}
