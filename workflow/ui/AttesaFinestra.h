#pragma once
// The hourglass pointer and the disabled window for the length of a pass of
// the workflow windows.
#include <QApplication>
#include <QWidget>

namespace dicor {

class AttesaFinestra {
public:
    explicit AttesaFinestra(QWidget *finestra) : finestra_(finestra)
    {
        finestra_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~AttesaFinestra()
    {
        QApplication::restoreOverrideCursor();
        finestra_->setEnabled(true);
    }
    AttesaFinestra(const AttesaFinestra &) = delete;
    AttesaFinestra &operator=(const AttesaFinestra &) = delete;

private:
    QWidget *finestra_;
};

} // namespace dicor
