#pragma once
// The module tabs of the pages with modules: one tab per module. Before the
// user's pick (a click, the arrow keys, the wheel) changes the tab, the
// check installed with PrimaDelCambio runs; when it answers true the pick is
// refused and the tab shown stays. Changes made from code are not checked.
#include <QTabBar>
#include <functional>

namespace dicor {

class SchedeModuli : public QTabBar {
    Q_OBJECT
public:
    explicit SchedeModuli(QWidget *parent = nullptr);

    // Answers true to refuse the change to tab `nuova` (0-based).
    void PrimaDelCambio(std::function<bool(int nuova)> verifica) { verifica_ = std::move(verifica); }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    // True when the change from the current tab to `nuova` may go ahead.
    bool consenti(int nuova);
    // The enabled tab next to the current one in direction `passo`, or -1.
    int vicina(int passo) const;

    std::function<bool(int)> verifica_;
};

} // namespace dicor
