#pragma once
#include "platform/Interaction.h"

class QWidget;

namespace fv {

// Message and input boxes as Qt dialogs, in Italian.
class QtInteraction : public Interaction {
public:
    MsgAnswer messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
};

} // namespace fv
