#pragma once
// The program's style: the platform's own, but for the images of the
// toolbars' and the menu bar's extension buttons (the arrow shown when not
// every command fits), which are built only when first shown. Built at once,
// as the style does it, they make the image reader load every image format
// plugin of the system while the main window is being built, though those
// buttons show only in a window too narrow for its commands.
#include <QProxyStyle>

namespace dicor {

class StileProgramma : public QProxyStyle
{
public:
    // `base`: the style it follows (owned); nullptr: the platform's default.
    explicit StileProgramma(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap immagine, const QStyleOption *opzione = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace dicor
