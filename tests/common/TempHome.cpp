#include "TempHome.h"
#include <QDir>
#include <cstdlib>

namespace fvtest {

TempHome::TempHome()
{
    const QString root = dir_.path();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("xdg"));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set("HOME", root + QStringLiteral("/home"));
    set("DICOR_HOME", root + QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    set("XDG_DATA_HOME", root + QStringLiteral("/data"));
    set("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    // The folder of the settings for every user of the computer.
    set("XDG_CONFIG_DIRS", root + QStringLiteral("/xdg"));
    set("DICOR_CONFIG_DIR", root + QStringLiteral("/config/Dicor2016"));
    set("DICOR_DATA_DIR", root + QStringLiteral("/data/Dicor2016"));
    set("DICOR_TMP_DIR", root + QStringLiteral("/runtime/tmp"));
}

TempHome::~TempHome()
{
    for (auto &[name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void TempHome::set(const char *name, const QString &value)
{
    if (!saved_.count(name)) {
        const char *old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.toLocal8Bit().constData(), 1);
}

QString TempHome::path() const
{
    return dir_.path() + QStringLiteral("/home/");
}

QString TempHome::file(const QString &relative) const
{
    return path() + relative;
}

} // namespace fvtest
