#pragma once
// Saving and restoring a Qt window's state, position and size in an INI file
// through cInifile (the window's outer frame, in twips of the primary screen).
//
//   cInifile ini;  ini.setPath(file);  ini.setSection("Finestra");
//   SaveFormPosition(ini, window);   ...   LoadFormPosition(ini, window);
#include "classlib/cInifile.h"

class QWidget;

class QtFormPosition : public FormPositionTarget {
public:
    explicit QtFormPosition(QWidget *window) : window_(window) {}
    int WindowState() const override;
    void setWindowState(int state) override;
    long Left() const override;
    long Top() const override;
    long Width() const override;
    long Height() const override;
    void Move(long left, long top, long width, long height) override;
    long ScreenWidth() const override;
    long ScreenHeight() const override;
    long TwipsPerPixelX() const override;
    long TwipsPerPixelY() const override;

private:
    QWidget *window_;
    QWidget *window() const; // throws when there is none
};

void SaveFormPosition(cInifile &ini, QWidget *window);
void LoadFormPosition(cInifile &ini, QWidget *window, long lMinWidth = 3000, long lMinHeight = 3000);
