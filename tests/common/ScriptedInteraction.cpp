#include "ScriptedInteraction.h"
#include <gtest/gtest.h>

namespace fvtest {

ScriptedInteraction::ScriptedInteraction()
{
    previous_ = fv::setInteraction(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    fv::setInteraction(previous_);
    if (!queue_.empty())
        ADD_FAILURE() << queue_.size() << " scripted answer(s) never asked for";
}

ScriptedInteraction &ScriptedInteraction::answer(fv::MsgAnswer a, const QString &contains)
{
    queue_.push_back({Asked::Message, a, std::nullopt, contains});
    return *this;
}

ScriptedInteraction &ScriptedInteraction::input(std::optional<QString> text, const QString &promptContains)
{
    queue_.push_back({Asked::Input, fv::vbOK, std::move(text), promptContains});
    return *this;
}

QStringList ScriptedInteraction::messages() const
{
    QStringList out;
    for (const auto &a : asked_)
        if (a.kind == Asked::Message)
            out << a.text;
    return out;
}

fv::MsgAnswer ScriptedInteraction::messageBox(const QString &text, int style, const QString &title)
{
    asked_.push_back({Asked::Message, text, title, style, QString()});
    if (queue_.empty() || queue_.front().kind != Asked::Message) {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
        return fv::defaultAnswer(style);
    }
    Expected e = queue_.front();
    queue_.pop_front();
    if (!e.contains.isEmpty())
        EXPECT_TRUE(text.contains(e.contains)) << "message \"" << text.toStdString() << "\" lacks \""
                                               << e.contains.toStdString() << "\"";
    return e.answer;
}

fv::MsgAnswer ScriptedInteraction::messageBoxElenco(const QString &text, const QStringList &elenco,
                                                    const QString &domanda, int style, const QString &title)
{
    const fv::MsgAnswer risposta = messageBox(fv::TestoConElenco(text, elenco, domanda), style, title);
    asked_.back().elenco = elenco;
    asked_.back().domanda = domanda;
    return risposta;
}

std::optional<QString> ScriptedInteraction::inputBox(const QString &prompt, const QString &title,
                                                     const QString &defaultText)
{
    asked_.push_back({Asked::Input, prompt, title, 0, defaultText});
    if (queue_.empty() || queue_.front().kind != Asked::Input) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    Expected e = queue_.front();
    queue_.pop_front();
    if (!e.contains.isEmpty())
        EXPECT_TRUE(prompt.contains(e.contains)) << "prompt \"" << prompt.toStdString() << "\" lacks \""
                                                 << e.contains.toStdString() << "\"";
    return e.text;
}

} // namespace fvtest
