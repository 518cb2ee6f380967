#include "platform/Places.h"
#include "common/TempHome.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Places, FoldersFollowTheEnvironment)
{
    fvtest::TempHome home;
    EXPECT_EQ(fv::places::homeDir(), home.path());
    EXPECT_TRUE(fv::places::configDir().endsWith("/config/Dicor2016/"));
    EXPECT_TRUE(QFileInfo(fv::places::configDir()).isDir());
    EXPECT_TRUE(fv::places::dataDir().endsWith("/data/Dicor2016/"));
}

TEST(Places, TempDirIsPrivate)
{
    fvtest::TempHome home;
    const QString t = fv::places::tempDir();
    ASSERT_TRUE(t.endsWith('/'));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Places, TempDirNotTakenOverWhenOpenToOthers)
{
    fvtest::TempHome home;
    const QString runtime = home.path() + "../runtime/";
    unsetenv("DICOR_TMP_DIR");
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
    const QString wanted = runtime + "dicor2016-" + QString::number(geteuid());
    QDir().mkpath(wanted);
    chmod(QFile::encodeName(wanted).constData(), 0777);
    const QString t = fv::places::tempDir();
    EXPECT_NE(QDir(t).absolutePath(), QDir(wanted).absolutePath());
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The lock folder is never replaced by a fresh one: a folder of that name
// that is not the user's own private one is refused, also when named by
// DICOR_TMP_DIR.
TEST(Places, InstanceDirIsRefusedWhenNotPrivate)
{
    fvtest::TempHome home;
    const QString wanted = home.path() + "../runtime/tmp";
    EXPECT_EQ(QDir(fv::places::instanceDir()).absolutePath(), QDir(wanted).absolutePath());
    chmod(QFile::encodeName(wanted).constData(), 0755);
    EXPECT_TRUE(fv::places::instanceDir().isEmpty());
    // Ordinary temporary files go to a fresh private folder instead.
    const QString t = fv::places::tempDir();
    EXPECT_NE(QDir(t).absolutePath(), QDir(wanted).absolutePath());
    chmod(QFile::encodeName(wanted).constData(), 0700);
    EXPECT_FALSE(fv::places::instanceDir().isEmpty());

    // A link in its place, even to a private folder of the user's.
    QDir(wanted).removeRecursively();
    const QString altra = home.path() + "altra";
    QDir().mkpath(altra);
    chmod(QFile::encodeName(altra).constData(), 0700);
    ASSERT_TRUE(QFile::link(altra, wanted));
    EXPECT_TRUE(fv::places::instanceDir().isEmpty());
}

TEST(Places, WithSlash)
{
    EXPECT_EQ(fv::places::withSlash("/a/b"), "/a/b/");
    EXPECT_EQ(fv::places::withSlash("/a/b//"), "/a/b/");
    EXPECT_EQ(fv::places::withSlash("/"), "/");
}
