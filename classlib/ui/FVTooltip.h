#pragma once
// Tips on a window: a rectangular hover tip or a balloon with title, icon and
// colours, shown and hidden on demand. The input fields keep two per field: the
// search tip that shows by itself while the pointer rests on the field, and
// the balloon that carries the field's messages.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPainterPath;
class QTimer;

enum ttStyleEnum { TTStandard = 0, TTBalloon = 1 };
enum ttIconType { TTNoIcon = 0, TTIconInfo = 1, TTIconWarning = 2, TTIconError = 3 };

// A colour given as 0x00BBGGRR (red in the low byte).
QColor fvColoreBGR(quint32 bgr);

// The tip window itself: a frameless tool window that never takes the focus.
class FVFinestraTip : public QWidget {
    Q_OBJECT
public:
    // The widest a line of the title or the text runs before it wraps.
    static int LarghezzaMassimaTesto();
    FVFinestraTip(QWidget *tool, bool balloon, bool centrato, QWidget *owner);
    ~FVFinestraTip() override;

    // What the window shows now.
    QString titolo() const { return titolo_; }
    ttIconType icona() const { return icona_; }
    QString testo() const { return testo_; }
    // Invalid while the platform's default colour is in use.
    QColor sfondo() const { return sfondo_; }
    QColor coloreTesto() const { return coloreTesto_; }
    bool balloon() const { return balloon_; }
    int ritardoComparsa() const { return ritardo_; }
    int durataVisibile() const { return durata_; }
    QWidget *tool() const { return tool_; }

    void impostaTitolo(ttIconType icona, const QString &titolo);
    void impostaTesto(const QString &testo);
    void impostaSfondo(const QColor &c);
    void impostaColoreTesto(const QColor &c);
    void impostaTempi(int durataVisibile, int ritardoComparsa);

    // Opens the tip with the tip of its stem at `punto` (global coordinates).
    // While it is open it keeps its place beside the tool whenever the tool
    // moves on the screen (its window moves, the page under it scrolls); it
    // hides while the tool is out of view (scrolled out of its viewport,
    // hidden, its window minimised or hidden) and comes back with it.
    void apri(const QPoint &punto, bool nascondiDopoDurata);
    void chiudi();
    // True from apri to chiudi, also while the tool is out of view.
    bool aperto() const { return aperto_; }
    // The part of the tool in view, in the tool's coordinates; empty when
    // too little of it is in view for a tip to point at it.
    QRect parteInVista() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The outline of a balloon: its rounded body and its stem.
    QPainterPath forma() const;
    void aggiornaContenuto();
    QColor sfondoEffettivo() const;
    QColor testoEffettivo() const;
    // Watches the widgets that hold the tool, up to its window, so that the
    // tip follows it.
    void seguiAntenati();
    // Puts an open tip where its tool is now, or hides it while the tool is
    // out of view.
    void riposiziona();
    // The tip's place for the tip of its stem at `punto`, on the screen.
    QPoint posizionePer(const QPoint &punto) const;

    QPointer<QWidget> tool_;
    QList<QPointer<QWidget>> antenati_;
    QPoint puntoNelTool_; // where the stem points, in the tool's coordinates
    bool aperto_ = false;
    bool balloon_;
    bool centrato_;
    QString titolo_;
    ttIconType icona_ = TTNoIcon;
    QString testo_;
    QColor sfondo_;
    QColor coloreTesto_;
    int durata_ = 5000;
    int ritardo_ = 100;
    QLabel *lblIcona_ = nullptr;
    QLabel *lblTitolo_ = nullptr;
    QLabel *lblTesto_ = nullptr;
    QTimer *timerComparsa_ = nullptr;
    QTimer *timerDurata_ = nullptr;
    bool sottoPuntatore_ = false;
};

class FVTooltip {
public:
    FVTooltip();
    ~FVTooltip();
    FVTooltip(const FVTooltip &) = delete;
    FVTooltip &operator=(const FVTooltip &) = delete;

    ttStyleEnum Style() const { return style_; }
    void Style(ttStyleEnum s) { style_ = s; }
    bool Centered() const { return centered_; }
    void Centered(bool c) { centered_ = c; }

    // Puts a new tip window on `tool` (replacing an earlier one); true when the
    // window was made.
    bool Create(QWidget *tool);

    ttIconType Icon() const { return icon_; }
    void Icon(ttIconType i);
    quint32 ForeColor() const { return foreColor_; }
    void ForeColor(quint32 bgr);
    QString Title() const { return title_; }
    void Title(const QString &t);
    quint32 BackColor() const { return backColor_; }
    void BackColor(quint32 bgr);
    QString TipText() const { return tipText_; }
    void TipText(const QString &t);

    void Destroy();

    int VisibleTime() const { return visibleTime_; }
    void VisibleTime(int ms) { visibleTime_ = ms; }
    int DelayTime() const { return delayTime_; }
    void DelayTime(int ms) { delayTime_ = ms; }

    // Opens the tip: at the top-right corner of `control` when one is given (a
    // hidden control hides the tip instead), else at the mouse pointer.
    void Show(QWidget *control = nullptr);
    void Hide();

    // The tip window, nullptr before Create and after Destroy.
    FVFinestraTip *Finestra() const { return finestra_; }

private:
    ttStyleEnum style_ = TTStandard;
    bool centered_ = false;
    ttIconType icon_ = TTNoIcon;
    quint32 foreColor_ = 0;
    QString title_;
    quint32 backColor_ = 0;
    QString tipText_;
    int visibleTime_ = 5000;
    int delayTime_ = 100;
    QPointer<FVFinestraTip> finestra_;
};
