#pragma once
// The help viewer: a window that shows the topics of a compiled help file
// (.chm) in a QTextBrowser (no scripts run), with its contents, index and a
// full-text search beside them. Links inside the help file stay in the
// window; links to anything else go to the desktop's handler.
//
// QtHelpViewer is the HelpViewer that the program installs at start-up,
// with installQtHelpViewer() (once the QApplication exists).
// A request's owner handle, when not 0, is the QWidget* of the owner window.
#include "classlib/ChmArchive.h"
#include "classlib/HTMLHelp.h"
#include <QTextBrowser>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget *parent = nullptr);
    void setArchive(const ChmArchive *archive) { archive_ = archive; }
    QVariant loadResource(int type, const QUrl &name) override;

private:
    const ChmArchive *archive_ = nullptr;
};

class HelpViewerWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewerWindow(const QString &chmPath, QWidget *owner = nullptr);
    ~HelpViewerWindow() override;

    bool isValid() const { return archive_->isOpen(); }
    QString chmPath() const { return archive_->path(); }
    const ChmArchive &archive() const { return *archive_; }

    // Shows a topic by its name inside the help file (any letter case); an
    // empty name shows the default topic. False when the topic is missing
    // (a short notice is shown in its place).
    bool showTopic(const QString &topic);
    // The stored name of the topic on show ("/QuadroVA.htm").
    QString currentTopic() const { return current_; }
    HelpBrowser *browser() const { return browser_; }

    enum Tab { Contents = 0, Index = 1, Search = 2 };
    void showTab(Tab tab);
    // Lookup of index entries by keyword (several separated by ";"): shows
    // the first match; false when nothing matches.
    bool showKeyword(const QString &keywords);

    // Where outside links go (default: QDesktopServices::openUrl).
    void setExternalOpener(std::function<void(const QUrl &)> opener) { opener_ = std::move(opener); }

private:
    std::unique_ptr<ChmArchive> archive_;
    HelpBrowser *browser_;
    QTabWidget *tabs_;
    QTreeWidget *contents_;
    QLineEdit *indexFilter_;
    QListWidget *index_;
    QLineEdit *searchText_;
    QListWidget *results_;
    QString current_;
    std::function<void(const QUrl &)> opener_;

    void follow(const QUrl &url);
    void runSearch();
    void filterIndex(const QString &text);
};

class QtHelpViewer : public HelpViewer {
public:
    QtHelpViewer();
    ~QtHelpViewer() override;
    std::optional<HelpWindowHandle> request(const HelpRequest &r) override;
    QPoint cursorPosition() const override;
    void enterWhatsThisMode(HelpWindowHandle window) override;

    // The window that shows a help file, when one is open.
    HelpViewerWindow *windowFor(const QString &chmPath) const;
    void setExternalOpener(std::function<void(const QUrl &)> opener) { opener_ = std::move(opener); }

private:
    QList<QPointer<HelpViewerWindow>> windows_;
    QPointer<QWidget> popup_;
    std::function<void(const QUrl &)> opener_;
    HelpViewerWindow *open(const QString &chmPath, HelpWindowHandle owner);
    void showPopup(const HelpRequest &r);
};

// Installs one QtHelpViewer for the rest of the run (idempotent).
void installQtHelpViewer();
