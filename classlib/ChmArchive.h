#pragma once
// Read access to a compiled HTML help file (.chm): its topics and other
// files by name (without regard to letter case), its default topic and title,
// its contents and index, and a plain full-text search over its topics.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct chmFile;

class ChmArchive {
public:
    explicit ChmArchive(const QString &path);
    ~ChmArchive();
    ChmArchive(const ChmArchive &) = delete;
    ChmArchive &operator=(const ChmArchive &) = delete;

    // False when the file is missing or is not a help file.
    bool isOpen() const { return handle_ != nullptr; }
    QString path() const { return path_; }

    // Every stored file, as "/name.htm".
    QStringList files() const;
    // The stored name that matches name ignoring case ("name.htm", "/name.htm",
    // "./name.htm" and "name.htm#anchor" all match "/Name.htm"); empty when none.
    QString resolve(const QString &name) const;
    // The content of a stored file (resolved as above); nullopt when missing.
    std::optional<QByteArray> read(const QString &name) const;

    // The stored name of the topic shown when none is asked for.
    QString defaultTopic() const;
    QString title() const;

    struct Entry {
        QString name;  // the caption
        QString local; // the stored name of its topic, or empty
        int depth = 0; // 0 for the outermost level
    };
    QList<Entry> contents() const;
    QList<Entry> index() const;
    // The topics whose text holds every word of the query (ignoring case),
    // with their titles.
    QList<Entry> search(const QString &query) const;
    // The title of a topic (its <title>), or its name.
    QString topicTitle(const QString &name) const;

    // The text of a topic as HTML (UTF-8, or Windows-1252 when not UTF-8).
    static QString decodeTopic(const QByteArray &bytes);

private:
    QString path_;
    chmFile *handle_ = nullptr;
    QStringList files_;
    QString systemText(int code) const;
    QList<Entry> sitemap(int systemCode, const QString &suffix) const;
};
