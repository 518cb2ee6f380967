#pragma once
// The window flags of a dialog of fixed size (a wizard, a list to choose
// from, a progress window, a question): a title and a close box, no
// minimise and no maximise button. Told to the window manager as decoration
// and function hints without either; the dialog fixes its size itself
// (setFixedSize), so that its size hints give equal least and greatest
// sizes and no window manager offers to maximise or resize it.
#include <Qt>

namespace fv {

inline constexpr Qt::WindowFlags FlagFinestraFissa = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                     | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace fv
