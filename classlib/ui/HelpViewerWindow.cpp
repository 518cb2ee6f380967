/*
 * Builds the help windows and routes help requests to them. QtHelpViewer::request splits the file
 * text, finds or makes a window through open, then asks it for a topic, tab or keyword; pop-up
 * text needs no window. In a window, list items and inner links lead to showTopic, which resolves
 * the name, records it in current_ and gives the browser a chm: URL. The browser then calls
 * HelpBrowser::loadResource, which reads the archive. Windows and pop-up delete themselves on
 * closing, so QtHelpViewer holds them in QPointers.
 */
#include "classlib/ui/HelpViewerWindow.h"
#include "platform/Interaction.h"
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

const QString kScheme = QStringLiteral("chm");

// The path gets a leading slash, so "a.htm" becomes chm:/a.htm and relative links in the topic
// resolve against its folder.
QUrl topicUrl(const QString &stored, const QString &fragment = QString())
{
    QUrl u;
    u.setScheme(kScheme);
    u.setPath(stored.startsWith(u'/') ? stored : u'/' + stored);
    if (!fragment.isEmpty())
        u.setFragment(fragment);
    return u;
}

QColor fromColorRef(uint32_t c)
{
    // Red sits in the lowest byte and blue in the third, the reverse of RRGGBB order: 0x0000FF
    // gives pure red, 0xFF0000 pure blue.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The text of popup number id in a popup text file (".topic <id>" blocks).
QString popupText(const QString &file, long id)
{
    const QStringList lines = file.split(u'\n');
    QString out;
    bool inside = false;
    for (QString line : lines) {
        line.remove(u'\r');
        // A heading ends the block being collected, or opens one if its number matches. For id 12,
        // ".topic 12 name" leaves "12 name" after the six-character marker, and its first word
        // converts to 12.
        if (line.startsWith(QStringLiteral(".topic"), Qt::CaseInsensitive)) {
            if (inside)
                break;
            const QString rest = line.mid(6).trimmed();
            inside = rest.section(u' ', 0, 0).toLong() == id;
            continue;
        }
        if (inside)
            out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    return out.trimmed();
}

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // With link opening off, a click only emits anchorClicked, which HelpViewerWindow::follow
    // handles. Otherwise the browser would load the target itself and current_ would no longer
    // match the page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    // Images and style sheets with relative names are resolved against the topic on show:
    // "img/a.png" in chm:/dir/x.htm is read as "/dir/img/a.png".
    QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!archive_ || url.scheme() != kScheme)
        return QVariant(); // nothing is fetched from outside the help file
    const std::optional<QByteArray> data = archive_->read(url.path());
    if (!data)
        return QVariant();
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return ChmArchive::decodeTopic(*data);
    return *data;
}

HelpViewerWindow::HelpViewerWindow(const QString &chmPath, QWidget *owner)
    : QWidget(owner, Qt::Window), archive_(std::make_unique<ChmArchive>(chmPath))
{
    setAttribute(Qt::WA_DeleteOnClose);
    const QString title = archive_->title();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Guida") : title);

    // The tabs must be added in the order of the Tab enum, because showTab uses the enum value as
    // the tab index.
    tabs_ = new QTabWidget;
    contents_ = new QTreeWidget;
    contents_->setHeaderHidden(true);
    QList<QTreeWidgetItem *> parents;
    for (const ChmArchive::Entry &e : archive_->contents()) {
        // parents holds the chain from the root to the latest entry. Cutting it to e.depth items
        // leaves the new entry's parent last: for depths 0, 1, 1 the third entry drops the second
        // and goes under the first. An entry that skips a level goes under the latest one.
        while (parents.size() > e.depth)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.last());
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, e.local);
        parents.append(item);
    }
    contents_->expandAll();
    tabs_->addTab(contents_, QStringLiteral("Sommario"));

    auto *indexPage = new QWidget;
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexFilter_ = new QLineEdit;
    indexFilter_->setPlaceholderText(QStringLiteral("Parola da cercare"));
    index_ = new QListWidget;
    for (const ChmArchive::Entry &e : archive_->index()) {
        auto *item = new QListWidgetItem(e.name, index_);
        item->setData(Qt::UserRole, e.local);
    }
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index_);
    tabs_->addTab(indexPage, QStringLiteral("Indice"));

    auto *searchPage = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchPage);
    auto *searchRow = new QHBoxLayout;
    searchText_ = new QLineEdit;
    auto *searchButton = new QPushButton(QStringLiteral("&Cerca"));
    searchRow->addWidget(searchText_);
    searchRow->addWidget(searchButton);
    results_ = new QListWidget;
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(results_);
    tabs_->addTab(searchPage, QStringLiteral("Cerca"));

    browser_ = new HelpBrowser;
    browser_->setArchive(archive_.get());
    auto *split = new QSplitter;
    split->addWidget(tabs_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    resize(900, 640);

    opener_ = [](const QUrl &u) { QDesktopServices::openUrl(u); };
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpViewerWindow::follow);
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *i) {
        showTopic(i->data(0, Qt::UserRole).toString());
    });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) {
        showTopic(i->data(0, Qt::UserRole).toString());
    });
    auto openItem = [this](QListWidgetItem *i) { showTopic(i->data(Qt::UserRole).toString()); };
    connect(index_, &QListWidget::itemActivated, this, openItem);
    connect(index_, &QListWidget::itemClicked, this, openItem);
    connect(results_, &QListWidget::itemActivated, this, openItem);
    connect(results_, &QListWidget::itemClicked, this, openItem);
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpViewerWindow::filterIndex);
    connect(searchText_, &QLineEdit::returnPressed, this, &HelpViewerWindow::runSearch);
    connect(searchButton, &QPushButton::clicked, this, &HelpViewerWindow::runSearch);
}

