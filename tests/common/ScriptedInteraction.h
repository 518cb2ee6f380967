#pragma once
// A test double for the user interaction: every question is recorded, and is
// answered from a queue of expected questions. A question with no answer
// queued, or of another kind than the one queued, fails the test.
#include "platform/Interaction.h"
#include <QList>
#include <QString>
#include <deque>
#include <optional>

namespace fvtest {

struct Asked {
    enum Kind { Message, Input } kind;
    QString text;   // message text or input prompt
    QString title;  // as passed (empty = application title)
    int style = 0;  // message boxes only
    QString defaultText; // input boxes only
    // Message boxes with a list (messageBoxElenco): the items and the closing
    // question; `text` then holds the three parts joined (TestoConElenco).
    QStringList elenco;
    QString domanda;
};

class ScriptedInteraction : public fv::Interaction {
public:
    // Installs itself as the current interaction; the destructor restores the
    // previous one and fails the test when queued answers were left unused.
    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // Queue the answer to the next message box; when `contains` is given the
    // message text must contain it.
    ScriptedInteraction &answer(fv::MsgAnswer a, const QString &contains = QString());
    // Queue the answer to the next input box (nullopt = Cancel).
    ScriptedInteraction &input(std::optional<QString> text, const QString &promptContains = QString());

    const QList<Asked> &asked() const { return asked_; }
    // Texts of the message boxes shown so far.
    QStringList messages() const;
    int pending() const { return static_cast<int>(queue_.size()); }
    void clear() { asked_.clear(); queue_.clear(); }

    fv::MsgAnswer messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    fv::MsgAnswer messageBoxElenco(const QString &text, const QStringList &elenco, const QString &domanda,
                                   int style, const QString &title) override;

private:
    struct Expected {
        Asked::Kind kind;
        fv::MsgAnswer answer = fv::vbOK;
        std::optional<QString> text;
        QString contains;
    };
    std::deque<Expected> queue_;
    QList<Asked> asked_;
    fv::Interaction *previous_ = nullptr;
};

} // namespace fvtest
