#pragma once
// A temporary home for one test: HOME, the XDG folders and every DICOR_*
// place point into a fresh folder that is removed afterwards.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

namespace fvtest {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    // Root of the temporary home, with trailing "/".
    QString path() const;
    // A path below the home (created folders included when mkdirs).
    QString file(const QString &relative) const;

private:
    QTemporaryDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
    void set(const char *name, const QString &value);
};

} // namespace fvtest
