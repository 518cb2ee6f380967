#pragma once
// The question "Si vogliono effettuare altri inserimenti ?" after an
// insertion. Shown modally; when it returns, nScelta holds the answer:
// 0 No, 1 Si (one more), 2 Si, tanti (many more). The window ends only
// through its buttons or when the program unloads it (Scarica): the close
// box, Alt+F4 and Esc are refused.
#include <QDialog>

class QLabel;
class QPushButton;

namespace dicor {

class frmNuovoInserimento : public QDialog {
    Q_OBJECT
public:
    explicit frmNuovoInserimento(QWidget *parent = nullptr);

    int16_t nScelta = 0;
    QLabel *etcLabel = nullptr;
    QPushButton *cmdButton[3] = {};

    // The program's own unloading of the window.
    void Scarica();

protected:
    void closeEvent(QCloseEvent *e) override;

public slots:
    void reject() override;

private:
    bool scarica_ = false;
};

} // namespace dicor
