#pragma once
#include "platform/Interaction.h"

class QWidget;

namespace fv {

// The width that a dialog needs for its title bar to show `titolo` whole.
int LarghezzaPerTitolo(const QString &titolo);

// Message and input boxes as Qt dialogs, in Italian, each at least as wide
// as its whole title.
class QtInteraction : public Interaction {
public:
    MsgAnswer messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
};

} // namespace fv