HelpViewerWindow::~HelpViewerWindow() = default;

bool HelpViewerWindow::showTopic(const QString &topic)
{
    const QString wanted = topic.isEmpty() ? archive_->defaultTopic() : topic;
    const QString stored = archive_->resolve(wanted);
    if (stored.isEmpty()) {
        // An empty current_ marks the window as showing no topic, so a later request for a tab
        // loads one first. The name is escaped because it goes into HTML.
        current_.clear();
        browser_->setHtml(QStringLiteral("<h1>Argomento non trovato</h1><p>La guida non contiene l'argomento <b>%1</b>.</p>")
                              .arg(wanted.toHtmlEscaped()));
        return false;
    }
    // The fragment comes from the requested name: "a.htm#part2" gives fragment "part2", while
    // current_ keeps the name that resolve returned.
    const qsizetype hash = wanted.indexOf(u'#');
    current_ = stored;
    browser_->setSource(topicUrl(stored, hash >= 0 ? wanted.mid(hash + 1) : QString()));
    return true;
}

void HelpViewerWindow::follow(const QUrl &url)
{
    const QUrl target = url.isRelative() ? browser_->source().resolved(url) : url;
    // Inner links go through showTopic, so current_ and the notice for a missing topic work for
    // them too. The fragment is put back because path() leaves it out.
    if (target.scheme() == kScheme) {
        QString path = target.path();
        if (target.hasFragment())
            path += u'#' + target.fragment();
        showTopic(path);
        return;
    }
    if (opener_)
        opener_(target);
}

void HelpViewerWindow::showTab(Tab tab)
{
    tabs_->setCurrentIndex(int(tab));
}

// No entry is hidden: the first one that begins with the text becomes current. Without a match the
// selection stays, and empty text selects the first entry. Changing the current item is neither a
// click nor an activation, so no topic opens.
void HelpViewerWindow::filterIndex(const QString &text)
{
    for (int i = 0; i < index_->count(); ++i) {
        QListWidgetItem *item = index_->item(i);
        if (item->text().startsWith(text, Qt::CaseInsensitive)) {
            index_->setCurrentItem(item);
            index_->scrollToItem(item);
            break;
        }
    }
}

void HelpViewerWindow::runSearch()
{
    results_->clear();
    for (const ChmArchive::Entry &e : archive_->search(searchText_->text())) {
        auto *item = new QListWidgetItem(e.name, results_);
        item->setData(Qt::UserRole, e.local);
    }
}

// The order of the keywords decides, not that of the index: for "beta;alfa" an entry "beta" wins
// even if "alfa" stands earlier in the index. Names must match whole, and entries without a topic
// are passed over. A match whose topic is missing also returns false.
bool HelpViewerWindow::showKeyword(const QString &keywords)
{
    const QStringList words = keywords.split(u';', Qt::SkipEmptyParts);
    for (QString w : words) {
        w = w.trimmed();
        for (const ChmArchive::Entry &e : archive_->index())
            if (!e.local.isEmpty() && e.name.compare(w, Qt::CaseInsensitive) == 0)
                return showTopic(e.local);
    }
    return false;
}

QtHelpViewer::QtHelpViewer() = default;

QtHelpViewer::~QtHelpViewer()
{
    // Windows already closed have left null pointers, which delete ignores. Deleting a window
    // clears its QPointer but does not shorten the list.
    for (const QPointer<HelpViewerWindow> &w : windows_)
        delete w.data();
    delete popup_.data();
}

HelpViewerWindow *QtHelpViewer::windowFor(const QString &chmPath) const
{
    for (const QPointer<HelpViewerWindow> &w : windows_)
        if (w && w->chmPath() == chmPath)
            return w;
    return nullptr;
}

