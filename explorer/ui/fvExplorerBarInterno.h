#pragma once
// Small helpers that the parts of the explorer control share (its sources
// are split by concern: frame, menu page, views, record cycle, list and
// look-ups). Not for use outside the control.
#include <QColor>
#include <QGroupBox>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

namespace dicor::barra {

inline constexpr const char *kTag = "Tag";

inline QString Tag(const QWidget *w)
{
    return w->property(kTag).toString();
}

// "corInput12" -> ("corInput", 12); nullopt without a final number.
inline std::optional<std::pair<QString, int>> NomeEIndice(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^(.*\\D)(\\d+)$"));
    const auto m = re.match(nome);
    if (!m.hasMatch())
        return std::nullopt;
    return std::make_pair(m.captured(1), m.captured(2).toInt());
}

// A card frame without its border: its caption stays its title (the control
// shows it above the card) but is not drawn on the frame.
inline void SenzaBordo(QGroupBox *cornice, const QString &didascalia)
{
    cornice->setFlat(true);
    cornice->setTitle(didascalia);
    cornice->setStyleSheet(cornice->styleSheet() +
                           QStringLiteral("\nQGroupBox{border:0px;margin:0px;padding:0px;}"
                                          "QGroupBox::title{color:transparent;}"));
}

// Fills the widget's background with `colore`.
inline void Sfondo(QWidget *w, const QColor &colore)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colore);
    w->setPalette(p);
}

} // namespace dicor::barra
