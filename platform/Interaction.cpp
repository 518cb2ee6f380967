#include "platform/Interaction.h"
#include <QDebug>
#include <algorithm>

namespace fv {

QString applicationTitle()
{
    return QStringLiteral("Modello Dicor 2016");
}

MsgAnswer defaultAnswer(int style)
{
    static const MsgAnswer answers[6][3] = {
        {vbOK, vbOK, vbOK},
        {vbOK, vbCancel, vbCancel},
        {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},
        {vbYes, vbNo, vbNo},
        {vbRetry, vbCancel, vbCancel},
    };
    const int b = msgButtons(style);
    if (b > 5)
        return vbOK;
    int d = msgDefaultButton(style);
    if (d > 2)
        d = 0;
    return answers[b][d];
}

MsgAnswer escapeAnswer(int style)
{
    switch (msgButtons(style)) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

QString TestoConElenco(const QString &text, const QStringList &elenco, const QString &domanda)
{
    const QString aCapo = QStringLiteral("\r\n");
    const bool suPiuRighe = std::any_of(elenco.begin(), elenco.end(), [](const QString &voce) {
        return voce.contains(u'\n') || voce.contains(u'\r');
    });
    QStringList parti;
    if (!text.isEmpty())
        parti << text;
    if (!elenco.isEmpty())
        parti << elenco.join(suPiuRighe ? aCapo + aCapo : aCapo);
    if (!domanda.isEmpty())
        parti << domanda;
    return parti.join(aCapo + aCapo);
}

MsgAnswer Interaction::messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda,
                                        int style, const QString &title)
{
    return messageBox(TestoConElenco(text, elenco, domanda), style, title);
}

namespace {

class SilentInteraction : public Interaction {
public:
    MsgAnswer messageBox(const QString &text, int style, const QString &title) override
    {
        qWarning().noquote() << "message box with no interaction installed:" << (title.isEmpty() ? applicationTitle() : title) << text;
        return defaultAnswer(style);
    }
    std::optional<QString> inputBox(const QString &prompt, const QString &, const QString &) override
    {
        qWarning().noquote() << "input box with no interaction installed:" << prompt;
        return std::nullopt;
    }
};

SilentInteraction silent;
Interaction *current = nullptr;

} // namespace

Interaction &interaction()
{
    return current ? *current : silent;
}

Interaction *setInteraction(Interaction *i)
{
    Interaction *prev = current;
    current = i;
    return prev;
}

} // namespace fv