HelpViewerWindow *QtHelpViewer::open(const QString &chmPath, HelpWindowHandle owner)
{
    // Windows closed by the user are still listed as null pointers; they are dropped here before
    // the search for one to reuse.
    windows_.removeAll(nullptr);
    HelpViewerWindow *w = windowFor(chmPath);
    if (!w) {
        auto *candidate = new HelpViewerWindow(chmPath, reinterpret_cast<QWidget *>(owner));
        if (!candidate->isValid()) {
            delete candidate;
            return nullptr;
        }
        w = candidate;
        if (opener_)
            w->setExternalOpener(opener_);
        windows_.append(w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

std::optional<HelpWindowHandle> QtHelpViewer::request(const HelpRequest &r)
{
    // This command and the text pop-up come before the file check, as closing needs no file and a
    // pop-up may carry its own text.
    if (r.command == HH_CLOSE_ALL) {
        for (const QPointer<HelpViewerWindow> &w : windows_)
            if (w)
                w->close();
        windows_.clear();
        return HelpWindowHandle(0);
    }
    if (r.command == HH_DISPLAY_TEXT_POPUP) {
        showPopup(r);
        return HelpWindowHandle(0);
    }
    if (!r.file)
        return HelpWindowHandle(0);
    QString file = *r.file;
    // The part after ">" must go before "::" is looked for: "a.chm::/b.htm>main" becomes
    // "a.chm::/b.htm", then file "a.chm" and topic "/b.htm". Otherwise ">main" would end up in the
    // topic name.
    const qsizetype gt = file.indexOf(u'>');
    if (gt >= 0)
        file.truncate(gt); // window types: one kind of window here
    QString inside;
    const qsizetype sep = file.indexOf(QStringLiteral("::"));
    if (sep >= 0) {
        inside = file.mid(sep + 2);
        file.truncate(sep);
    }
    HelpViewerWindow *w = open(file, r.owner);
    if (!w)
        return HelpWindowHandle(0);
    const auto handle = reinterpret_cast<HelpWindowHandle>(w);
    switch (r.command) {
    case HH_DISPLAY_TOPIC:
        w->showTopic(r.topic && !r.topic->isEmpty() ? *r.topic : inside);
        break;
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_SEARCH:
        // A window that already shows a topic keeps it and only changes tab; a new one needs a
        // topic beside the tab.
        if (w->currentTopic().isEmpty())
            w->showTopic(inside);
        w->showTab(r.command == HH_DISPLAY_TOC ? HelpViewerWindow::Contents
                   : r.command == HH_DISPLAY_INDEX ? HelpViewerWindow::Index
                                                   : HelpViewerWindow::Search);
        break;
    case HH_HELP_CONTEXT:
        // The help file maps no context numbers: its default topic.
        w->showTopic(inside);
        break;
    case HH_KEYWORD_LOOKUP:
    case HH_ALINK_LOOKUP: {
        // The steps run in order until one applies: keyword match, the link's URL, then its
        // message. A missing keyword list becomes empty text, which matches nothing.
        const HHAKLink link = r.link.value_or(HHAKLink{});
        if (w->showKeyword(link.keywords.value_or(QString())))
            break;
        if (link.url)
            w->showTopic(*link.url);
        else if (link.msgText)
            fv::MsgBox(*link.msgText, fv::vbOKOnly, link.msgTitle.value_or(QString()));
        break;
    }
    default:
        break;
    }
    return handle;
}

void QtHelpViewer::showPopup(const HelpRequest &r)
{
    const HHPopup p = r.popup.value_or(HHPopup{});
    QString text;
    if (p.text) {
        text = *p.text;
    } else if (r.file) {
        const QString file = *r.file;
        const qsizetype sep = file.indexOf(QStringLiteral("::"));
        if (sep >= 0) {
            ChmArchive archive(file.left(sep));
            if (const auto data = archive.read(file.mid(sep + 2)))
                text = popupText(ChmArchive::decodeTopic(*data), p.idString);
        }
    }
    if (text.isEmpty())
        return;
    delete popup_.data();
    auto *label = new QLabel(text, reinterpret_cast<QWidget *>(r.owner), Qt::Popup);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(6);
    // The comma-separated fields are face, size, one that is not read, and styles from the fourth
    // on. "Verdana,8" gives Verdana at 8 points; empty text gives Arial at 10.
    const QStringList font = p.font.split(u',');
    QFont f(font.value(0).trimmed().isEmpty() ? QStringLiteral("Arial") : font.value(0).trimmed());
    f.setPointSize(font.value(1).trimmed().toInt() > 0 ? font.value(1).trimmed().toInt() : 10);
    const QString style = font.mid(3).join(u' ');
    f.setBold(style.contains(QStringLiteral("Bold")));
    f.setItalic(style.contains(QStringLiteral("Italic")));
    f.setUnderline(style.contains(QStringLiteral("Underline")));
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, fromColorRef(p.clrForeground));
    if (p.clrBackground != 0)
        pal.setColor(QPalette::Window, fromColorRef(p.clrBackground));
    else
        pal.setColor(QPalette::Window, QColor(255, 255, 225));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    // The width limit must precede adjustSize, which then wraps long text within 360 pixels
    // instead of making one wide line.
    label->setMaximumWidth(360);
    label->adjustSize();
    label->move(p.pt);
    label->show();
    popup_ = label;
}

QPoint QtHelpViewer::cursorPosition() const
{
    return QCursor::pos();
}

void QtHelpViewer::enterWhatsThisMode(HelpWindowHandle)
{
    QWhatsThis::enterWhatsThisMode();
}

void installQtHelpViewer()
{
    // Later calls hand over the same object, so the windows it already tracks stay known to it.
    static QtHelpViewer *viewer = nullptr;
    if (!viewer)
        viewer = new QtHelpViewer; // lives as long as the program
    setHelpViewer(viewer);
}
