#include "workflow/ui/ElencoFinestra.h"
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace dicor {

namespace {

class ComandiElenco : public QObject {
public:
    ComandiElenco(QTableWidget *griglia, QPushButton *cmdSeleziona, std::function<void()> seleziona,
                  std::function<void()> annulla, std::function<void()> menu, std::function<bool()> menuAttivo)
        : QObject(griglia), griglia_(griglia), vista_(griglia->viewport()), cmdSeleziona_(cmdSeleziona),
          seleziona_(std::move(seleziona)),
          annulla_(std::move(annulla)), menu_(std::move(menu)), menuAttivo_(std::move(menuAttivo))
    {
        griglia->installEventFilter(this);
        vista_->installEventFilter(this);
        connect(griglia, &QTableWidget::cellDoubleClicked, this, [this] {
            if (cmdSeleziona_->isEnabled())
                seleziona_();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == griglia_ && event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Escape) {
                annulla_();
                return true;
            }
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && cmdSeleziona_->isEnabled()) {
                seleziona_();
                return true;
            }
        } else if (watched == vista_ && event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
                   && (!menuAttivo_ || menuAttivo_())) {
            menu_();
            return true;
        }
        return false;
    }

private:
    QTableWidget *griglia_;
    // Kept apart: while the grid is being destroyed its viewport still sends
    // events here, and the grid can no longer be asked for it.
    QWidget *vista_;
    QPushButton *cmdSeleziona_;
    std::function<void()> seleziona_;
    std::function<void()> annulla_;
    std::function<void()> menu_;
    std::function<bool()> menuAttivo_;
};

} // namespace

QMenu *CreaMenuOpzioni(QWidget *finestra, std::initializer_list<VoceMenuOpzioni> voci,
                       const std::function<void(int)> &scelta)
{
    auto *menu = new QMenu(QStringLiteral("Opzioni"), finestra);
    menu->setObjectName(QStringLiteral("mnuOpzioni"));
    for (const VoceMenuOpzioni &v : voci) {
        if (!v.testo) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(v.testo));
        a->setObjectName(QStringLiteral("mnuSelect_%1").arg(v.indice));
        QObject::connect(a, &QAction::triggered, finestra, [scelta, i = v.indice] { scelta(i); });
    }
    return menu;
}

void ImpostaComandiElenco(QTableWidget *griglia, QPushButton *cmdSeleziona, const std::function<void()> &seleziona,
                          const std::function<void()> &annulla, const std::function<void()> &menu,
                          const std::function<bool()> &menuAttivo)
{
    new ComandiElenco(griglia, cmdSeleziona, seleziona, annulla, menu, menuAttivo);
}

} // namespace dicor
