#pragma once
// Qt's own texts in Italian: the standard dialogs (file selection, the
// standard buttons of message, input and file dialogs) and the edit menu of
// every field. The translations are the Qt library's own, installed with the
// system's Qt (qtbase_it.qm in Qt's translations folder).
class QTranslator;

namespace fv {

// Installs the Italian translations of Qt's texts into the running
// application, once, right after the program makes its QApplication. The
// translator belongs to the application; nullptr (and Qt's texts stay in
// English) when the translations are not installed.
QTranslator *InstallaTraduzioniQt();

} // namespace fv
